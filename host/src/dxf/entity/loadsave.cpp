// Handles, ids and kept tags while reading; the object head while writing.
#include "loadsave.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "base/utf8.h"

namespace arx::dxf {

// Carries handles, ids and kept tags between a drawing's records and the database. On reading, a
// loader calls LoadContext::read, which fills rr and clears reals, may then note angles, and hands
// its object to add(), which settles the handle, attaches the kept tags and closes it. On writing,
// SaveContext::begin resets values and fills the head, the kind sets its own fields, and end() or
// endWith() writes them. The order matters, since the next record uses rr, reals and values again.
std::wstring wide(std::string_view utf8)
{
    // The database's strings end at a NUL, as the platform's do: a NUL read
    // from the file (^@, \U+0000) is left out, the rest of the string kept.
    std::wstring out = arx::fromUtf8(utf8);
    if (utf8.find('\0') != std::string_view::npos)
        std::erase(out, L'\0');
    return out;
}
std::string narrow(const std::wstring& text) { return arx::toUtf8(text); }

std::vector<Field> entityHead()
{
    std::vector<Field> head = objectHead();
    // Grows the two object fields to five, so that marker, layer and colour land on their
    // HeadField positions, which begin() fills by number.
    head.resize(kEntityHeadFields);
    head[kEntityMarker] = marker("AcDbEntity");
    head[kLayer] = str(8, "0");
    head[kColor] = integer(62, 256, true);
    return head;
}

std::vector<Field> objectHead(int handleCode)
{
    std::vector<Field> head(kOwner + 1);
    head[kHandle] = handleField(handleCode);
    head[kOwner] = ownerField();
    return head;
}

void LoadContext::warn(DxfWarningCode code, std::uint64_t where, MessageArgs args, std::uint64_t handle)
{
    if (warnings.size() >= 500)
        return; // the first ones tell the story
    warnings.push_back({code, dxfMessage(code, args), where, tags.binary(), handle});
}

bool LoadContext::degreesComeBack(double degrees)
{
    if (degrees == 0.0)
        return true;
    // The database may also bring an angle into [0, 2 pi): 360 becomes 0.
    if (!(degrees >= 0.0 && degrees < 360.0))
        return false;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &degrees, sizeof bits);
    // The top 11 bits of the product pick one of the 2048 slots. Two angles may share a slot: the
    // stored bits tell them apart, and the newcomer takes it over at the cost of one calculation.
    DegreesSeen& seen = m_degreesSeen[(bits * 0x9E3779B97F4A7C15ull) >> 53];
    if (!seen.known || seen.bits != bits)
        seen = {bits, true, degreesFor(radiansOf(degrees)) == degrees};
    return seen.same;
}

void LoadContext::noteDegrees(std::size_t slot, double degrees)
{
    if (degreesComeBack(degrees))
        return;
    // Slots not noted hold NaN, which degreesOut() takes as nothing kept: noting slot 2 first
    // gives NaN, NaN, degrees. This belongs between read(), which clears reals, and add(), which
    // moves them into the kept tags.
    if (reals.size() <= slot)
        reals.resize(slot + 1, std::nan(""));
    reals[slot] = degrees;
}

double SaveContext::degreesOut(const AcDbObject* obj, std::size_t slot, double radians)
{
    const KeptTags* k = ObjectAccess::keptTags(*obj).get();
    // The remainder drops whole turns, so 360 read from the file still matches a database angle of
    // 0 and is written as 360 again.
    if (k && slot < k->reals.size() && !std::isnan(k->reals[slot]) && !ObjectAccess::isModifiedSinceLoad(*obj)
        && std::fabs(std::remainder(radiansOf(k->reals[slot]) - radians, 2.0 * 3.14159265358979323846)) < 1e-12)
        return k->reals[slot];
    return degreesFor(radians);
}

std::uint64_t LoadContext::recordHandle() const
{
    std::uint64_t h = 0;
    if (m_lastHandleField < 0 || !has(m_lastHandleField) || !parseHandle(val(m_lastHandleField).s, h))
        return 0;
    return h;
}

AcDbObjectId LoadContext::idFor(std::string_view hex)
{
    std::uint64_t h = 0;
    if (!parseHandle(hex, h) || h == 0)
        return AcDbObjectId::kNull;
    AcDbObjectId id;
    if (db->getAcDbObjectId(id, true, AcDbHandle(h)) != Acad::eOk)
        return AcDbObjectId::kNull;
    return id;
}

std::uint64_t LoadContext::freshHandle()
{
    // The seed may have risen since the last call; m_fresh follows it up but not down. With the
    // seed at 50 and 50 taken, the answer is 51 and the next search starts at 52.
    const std::uint64_t seed = db->handseed().value();
    if (m_fresh < seed)
        m_fresh = seed;
    // Past FFFFFFFFFFFFFFFF the handles wrap round, and past the null handle
    // they meet the drawing's own: those are passed over.
    AcDbObjectId taken;
    while (m_fresh == 0 || db->getAcDbObjectId(taken, false, AcDbHandle(m_fresh)) == Acad::eOk)
        ++m_fresh;
    m_madeHere.insert(m_fresh);
    return m_fresh++;
}

std::shared_ptr<KeptTags> LoadContext::keptFromRecord()
{
    const std::uint64_t optionalMask = lastPresenceMask;
    if (rr.kept.empty() && (rr.present & optionalMask) == 0 && rr.flat == 0)
        return nullptr;
    auto k = std::make_shared<KeptTags>();
    // The tags leave rr here, so a second call for the same record would find its presence bits
    // but no tags.
    k->tags = std::move(rr.kept);
    rr.kept.clear();
    k->present = rr.present & optionalMask;
    k->flat = rr.flat;
    return k;
}

std::shared_ptr<KeptTags> LoadContext::shared(std::shared_ptr<KeptTags> kept)
{
    // Nothing but presence bits: entities read alike share one. Entities'
    // kept tags are never changed once they are added.
    const KeptTags& k = *kept;
    // The typeid test turns away types derived from KeptTags: their own members do not show in the
    // other tests and would be lost if another entity's tags were answered.
    if (!k.tags.empty() || !k.reals.empty() || !k.records.empty() || !k.name.empty() || k.bits
        || typeid(k) != typeid(KeptTags))
        return kept;
    auto [it, added] = m_presenceOnly.try_emplace({kept->present, kept->flat}, kept);
    return it->second;
}

AcDbObjectId LoadContext::add(AcDbObject* obj, int handleField, AcDbObjectId owner, const Record& record,
                              std::shared_ptr<KeptTags> kept)
{
    std::uint64_t h = 0;
    const std::string_view type = record.type;
    bool ok = handleField >= 0 && has(handleField) && parseHandle(val(handleField).s, h) && h != 0;
    if (!ok) {
        h = freshHandle();
        // An R12 record without a handle gets one silently; a handle that is there but unreadable
        // or 0 is warned about in any version.
        if (!r12 || (handleField >= 0 && has(handleField)))
            warn(DxfWarningCode::NoValidHandle, record.where, {type, formatHandle(h)}, h);
    }
    const bool entity = AcDbEntity::cast(obj) != nullptr;
    bool sharedAlready = false;
    if (kept) {
        kept->present |= rr.present & lastPresenceMask;
        kept->flat |= rr.flat;
        // The caller may have got its KeptTags from keptFromRecord(), which has already moved the
        // record's tags into it; only an empty list is filled from rr.
        if (kept->tags.empty())
            kept->tags = std::move(rr.kept);
    } else if (rr.kept.empty() && reals.empty() && entity) {
        // Presence bits alone, as most entities have: the one shared by all
        // entities read alike, without making one to throw away.
        const std::uint64_t present = rr.present & lastPresenceMask;
        if (present != 0 || rr.flat != 0) {
            auto& one = m_presenceOnly[{present, rr.flat}];
            if (!one) {
                one = std::make_shared<KeptTags>();
                one->present = present;
                one->flat = rr.flat;
            }
            kept = one;
            // A shared KeptTags must not be changed for one entity. This branch needs reals to be
            // empty, so the step below leaves it alone.
            sharedAlready = true;
        }
    } else {
        kept = keptFromRecord();
    }
    if (!reals.empty()) {
        if (!kept)
            kept = std::make_shared<KeptTags>();
        kept->reals = std::move(reals);
        reals.clear();
    }
    if (kept && entity && !sharedAlready)
        kept = shared(std::move(kept));
    ObjectAccess::setKeptTags(*obj, std::move(kept));
    AcDbObjectId id;
    Acad::ErrorStatus es = DatabaseAccess::addObjectWithHandle(*db, obj, AcDbHandle(h), owner, id);
    if (es == Acad::eHandleExists && m_madeHere.count(h)) {
        // The reader named an object of its own with this handle before it
        // came to the file's: the file's object keeps its handle.
        const std::uint64_t other = freshHandle();
        if (DatabaseAccess::moveHandle(*db, AcDbHandle(h), AcDbHandle(other)) == Acad::eOk) {
            m_madeHere.erase(h);
            es = DatabaseAccess::addObjectWithHandle(*db, obj, AcDbHandle(h), owner, id);
        }
    }
    // The handle belongs to an object the reader did not name, or the move failed: the object
    // being added gives way and takes a fresh handle.
    if (es == Acad::eHandleExists) {
        const std::uint64_t again = freshHandle();
        warn(DxfWarningCode::HandleTaken, record.where, {type, formatHandle(h), formatHandle(again)}, again);
        es = DatabaseAccess::addObjectWithHandle(*db, obj, AcDbHandle(again), owner, id);
    }
    if (es != Acad::eOk) {
        warn(DxfWarningCode::ObjectRefused, record.where, {type, narrow(acadErrorStatusText(es))});
        // From the call on, obj is no longer the caller's: a refused object is deleted here, so
        // callers go by the returned id.
        delete obj;
        return AcDbObjectId::kNull;
    }
    changes.adding = true;
    obj->close();
    changes.adding = false;
    ObjectAccess::setModifiedSinceLoad(*obj, false);
    return id;
}

std::uint64_t LoadContext::reserve(std::string_view hex, std::uint64_t where, std::string_view type)
{
    std::uint64_t h = 0;
    if (!parseHandle(hex, h) || h == 0) {
        h = freshHandle();
        if (!r12)
            warn(DxfWarningCode::NoValidHandle, where, {type, formatHandle(h)}, h);
    }
    DatabaseAccess::reserveHandle(*db, AcDbHandle(h));
    return h;
}

std::uint64_t SaveContext::partHandle(const AcDbObject* owner, std::uint32_t part)
{
    // Without a document to remember it, each call takes a new handle. With one, a missing entry
    // starts as 0 and is filled once, so the same part is written with the same handle again.
    if (!doc)
        return DatabaseAccess::allocateHandle(*db).value();
    std::uint64_t& h = doc->partHandles[{owner->handle().value(), part}];
    if (h == 0)
        h = DatabaseAccess::allocateHandle(*db).value();
    return h;
}

std::string SaveContext::handleOf(AcDbObjectId id) const
{
    if (id.isNull())
        return "0";
    return formatHandle(id.handle().value());
}

std::vector<Value>& SaveContext::begin(std::string_view type, const Schema& schema, const AcDbObject* obj)
{
    w.string(0, type);
    values.resize(schema.size());
    // The vector serves record after record: without the reset, a field the kind leaves unset
    // would be written with the previous record's value. The reference returned is to this same
    // vector.
    for (auto& v : values) {
        v.present = false;
        v.v = {0.0, 0.0, 0.0};
        v.i = 0;
        v.s.clear();
    }
    if (schema.handleField() >= 0)
        values[static_cast<std::size_t>(schema.handleField())].s = formatHandle(obj->handle().value());
    if (schema.ownerField() >= 0)
        values[static_cast<std::size_t>(schema.ownerField())].s = handleOf(obj->ownerId());
    if (const AcDbEntity* e = AcDbEntity::cast(obj)) {
        values[kLayer].s = narrow(e->layer());
        values[kColor].i = e->colorIndex();
    }
    return values;
}

void SaveContext::end(const Schema& schema, const AcDbObject* obj, const CustomWrite& onCustom)
{
    endWith(schema, ObjectAccess::keptTags(*obj).get(), onCustom);
}

void SaveContext::endWith(const Schema& schema, const KeptTags* kept, const CustomWrite& onCustom)
{
    settlePresence(schema, values, kept);
    writeAgainst(w, schema, values, kept ? &kept->tags : nullptr, WriteFlavour{r12, kept ? kept->flat : 0}, onCustom);
}

void SaveContext::raw(const RawRecord& r)
{
    w.string(0, r.type);
    for (const auto& t : r.tags)
        w.tag(t);
}

void SaveContext::keptRecord(const KeptRecord& r, const Schema& schema, const std::vector<Value>& vals)
{
    w.string(0, r.type);
    KeptTags k;
    k.present = r.present;
    // Presence is settled on a copy, as the caller's values are const. No head is filled here,
    // unlike in begin(), so vals must bring the handle and owner.
    std::vector<Value> v = vals;
    settlePresence(schema, v, &k);
    writeAgainst(w, schema, v, &r.tags, WriteFlavour{r12, r.flat});
}

} // namespace arx::dxf
