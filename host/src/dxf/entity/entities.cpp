// Entities: lines, circles, arcs, lightweight and old-style polylines, texts,
// multi-line texts and block references from and to their records; every
// other kind (and a modelled kind the database refuses) kept as read.
#include <cmath>
#include <cstring>

#include "loadsave.h"

namespace arx::dxf {
namespace {

// Default of the 210 fields below. The builders call setNormal only when the record has a 210, so
// without one the entity keeps the normal its constructor gave it.
constexpr std::array<double, 3> kZAxis{0.0, 0.0, 1.0};

AcGePoint3d pt(const Value& v) { return {v.v[0], v.v[1], v.v[2]}; }
AcGeVector3d vec(const Value& v) { return {v.v[0], v.v[1], v.v[2]}; }
void set(Value& v, const AcGePoint3d& p) { v.v = {p.x, p.y, p.z}; }
void set(Value& v, const AcGeVector3d& p) { v.v = {p.x, p.y, p.z}; }

// One schema for each record kind, shared by loading and saving. A field position found in one
// schema holds for values read or written with that same schema only.
struct Kinds {
    Schema generic{entityHead()};
    Schema line{entityHead(),
                {marker("AcDbLine"), real(39, 0, true), point3(10), point3(11), point3(210, kZAxis, true)}};
    Schema circle{entityHead(),
                  {marker("AcDbCircle"), real(39, 0, true), point3(10), real(40), point3(210, kZAxis, true)}};
    Schema arc{entityHead(),
               {marker("AcDbCircle"), real(39, 0, true), point3(10), real(40), point3(210, kZAxis, true),
                marker("AcDbArc"), real(50), real(51)}};
    // The custom field takes the codes that repeat for each vertex. They go one tag at a time to a
    // callback in buildLwPolyline and are written by one in saveLwPolyline, as a plain field holds
    // a single value.
    Schema lwpolyline{entityHead(),
                      {marker("AcDbPolyline"), integer(90), integer(70, 0, true), real(43, 0, true), real(38, 0, true),
                       real(39, 0, true), custom({10, 20, 40, 41, 42, 91}), point3(210, kZAxis, true)}};
    Schema text{entityHead(),
                {marker("AcDbText"), real(39, 0, true), point3(10), real(40), str(1, ""), real(50, 0, true),
                 real(41, 1, true), real(51, 0, true), str(7, "Standard", true), integer(72, 0, true),
                 point3(11, {0, 0, 0}, true), point3(210, kZAxis, true), marker("AcDbText"), integer(73, 0, true)}};
    // Codes 3 and 1 are one custom field because the contents may be spread over several 3 tags
    // and a 1; buildMText joins them and writeMTextContents cuts them again.
    Schema mtext{entityHead(),
                 {marker("AcDbMText"), point3(10), real(40), real(41, 0, true), integer(71, 1, true), custom({3, 1}),
                  str(7, "Standard", true), point3(210, kZAxis, true), real(50, 0, true)}};
    Schema insert{entityHead(),
                  {marker("AcDbBlockReference"), str(2), point3(10), real(41, 1, true), real(42, 1, true),
                   real(43, 1, true), real(50, 0, true), point3(210, kZAxis, true)}};
    Schema polyline2d{entityHead(),
                      {marker("AcDb2dPolyline"), point3(10), integer(70, 0, true), real(40, 0, true), real(41, 0, true),
                       integer(75, 0, true), point3(210, kZAxis, true)}};
    Schema polyline3d{entityHead(), {marker("AcDb3dPolyline"), point3(10), integer(70, 0, true), integer(75, 0, true)}};
    Schema vertex2d{entityHead(),
                    {marker("AcDbVertex"), marker("AcDb2dVertex"), point3(10), real(40, 0, true), real(41, 0, true),
                     real(42, 0, true), integer(70, 0, true)}};
    Schema vertex3d{entityHead(),
                    {marker("AcDbVertex"), marker("AcDb3dPolylineVertex"), point3(10), integer(70, 32, true)}};
    Schema seqend{entityHead()};
};

// Built on the first call and shared from then on. The language runs the initialisation of a local
// static once, even when several threads arrive together.
const Kinds& kinds()
{
    static const Kinds k;
    return k;
}

// Turns a group code into the position of its first field in the schema; that position indexes
// both c.val and the value list being written.
int F(const Schema& s, int code) { return s.first(code); }

// Slots of KeptTags::reals, per kind: angles in degrees as read (see
// LoadContext::noteDegrees), an INSERT's z scale of 0, read as 1, and points
// in object coordinates as read (three slots each, see worldOf).
constexpr std::size_t kCircleCenter = 0;
// The centre takes slots 2 to 4, after the two angles; an overlap would make one noted value
// overwrite another.
constexpr std::size_t kArcStartAngle = 0, kArcEndAngle = 1, kArcCenter = 2;
// The position takes slots 2 to 4 and the alignment point 5 to 7, so a text with its alignment
// point noted has at least eight reals.
constexpr std::size_t kTextRotation = 0, kTextOblique = 1, kTextPosition = 2, kTextAlignment = 5;
constexpr std::size_t kInsertRotation = 0, kInsertZScale = 1, kInsertPosition = 2;

// The DXF reference gives some points in the object coordinate system of
// the entity's extrusion (210), by the arbitrary-axis rule: CIRCLE's and
// ARC's centre, TEXT's insertion and alignment points, INSERT's insertion
// point. The database holds them in world coordinates. LINE, MTEXT's
// insertion point and 3-D polyline vertices are world coordinates in the
// file, and the database holds lightweight and 2-D polyline vertices in
// object coordinates as the file does: those are taken as they are.
//
// The world point of a point read in the object coordinates of `normal`
// (the entity's normal as the database holds it). Where the world point
// would not give back the bits read, the read point is noted in three slots
// of KeptTags::reals from `slot`, so that an unchanged entity is written
// with the values read (pointOut).
AcGePoint3d worldOf(LoadContext& c, std::size_t slot, const AcGeVector3d& normal, const Value& read)
{
    const AcGePoint3d ocs = pt(read);
    const LoadContext::Planes& planes = c.planesOf(normal);
    // Through the identity a finite coordinate comes out as itself plus a
    // positive zero (a negative zero turns positive), as the product gives it.
    const AcGePoint3d world =
        planes.identity ? AcGePoint3d(ocs.x + 0.0, ocs.y + 0.0, ocs.z + 0.0) : planes.toWorld * ocs;
    // The way back shows whether the file's numbers would survive. On the identity plane only a
    // negative zero fails: -0.0 + 0.0 gives +0.0, whose bits differ, so the read point is noted.
    const AcGePoint3d back = planes.identity ? world : planes.toPlane * world;
    // Bits are compared rather than values, since == takes -0.0 and 0.0 as equal and the sign
    // would be lost on writing.
    if (std::memcmp(&back.x, &ocs.x, sizeof(double)) != 0 || std::memcmp(&back.y, &ocs.y, sizeof(double)) != 0
        || std::memcmp(&back.z, &ocs.z, sizeof(double)) != 0) {
        // Grows the list but never shrinks it, so slots noted earlier stay. Gaps are filled with
        // NaN, which marks a slot as not noted.
        if (c.reals.size() < slot + 3)
            c.reals.resize(slot + 3, std::nan(""));
        // All three coordinates are noted even if only one differs, because pointOut takes the
        // point as a whole and tests just the first slot for NaN.
        c.reals[slot] = ocs.x;
        c.reals[slot + 1] = ocs.y;
        c.reals[slot + 2] = ocs.z;
    }
    return world;
}

// The object coordinates to write for a point the database holds in world
// coordinates: as read while the entity is unchanged and still there, else
// through the arbitrary-axis rule of its normal.
void pointOut(Value& out, const AcDbEntity* e, std::size_t slot, const AcGeVector3d& normal, const AcGePoint3d& world)
{
    const KeptTags* k = ObjectAccess::keptTags(*e).get();
    // The size alone proves nothing: a text whose alignment point was noted (slots 5 to 7) but
    // whose position was not has NaN in slots 2 to 4, and the position must then be computed.
    if (k && k->reals.size() >= slot + 3 && !std::isnan(k->reals[slot]) && !ObjectAccess::isModifiedSinceLoad(*e)) {
        const AcGePoint3d read(k->reals[slot], k->reals[slot + 1], k->reals[slot + 2]);
        // The noted point is used only if it still leads to exactly the world point held now.
        // Otherwise it no longer describes the entity, and the computed point below is written.
        const AcGePoint3d again = AcGeMatrix3d::planeToWorld(normal) * read;
        if (again.x == world.x && again.y == world.y && again.z == world.z) {
            set(out, read);
            return;
        }
    }
    set(out, AcGeMatrix3d::worldToPlane(normal) * world);
}

// The value of a schema's field of a code, while writing.
Value& at(std::vector<Value>& values, const Schema& s, int code)
{
    // There is no check of the position here, so ask only for codes that the schema has.
    return values[static_cast<std::size_t>(F(s, code))];
}

// For VERTEX and SEQEND records, which are written with the layer of their polyline.
std::string layerOf(const AcDbEntity* e) { return narrow(e->layer()); }

void writeRawRecords(SaveContext& c, const KeptTags* kept)
{
    // An entity without kept tags has no child records to write.
    if (!kept)
        return;
    for (const KeptRecord& r : kept->records) {
        if (r.type == "SEQEND" && r.tags.empty())
            continue;
        // A 0 tag opens each record and its kept tags follow in the order and with the text they
        // were kept with.
        c.w.string(0, r.type);
        for (const KeptTag& t : r.tags)
            c.w.tag(t.code, t.text);
    }
}

// Layer and colour of the record onto the entity.
[[nodiscard]] bool setHead(LoadContext& c, AcDbEntity* e)
{
    // Works on the values of the latest c.read, so it must run before another record is read. An
    // empty or missing layer name becomes layer "0".
    const std::string& layer = c.val(kLayer).s;
    if (e->setLayer(c.wideName(LoadContext::kLayerName, layer.empty() ? std::string_view("0") : layer).c_str())
        != Acad::eOk)
        return false;
    if (c.has(kColor)) {
        const std::int64_t color = c.val(kColor).i;
        // Only 0 to 256 is taken. The range is tested before the cast because 16 bits would wrap:
        // 65537 would turn into colour 1. On false the caller keeps the record as a generic
        // entity.
        if (color < 0 || color > 256 || e->setColorIndex(static_cast<Adesk::UInt16>(color)) != Acad::eOk)
            return false;
    }
    // A record without a colour gets here too and leaves the entity's own default colour in place.
    return true;
}

// Keeps the child records whole, in file order, for writeRawRecords to put back after their
// parent.
void addRawChildren(LoadContext& c, const Record& record, KeptTags& kept)
{
    for (const Record& child : record.children) {
        KeptRecord k;
        k.type.assign(child.type);
        for (const Tag& t : child.tags)
            if (t.code == 5) {
                // The first 5 tag gives the handle, which is reserved so that the load knows it is
                // in use; later 5 tags are not looked at.
                k.handle = c.reserve(t.text, child.where, child.type);
                break;
            }
        keepAll(child, k.tags, 0);
        kept.records.push_back(std::move(k));
    }
}

AcDbObjectId addGeneric(LoadContext& c, const Record& record, AcDbObjectId owner)
{
    const Kinds& k = kinds();
    c.read(k.generic, record);
    auto* e = new AcDbGenericEntity(wide(record.type).c_str());
    if (!setHead(c, e)) {
        // The layer or colour was refused: keep them as tags.
        c.read(Schema{{handleField(), ownerField()}}, record);
        // setHead sets the layer before it tests the colour, so a refused colour leaves the layer
        // already changed. Back to "0", as the real layer name now stands among the kept tags.
        e->setLayer(L"0");
    }
    // A box from the points seen, so that selection and zoom find it.
    AcDbExtents box;
    const auto& tags = record.tags;
    // Written as i + 1 < size so that an empty list ends the loop at once; size() - 1 would wrap
    // round to a huge number.
    for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
        const int code = tags[i].code;
        // A point is a code from 10 to 18 followed directly by that code plus 10, and a z if plus
        // 20 comes next. So 11, 21, 31 gives a 3-D point, while 11, 21 alone gets z 0. The numbers
        // are used as read, without regard to an extrusion.
        if (code >= 10 && code <= 18 && tags[i + 1].code == code + 10) {
            double z = (i + 2 < tags.size() && tags[i + 2].code == code + 20) ? tags[i + 2].real : 0.0;
            box.addPoint(AcGePoint3d(tags[i].real, tags[i + 1].real, z));
        }
    }
    // With no point found the box stays invalid, and the entity is given no extents.
    if (box.isValid())
        e->setKnownExtents(box);
    auto kept = c.keptFromRecord();
    if (!record.children.empty()) {
        // keptFromRecord may give null when nothing was left over, but the children still need a
        // place to be kept.
        if (!kept)
            kept = std::make_shared<KeptTags>();
        addRawChildren(c, record, *kept);
    }
    return c.add(e, kHandle, owner, record, kept ? kept : std::make_shared<KeptTags>());
}

void saveGeneric(SaveContext& c, const AcDbGenericEntity* g)
{
    const Schema& s = kinds().generic;
    c.begin(narrow(g->genericDxfName()), s, g);
    c.end(s, g);
    // The children go out after the record itself: a DXF file shows that they belong to it only by
    // their place behind it.
    writeRawRecords(c, ObjectAccess::keptTags(*g).get());
}

// Like the other builders, gives the new entity to the caller or null when the database refuses a
// value; loadEntity then keeps the record as a generic entity. Both points go in as read, being
// world coordinates.
AcDbEntity* buildLine(LoadContext& c, const Record& r)
{
    const Schema& s = kinds().line;
    c.read(s, r);
    auto* e = new AcDbLine(pt(c.val(F(s, 10))), pt(c.val(F(s, 11))));
    if (e->setThickness(c.val(F(s, 39)).v[0]) != Acad::eOk
        || (c.has(F(s, 210)) && e->setNormal(vec(c.val(F(s, 210)))) != Acad::eOk)) {
        // The entity is not in the database yet, so the builder still owns it and must delete it.
        delete e;
        return nullptr;
    }
    return e;
}

void saveLine(SaveContext& c, const AcDbLine* l)
{
    const Schema& s = kinds().line;
    // begin hands out the value list for the schema, the lines below fill it by group code, and
    // end finishes the record; a value set after end would come too late.
    auto& v = c.begin("LINE", s, l);
    at(v, s, 39).v[0] = l->thickness();
    set(at(v, s, 10), l->startPoint());
    set(at(v, s, 11), l->endPoint());
    set(at(v, s, 210), l->normal());
    c.end(s, l);
}

AcDbEntity* buildCircle(LoadContext& c, const Record& r)
{
    const Schema& s = kinds().circle;
    c.read(s, r);
    auto* e = new AcDbCircle();
    // The normal comes first because worldOf converts the centre with e->normal(). Set later, the
    // centre would be converted with the wrong plane. The chain stops at the first refusal.
    if ((c.has(F(s, 210)) && e->setNormal(vec(c.val(F(s, 210)))) != Acad::eOk)
        || e->setCenter(worldOf(c, kCircleCenter, e->normal(), c.val(F(s, 10)))) != Acad::eOk
        || e->setRadius(c.val(F(s, 40)).v[0]) != Acad::eOk || e->setThickness(c.val(F(s, 39)).v[0]) != Acad::eOk) {
        delete e;
        return nullptr;
    }
    return e;
}

void saveCircle(SaveContext& c, const AcDbCircle* ci)
{
    const Schema& s = kinds().circle;
    auto& v = c.begin("CIRCLE", s, ci);
    at(v, s, 39).v[0] = ci->thickness();
    // The counterpart of worldOf on loading: both must name the same slot, or the point read would
    // not be found again.
    pointOut(at(v, s, 10), ci, kCircleCenter, ci->normal(), ci->center());
    at(v, s, 40).v[0] = ci->radius();
    set(at(v, s, 210), ci->normal());
    c.end(s, ci);
}

AcDbEntity* buildArc(LoadContext& c, const Record& r)
{
    const Schema& s = kinds().arc;
    c.read(s, r);
    // The file gives degrees and the database holds radians, so 90 is set as about 1.5708. The
    // degrees read are noted because turning radians back could change the last digits.
    c.noteDegrees(kArcStartAngle, c.val(F(s, 50)).v[0]);
    c.noteDegrees(kArcEndAngle, c.val(F(s, 51)).v[0]);
    auto* e = new AcDbArc();
    if ((c.has(F(s, 210)) && e->setNormal(vec(c.val(F(s, 210)))) != Acad::eOk)
        || e->setCenter(worldOf(c, kArcCenter, e->normal(), c.val(F(s, 10)))) != Acad::eOk
        || e->setRadius(c.val(F(s, 40)).v[0]) != Acad::eOk || e->setThickness(c.val(F(s, 39)).v[0]) != Acad::eOk
        || e->setStartAngle(radiansOf(c.val(F(s, 50)).v[0])) != Acad::eOk
        || e->setEndAngle(radiansOf(c.val(F(s, 51)).v[0])) != Acad::eOk) {
        delete e;
        return nullptr;
    }
    return e;
}

void saveArc(SaveContext& c, const AcDbArc* a)
{
    const Schema& s = kinds().arc;
    auto& v = c.begin("ARC", s, a);
    at(v, s, 39).v[0] = a->thickness();
    // The centre goes back to object coordinates here, while the angles below are turned to
    // degrees; each uses the slot that buildArc noted it in.
    pointOut(at(v, s, 10), a, kArcCenter, a->normal(), a->center());
    at(v, s, 40).v[0] = a->radius();
    set(at(v, s, 210), a->normal());
    at(v, s, 50).v[0] = SaveContext::degreesOut(a, kArcStartAngle, a->startAngle());
    at(v, s, 51).v[0] = SaveContext::degreesOut(a, kArcEndAngle, a->endAngle());
    c.end(s, a);
}

// Bits 48.. of KeptTags::present for the vertex list of a LWPOLYLINE.
constexpr std::uint64_t kWidthsRead = 1ull << 48;
// These flags share the word with the presence bits from the reading, so they sit above them, from
// bit 48 up. buildLwPolyline returns them in extra, loadEntity merges them into present, and
// saveLwPolyline tests them.
constexpr std::uint64_t kBulgesRead = 1ull << 49;
constexpr std::uint64_t kIdsRead = 1ull << 50;

// A vertex as gathered from its tags. widths records that a 40 or 41 was seen, so that a width of
// 0 in the file differs from no width at all.
struct LwVertex {
    double x = 0, y = 0, sw = 0, ew = 0, bulge = 0;
    std::int64_t id = 0;
    bool widths = false;
};

// extra is set only on success and tells which vertex values the file gave throughout; loadEntity
// stores it with the kept tags.
AcDbEntity* buildLwPolyline(LoadContext& c, const Record& r, std::uint64_t& extra)
{
    const Schema& s = kinds().lwpolyline;
    // One buffer per thread, reused from polyline to polyline to save allocations; it still holds
    // the last polyline's vertices and so must be cleared first.
    thread_local std::vector<LwVertex> verts;
    verts.clear();
    std::size_t widths = 0, bulges = 0, ids = 0;
    c.read(s, r, [&](int, const std::vector<Tag>& tags, std::size_t& i) {
        const Tag& t = tags[i];
        // A 10 opens a new vertex, and the codes after it belong to that vertex until the next 10.
        if (t.code == 10) {
            verts.push_back(LwVertex{t.real});
            return;
        }
        // A vertex code before the first 10 has no vertex to go to; back() on the empty list would
        // be undefined.
        if (verts.empty())
            return;
        LwVertex& v = verts.back();
        switch (t.code) {
        case 20: v.y = t.real; break;
        case 40:
            v.sw = t.real;
            v.widths = true;
            ++widths;
            break;
        case 41:
            v.ew = t.real;
            v.widths = true;
            break;
        case 42:
            v.bulge = t.real;
            ++bulges;
            break;
        case 91:
            v.id = t.integer;
            ++ids;
            break;
        default: break;
        }
    });
    // The vertices are counted as read; 90 only says how many to expect.
    const std::int64_t count = c.val(F(s, 90)).i;
    // A wrong count is only reported. If 90 says 5 and four 10 tags follow, the polyline gets four
    // vertices.
    if (c.has(F(s, 90)) && count != static_cast<std::int64_t>(verts.size()))
        c.warn(DxfWarningCode::VertexCount, r.where, {std::to_string(count), std::to_string(verts.size())},
               c.recordHandle());
    // The count only reserves room; the vertices are appended one by one below, which is why each
    // goes in at numVerts().
    auto* e = new AcDbPolyline(static_cast<unsigned>(verts.size()));
    // The constant width of 43 counts only if no vertex gave a 40; widths given by the vertices
    // win over it.
    const bool constant = c.has(F(s, 43)) && !widths;
    for (const LwVertex& v : verts) {
        // Under a constant width, -1 leaves the vertex without a width of its own until
        // setConstantWidth below; without one, a vertex lacking widths gets 0.
        const double sw = v.widths ? v.sw : (constant ? -1.0 : 0.0);
        const double ew = v.widths ? v.ew : (constant ? -1.0 : 0.0);
        if (e->addVertexAt(e->numVerts(), AcGePoint2d(v.x, v.y), v.bulge, sw, ew, static_cast<Adesk::Int32>(v.id))
            != Acad::eOk) {
            delete e;
            return nullptr;
        }
    }
    const std::int64_t flags = c.val(F(s, 70)).i;
    // Bit 1 closes the polyline and bit 128 sets plinegen, so 129 sets both.
    e->setClosed(flags & 1);
    e->setPlinegen(flags & 128);
    e->setElevation(c.val(F(s, 38)).v[0]);
    // The constant width is set once all vertices are in, so that it covers each of them.
    if ((constant && e->setConstantWidth(c.val(F(s, 43)).v[0]) != Acad::eOk)
        || e->setThickness(c.val(F(s, 39)).v[0]) != Acad::eOk
        || (c.has(F(s, 210)) && e->setNormal(vec(c.val(F(s, 210)))) != Acad::eOk)) {
        delete e;
        return nullptr;
    }
    // Written back for every vertex if every vertex had them; else where not 0.
    const std::size_t n = verts.size();
    // The test of n keeps an empty polyline from passing as complete, since 0 == 0. With four
    // vertices and three 42 tags the bulge bit stays off, and saving writes only bulges that are
    // not 0.
    extra =
        (n && widths == n ? kWidthsRead : 0) | (n && bulges == n ? kBulgesRead : 0) | (n && ids == n ? kIdsRead : 0);
    return e;
}

void saveLwPolyline(SaveContext& c, const AcDbPolyline* p)
{
    const Schema& s = kinds().lwpolyline;
    const KeptTags* kept = ObjectAccess::keptTags(*p).get();
    const std::uint64_t read = kept ? kept->present : 0;
    auto& v = c.begin("LWPOLYLINE", s, p);
    // Counted from the entity as it is now, so a wrong 90 in the file is not repeated.
    at(v, s, 90).i = p->numVerts();
    at(v, s, 70).i = (p->isClosed() ? 1 : 0) | (p->hasPlinegen() ? 128 : 0);
    // A value that is still negative after the call means that the vertices have no common width;
    // the lines below rely on that.
    double cw = -1.0;
    p->getConstantWidth(cw);
    at(v, s, 43).v[0] = cw < 0 ? 0.0 : cw;
    at(v, s, 38).v[0] = p->elevation();
    at(v, s, 39).v[0] = p->thickness();
    set(at(v, s, 210), p->normal());
    // Must come before the override below, which takes 43 out when there is no common width; the
    // other way round, presence settled from the reading could bring it back.
    settlePresence(s, v, kept);
    if (cw < 0)
        at(v, s, 43).present = false;
    // Widths are written per vertex if the file gave them for every vertex, or if no common width
    // can stand for them in 43.
    const bool widthsWanted = (read & kWidthsRead) || cw < 0;
    writeAgainst(c.w, s, v, kept ? &kept->tags : nullptr, WriteFlavour{c.r12, kept ? kept->flat : 0}, [&](int) {
        for (unsigned i = 0; i < p->numVerts(); ++i) {
            AcGePoint2d q;
            double b = 0, sw = 0, ew = 0;
            Adesk::Int32 id = 0;
            p->getPointAt(i, q);
            p->getBulgeAt(i, b);
            p->getWidthsAt(i, sw, ew);
            p->getVertexIdentifierAt(i, id);
            // The point goes first, because a reader takes the 10 as the start of a vertex and
            // gives it the codes that follow.
            c.w.point(10, q.x, q.y);
            // Start and end width go out as a pair if either is not 0: widths 0 and 2 write both
            // 40 and 41, while 0 and 0 write neither unless the file had widths throughout.
            if (widthsWanted && ((read & kWidthsRead) || sw != 0 || ew != 0)) {
                c.w.real(40, sw);
                c.w.real(41, ew);
            }
            if ((read & kBulgesRead) || b != 0)
                c.w.real(42, b);
            if ((read & kIdsRead) || id != 0)
                c.w.integer(91, id);
        }
    });
}

AcDbEntity* buildText(LoadContext& c, const Record& r)
{
    const Schema& s = kinds().text;
    c.read(s, r);
    // Both angles are noted in degrees before the points; worldOf only enlarges the list, so slots
    // 0 and 1 stay as they are.
    c.noteDegrees(kTextRotation, c.val(F(s, 50)).v[0]);
    c.noteDegrees(kTextOblique, c.val(F(s, 51)).v[0]);
    auto* e = new AcDbText();
    // The normal first: the points are in its coordinate system.
    const bool ok =
        (!c.has(F(s, 210)) || e->setNormal(vec(c.val(F(s, 210)))) == Acad::eOk)
        && e->setPosition(worldOf(c, kTextPosition, e->normal(), c.val(F(s, 10)))) == Acad::eOk
        && e->setTextString(wide(c.val(F(s, 1)).s).c_str()) == Acad::eOk
        && e->setHeight(c.val(F(s, 40)).v[0]) == Acad::eOk
        && e->setRotation(radiansOf(c.val(F(s, 50)).v[0])) == Acad::eOk
        && e->setWidthFactor(c.has(F(s, 41)) ? c.val(F(s, 41)).v[0] : 1.0) == Acad::eOk
        && e->setOblique(radiansOf(c.val(F(s, 51)).v[0])) == Acad::eOk
        && e->setThickness(c.val(F(s, 39)).v[0]) == Acad::eOk &&
        // Out of range, the enum would not hold the value: kept as read.
        c.val(F(s, 72)).i >= AcDb::kTextLeft && c.val(F(s, 72)).i <= AcDb::kTextFit
        && c.val(F(s, 73)).i >= AcDb::kTextBase && c.val(F(s, 73)).i <= AcDb::kTextTop
        && e->setHorizontalMode(static_cast<AcDb::TextHorzMode>(c.val(F(s, 72)).i)) == Acad::eOk
        && e->setVerticalMode(static_cast<AcDb::TextVertMode>(c.val(F(s, 73)).i)) == Acad::eOk
        && (!c.has(F(s, 7))
            || e->setTextStyleName(c.wideName(LoadContext::kStyleName, c.val(F(s, 7)).s).c_str()) == Acad::eOk)
        && (!c.has(F(s, 11))
            || e->setAlignmentPoint(worldOf(c, kTextAlignment, e->normal(), c.val(F(s, 11)))) == Acad::eOk);
    // The chain stops at the first refusal, so the text may be half set by now. It is dropped
    // whole, and the caller keeps the record as read.
    if (!ok) {
        delete e;
        return nullptr;
    }
    return e;
}

void saveText(SaveContext& c, const AcDbText* t)
{
    const Schema& s = kinds().text;
    auto& v = c.begin("TEXT", s, t);
    at(v, s, 39).v[0] = t->thickness();
    // Both text points go back through the text's normal, each from its own slots, so one may be
    // written as read while the other is computed.
    pointOut(at(v, s, 10), t, kTextPosition, t->normal(), t->position());
    at(v, s, 40).v[0] = t->height();
    at(v, s, 1).s = narrow(t->textStringConst());
    at(v, s, 50).v[0] = SaveContext::degreesOut(t, kTextRotation, t->rotation());
    at(v, s, 41).v[0] = t->widthFactor();
    at(v, s, 51).v[0] = SaveContext::degreesOut(t, kTextOblique, t->oblique());
    at(v, s, 7).s = narrow(t->textStyleName());
    at(v, s, 72).i = t->horizontalMode();
    pointOut(at(v, s, 11), t, kTextAlignment, t->normal(), t->alignmentPoint());
    set(at(v, s, 210), t->normal());
    at(v, s, 73).i = t->verticalMode();
    c.end(s, t);
}

AcDbEntity* buildMText(LoadContext& c, const Record& r)
{
    const Schema& s = kinds().mtext;
    std::string contents, last;
    // Each 3 is appended, while a 1 replaces the one before it and ends up last wherever it stood:
    // 3 "ab", 3 "cd", 1 "ef" gives "abcdef". The raw text is taken because decoding has to wait
    // until the pieces are joined.
    c.read(s, r, [&](int, const std::vector<Tag>& tags, std::size_t& i) {
        if (tags[i].code == 3)
            contents.append(tags[i].raw);
        else
            last.assign(tags[i].raw);
    });
    contents += last;
    // Decoded once joined: writers cut a caret from its letter or an escape in
    // two at the end of a 250-byte chunk.
    std::string joined;
    // If decodeText gives false, the contents stay as they were joined.
    if (decodeText(contents, joined))
        contents.swap(joined);
    auto* e = new AcDbMText();
    // The 50 of an MTEXT is used as radians, without radiansOf, and saveMText writes it back
    // without conversion; TEXT and INSERT use degrees.
    double rotation = c.val(F(s, 50)).v[0];
    // The direction of the text (11/21/31) is kept as read; it sets the rotation.
    for (std::size_t k = 0; k + 1 < c.rr.kept.size(); ++k)
        if (c.rr.kept[k].code == 11 && c.rr.kept[k + 1].code == 21) {
            double x = 0, y = 0;
            // Both numbers must parse and must not both be 0, since a zero vector has no
            // direction. For example 11 = 0 and 21 = 1 give atan2(1, 0), a quarter turn of about
            // 1.5708, which then replaces the value of 50.
            if (parseDouble(c.rr.kept[k].text, x) && parseDouble(c.rr.kept[k + 1].text, y) && (x != 0 || y != 0))
                rotation = std::atan2(y, x);
            // Only the first 11/21 pair is looked at, whether or not it could be used.
            break;
        }
    // Without a 71 the attachment is 1. The chain below tests the range 1 to 9 before the cast to
    // the enum, so another number sends the record to the generic path.
    const std::int64_t attach = c.has(F(s, 71)) ? c.val(F(s, 71)).i : 1;
    const bool ok =
        e->setLocation(pt(c.val(F(s, 10)))) == Acad::eOk && e->setContents(wide(contents).c_str()) == Acad::eOk
        && e->setTextHeight(c.val(F(s, 40)).v[0]) == Acad::eOk && e->setWidth(c.val(F(s, 41)).v[0]) == Acad::eOk
        && e->setRotation(rotation) == Acad::eOk && attach >= 1 && attach <= 9
        && e->setAttachment(static_cast<AcDbMText::AttachmentPoint>(attach)) == Acad::eOk
        && (!c.has(F(s, 7)) || e->setTextStyleName(wide(c.val(F(s, 7)).s).c_str()) == Acad::eOk)
        && (!c.has(F(s, 210)) || e->setNormal(vec(c.val(F(s, 210)))) == Acad::eOk);
    if (!ok) {
        delete e;
        return nullptr;
    }
    return e;
}

// MTEXT contents in chunks of at most 250 characters as written: 3 for
// each full chunk, 1 for the rest, cut between characters and escapes.
void writeMTextContents(SaveContext& c, const std::string& text)
{
    static const TextCodec utf8;
    // Cutting needs the codec of the file being written, as that decides how a character is
    // written and thus how long it gets; a default codec stands in when the writer has none.
    const auto pieces = splitForChunks(c.w.codec() ? *c.w.codec() : utf8, text, 250);
    // The last piece is left for the 1 below. 600 plain characters make pieces of 250, 250 and
    // 100: two 3 tags and one 1. back() needs at least one piece, for an empty text too.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        c.w.string(3, pieces[i]);
    c.w.string(1, pieces.back());
}

void saveMText(SaveContext& c, const AcDbMText* m)
{
    const Schema& s = kinds().mtext;
    const KeptTags* kept = ObjectAccess::keptTags(*m).get();
    auto& v = c.begin("MTEXT", s, m);
    set(at(v, s, 10), m->location());
    at(v, s, 40).v[0] = m->textHeight();
    at(v, s, 41).v[0] = m->width();
    at(v, s, 71).i = m->attachment();
    at(v, s, 7).s = narrow(m->textStyleName());
    set(at(v, s, 210), m->normal());
    at(v, s, 50).v[0] = m->rotation();
    const std::string contents = narrow(m->contents());
    // A text turned since loading loses the direction it was read with.
    std::vector<KeptTag> tags;
    // A copy, because the direction may be taken out below while the entity's own kept tags must
    // stay as they are.
    if (kept)
        tags = kept->tags;
    if (kept && ObjectAccess::isModifiedSinceLoad(*m))
        std::erase_if(tags, [](const KeptTag& t) { return t.code == 11 || t.code == 21 || t.code == 31; });
    settlePresence(s, v, kept);
    // With the direction gone, 50 is all that carries the rotation, so it is forced in even if the
    // file had none. A rotation of 0 needs no forcing.
    if (ObjectAccess::isModifiedSinceLoad(*m) && m->rotation() != 0)
        at(v, s, 50).present = true;
    writeAgainst(c.w, s, v, &tags, WriteFlavour{c.r12, kept ? kept->flat : 0},
                 [&](int) { writeMTextContents(c, contents); });
}

// The reference is not tied to its block here. The name goes back through blockName, and
// loadEntity lists it in c.inserts together with the new id.
AcDbEntity* buildInsert(LoadContext& c, const Record& r, std::wstring& blockName)
{
    const Schema& s = kinds().insert;
    c.read(s, r);
    c.noteDegrees(kInsertRotation, c.val(F(s, 50)).v[0]);
    auto* e = new AcDbBlockReference();
    double sz = c.has(F(s, 43)) ? c.val(F(s, 43)).v[0] : 1.0;
    if (sz == 0.0) {
        // LibreCAD writes a z scale of 0 for its flat references, which the
        // database refuses: modelled with 1, written back as 0 while unchanged.
        sz = 1.0;
        // Makes room for slot 1 without touching slot 0, where the rotation may have been noted.
        if (c.reals.size() <= kInsertZScale)
            c.reals.resize(kInsertZScale + 1, std::nan(""));
        // This exact 0 is the mark that saveInsert looks for; NaN, the filler of unused slots,
        // compares unequal to it.
        c.reals[kInsertZScale] = 0.0;
        c.warn(DxfWarningCode::ZeroZScale, r.where, {}, c.recordHandle());
    }
    // Only a z scale of 0 is replaced. An x or y of 0 goes to setScaleFactors as read, and a
    // refusal there sends the record to the generic path.
    const AcGeScale3d scale(c.has(F(s, 41)) ? c.val(F(s, 41)).v[0] : 1.0, c.has(F(s, 42)) ? c.val(F(s, 42)).v[0] : 1.0,
                            sz);
    const bool ok = (!c.has(F(s, 210)) || e->setNormal(vec(c.val(F(s, 210)))) == Acad::eOk)
                    && e->setPosition(worldOf(c, kInsertPosition, e->normal(), c.val(F(s, 10)))) == Acad::eOk
                    && e->setScaleFactors(scale) == Acad::eOk
                    && e->setRotation(radiansOf(c.val(F(s, 50)).v[0])) == Acad::eOk;
    if (!ok) {
        delete e;
        return nullptr;
    }
    blockName = wide(c.val(F(s, 2)).s);
    return e;
}

void saveInsert(SaveContext& c, const AcDbBlockReference* b)
{
    const Schema& s = kinds().insert;
    const KeptTags* kept = ObjectAccess::keptTags(*b).get();
    auto& v = c.begin("INSERT", s, b);
    // The name read from the file is the fallback, so a reference whose block cannot be opened
    // still goes out under the name it came with.
    std::string name = kept ? kept->name : std::string();
    AcDbBlockTableRecord* btr = nullptr;
    if (!b->blockTableRecord().isNull() && acdbOpenObject(btr, b->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
        name = narrow(btr->getName());
        // The name has been copied by now, and an opened object must be closed again or later
        // opens for writing would fail.
        btr->close();
    }
    // An R12 file calls the model space block $MODEL_SPACE, so a reference to it must use that
    // name as well.
    if (c.r12 && name == "*Model_Space")
        name = "$MODEL_SPACE";
    at(v, s, 2).s = name;
    pointOut(at(v, s, 10), b, kInsertPosition, b->normal(), b->position());
    at(v, s, 41).v[0] = b->scaleFactors().sx;
    at(v, s, 42).v[0] = b->scaleFactors().sy;
    at(v, s, 43).v[0] = b->scaleFactors().sz;
    // The 0 goes back only while the entity is unchanged and its z scale is still the 1 put in its
    // place; a scale set since then is written as it is.
    if (kept && kept->reals.size() > kInsertZScale && kept->reals[kInsertZScale] == 0.0
        && !ObjectAccess::isModifiedSinceLoad(*b) && b->scaleFactors().sz == 1.0)
        at(v, s, 43).v[0] = 0.0;
    at(v, s, 50).v[0] = SaveContext::degreesOut(b, kInsertRotation, b->rotation());
    set(at(v, s, 210), b->normal());
    c.end(s, b);
    // The child records kept by addRawChildren follow their INSERT, as they did when read.
    writeRawRecords(c, kept);
}

// The polyline of a POLYLINE head just read, without its vertices; null
// when it refuses a value (a zero extrusion direction).
AcDbEntity* buildOldPolyline(LoadContext& c, const Schema& s, std::int64_t flags, bool is3d)
{
    const std::int64_t curve = c.val(F(s, 75)).i;
    if (is3d) {
        auto* p = new AcDb3dPolyline();
        // The closing and the curve type are settled on the still empty polyline; loadPolyline
        // appends the vertices afterwards.
        if (((flags & 1) && p->makeClosed() != Acad::eOk)
            || p->setPolyType(curve == 5   ? AcDb::k3dQuadSplinePoly
                              : curve == 6 ? AcDb::k3dCubicSplinePoly
                                           : AcDb::k3dSimplePoly)
                   != Acad::eOk) {
            delete p;
            return nullptr;
        }
        return p;
    }
    auto* p = new AcDb2dPolyline();
    // The z of the head's 10 is the elevation; its x and y are not used. For the type, 75 goes
    // before the flags: 5 or 6 picks a spline even if bit 2 is set, and bit 2 alone gives a fitted
    // curve.
    if (((flags & 1) && p->makeClosed() != Acad::eOk) || p->setElevation(c.val(F(s, 10)).v[2]) != Acad::eOk
        || p->setDefaultWidths(c.val(F(s, 40)).v[0], c.val(F(s, 41)).v[0]) != Acad::eOk
        || (c.has(F(s, 210)) && p->setNormal(vec(c.val(F(s, 210)))) != Acad::eOk)
        || p->setPolyType(curve == 5    ? AcDb::k2dQuadSplinePoly
                          : curve == 6  ? AcDb::k2dCubicSplinePoly
                          : (flags & 2) ? AcDb::k2dFitCurvePoly
                                        : AcDb::k2dSimplePoly)
               != Acad::eOk) {
        delete p;
        return nullptr;
    }
    return p;
}

// A VERTEX record appended to its polyline.
void appendVertex(LoadContext& c, const Record& child, AcDbEntity* e, bool is3d)
{
    // This read replaces the values of the polyline head, so whatever is needed from the head must
    // have been taken before the first vertex.
    const Schema& vs = is3d ? kinds().vertex3d : kinds().vertex2d;
    c.read(vs, child);
    AcDbPolylineVertexData v;
    v.position = pt(c.val(F(vs, 10)));
    if (!is3d) {
        v.startWidth = c.val(F(vs, 40)).v[0];
        v.endWidth = c.val(F(vs, 41)).v[0];
        v.bulge = c.val(F(vs, 42)).v[0];
    }
    v.flags = static_cast<Adesk::Int16>(c.val(F(vs, 70)).i);
    // A vertex keeps the handle it was read with. When none is held, saveOldPolyline takes one
    // from partHandle.
    v.handle = AcDbHandle(c.reserve(c.val(kHandle).s, child.where, "VERTEX"));
    v.keptTags = c.keptFromRecord();
    // The casts are unchecked: is3d must be the same value that buildOldPolyline created the
    // entity with.
    Acad::ErrorStatus es =
        is3d ? static_cast<AcDb3dPolyline*>(e)->appendVertex(v) : static_cast<AcDb2dPolyline*>(e)->appendVertex(v);
    // A refused vertex is left out with a warning, and the rest of the polyline still loads.
    if (es != Acad::eOk)
        c.warn(DxfWarningCode::VertexRefused, child.where, {}, v.handle.value());
}

// The SEQEND record kept with its polyline, which learns its handle.
void keepSeqend(LoadContext& c, const Record& seqend, AcDbEntity* e, bool is3d, KeptTags& kept)
{
    c.read(kinds().seqend, seqend);
    KeptRecord sr;
    sr.type = "SEQEND";
    sr.handle = c.reserve(c.val(kHandle).s, seqend.where, "SEQEND");
    sr.present = c.rr.present;
    sr.flat = c.rr.flat;
    // Moves the leftover tags out of c.rr, so its presence bits and flavour are copied first and
    // c.rr is not to be relied on afterwards; loadPolyline reads the head again.
    sr.tags = std::move(c.rr.kept);
    // Taken before sr is moved into the list, so that sr is not used after the move.
    const AcDbHandle handle(sr.handle);
    kept.records.push_back(std::move(sr));
    if (is3d)
        PolylineAccess::setSeqendHandle(*static_cast<AcDb3dPolyline*>(e), handle);
    else
        PolylineAccess::setSeqendHandle(*static_cast<AcDb2dPolyline*>(e), handle);
}

// POLYLINE with its VERTEX records; meshes and polyface meshes are kept.
AcDbObjectId loadPolyline(LoadContext& c, const Record& r, AcDbObjectId owner)
{
    // The flags are fetched straight from the tags, because they decide which schema the record
    // must be read with.
    std::int64_t flags = 0;
    for (const Tag& t : r.tags)
        if (t.code == 70) {
            flags = t.integer;
            break;
        }
    // Bits 16 and 64 mark the meshes; these go the generic way, with their vertices kept as raw
    // child records.
    if (flags & (16 | 64))
        return addGeneric(c, r, owner);
    const bool is3d = flags & 8;
    const Schema& s = is3d ? kinds().polyline3d : kinds().polyline2d;
    c.read(s, r);
    // The head's values are taken before the vertices overwrite c.rr.
    auto kept = c.keptFromRecord();
    if (!kept)
        kept = std::make_shared<KeptTags>();
    // Bits 1 and 8 are left out, as saving works them out from the entity. Flags of 133 (128 + 4 +
    // 1) leave 132; if the polyline has been opened since, 132 is written, else 133 again.
    kept->bits = flags & ~static_cast<std::int64_t>(1 | 8);
    AcDbEntity* e = buildOldPolyline(c, s, flags, is3d);
    // Checked before the children are read, while c still holds the values of the head that
    // setHead needs. Deleting a null pointer does nothing.
    if (!e || !setHead(c, e)) {
        delete e;
        c.warn(DxfWarningCode::ValueNotModelled, r.where, {r.type}, c.recordHandle());
        return addGeneric(c, r, owner);
    }
    const Record* seqend = nullptr;
    // The SEQEND is only remembered in this loop and handled after it, so that its read does not
    // fall between two vertices.
    for (const Record& child : r.children) {
        if (child.type == "SEQEND")
            seqend = &child;
        else if (child.type == "VERTEX")
            appendVertex(c, child, e, is3d);
    }
    if (seqend)
        keepSeqend(c, *seqend, e, is3d, *kept);
    else
        c.warn(DxfWarningCode::PolylineWithoutSeqend, r.where);
    // The head's record again, for the handle and the kept tags' owner.
    c.read(s, r);
    return c.add(e, kHandle, owner, r, kept);
}

void saveSeqend(SaveContext& c, const AcDbEntity* owner, AcDbHandle handle, const KeptTags* kept)
{
    const Schema& s = kinds().seqend;
    // A polyline without a SEQEND handle of its own gets one from partHandle, looked up by owner
    // and part.
    if (handle.isNull())
        handle = AcDbHandle(c.partHandle(owner, SaveContext::kSeqend));
    c.w.string(0, "SEQEND");
    // Starts from empty values sized for this schema, so nothing of the last vertex written gets
    // into the SEQEND.
    c.values.assign(s.size(), Value{});
    c.values[kHandle].s = formatHandle(handle.value());
    c.values[kOwner].s = formatHandle(owner->handle().value());
    c.values[kLayer].s = layerOf(owner);
    // Colour 256 means "by layer", so the part follows the layer written above.
    c.values[kColor].i = 256;
    const KeptRecord* r = nullptr;
    if (kept)
        for (const KeptRecord& k : kept->records)
            if (k.type == "SEQEND")
                r = &k;
    // settlePresence takes a KeptTags, but a kept record is a different type, so its presence bits
    // are carried over in a temporary. Without a record they stay at their default.
    KeptTags k;
    if (r)
        k.present = r->present;
    settlePresence(s, c.values, &k);
    writeAgainst(c.w, s, c.values, r ? &r->tags : nullptr, WriteFlavour{c.r12, r ? r->flat : 0});
}

template <class Poly>
void saveOldPolyline(SaveContext& c, const Poly* p, bool is3d)
{
    const Kinds& k = kinds();
    const Schema& s = is3d ? k.polyline3d : k.polyline2d;
    const KeptTags* kept = ObjectAccess::keptTags(*p).get();
    auto& v = c.begin("POLYLINE", s, p);
    // The bits kept from loading are joined with the closed state of now and the 3-D bit. A
    // polyline that was not loaded has no kept bits and starts from 0.
    std::int64_t flags = (kept ? kept->bits : 0) | (p->isClosed() ? 1 : 0) | (is3d ? 8 : 0);
    v[static_cast<std::size_t>(F(s, 70))].i = flags;
    // Decided at compile time, because the 3-D class lacks the elevation, default widths and
    // normal used here. is3d picks the schema, so it must agree with Poly.
    if constexpr (std::is_same_v<Poly, AcDb2dPolyline>) {
        v[static_cast<std::size_t>(F(s, 10))].v = {0.0, 0.0, p->elevation()};
        v[static_cast<std::size_t>(F(s, 40))].v[0] = p->defaultStartWidth();
        v[static_cast<std::size_t>(F(s, 41))].v[0] = p->defaultEndWidth();
        set(v[static_cast<std::size_t>(F(s, 210))], p->normal());
        const auto t = p->polyType();
        // A fitted curve has no number of its own in 75 and writes 0; bit 2, if it was read, comes
        // back through the kept flags.
        v[static_cast<std::size_t>(F(s, 75))].i = t == AcDb::k2dQuadSplinePoly    ? 5
                                                  : t == AcDb::k2dCubicSplinePoly ? 6
                                                                                  : 0;
    } else {
        const auto t = p->polyType();
        v[static_cast<std::size_t>(F(s, 75))].i = t == AcDb::k3dQuadSplinePoly    ? 5
                                                  : t == AcDb::k3dCubicSplinePoly ? 6
                                                                                  : 0;
    }
    // The head is finished before the vertices, because c.values is filled anew for each of them.
    c.end(s, p);
    const Schema& vs = is3d ? k.vertex3d : k.vertex2d;
    for (unsigned i = 0; i < p->numVerts(); ++i) {
        AcDbPolylineVertexData d;
        if (p->vertexAt(i, d) != Acad::eOk)
            continue;
        c.w.string(0, "VERTEX");
        c.values.assign(vs.size(), Value{});
        // A vertex without a handle gets one from partHandle by its index, which keeps the
        // vertices of one polyline apart.
        AcDbHandle h = d.handle.isNull() ? AcDbHandle(c.partHandle(p, SaveContext::kVertex + i)) : d.handle;
        c.values[kHandle].s = formatHandle(h.value());
        c.values[kOwner].s = formatHandle(p->handle().value());
        c.values[kLayer].s = layerOf(p);
        c.values[kColor].i = 256;
        set(c.values[static_cast<std::size_t>(F(vs, 10))], d.position);
        if (!is3d) {
            c.values[static_cast<std::size_t>(F(vs, 40))].v[0] = d.startWidth;
            c.values[static_cast<std::size_t>(F(vs, 41))].v[0] = d.endWidth;
            c.values[static_cast<std::size_t>(F(vs, 42))].v[0] = d.bulge;
        }
        c.values[static_cast<std::size_t>(F(vs, 70))].i = d.flags;
        // Vertices added since loading have no kept tags, so null is passed here and in the write
        // below.
        settlePresence(vs, c.values, d.keptTags.get());
        writeAgainst(c.w, vs, c.values, d.keptTags ? &d.keptTags->tags : nullptr,
                     WriteFlavour{c.r12, d.keptTags ? d.keptTags->flat : 0});
    }
    // SEQEND closes the list of vertices and is written even if the file read had none.
    saveSeqend(c, p, PolylineAccess::seqendHandle(*p), kept);
}

} // namespace

// Builds the entity for the record's type, sets layer and colour, and adds it to its owner. A type
// without a builder, or a record refused on the way, ends up in addGeneric, so its data is kept.
AcDbObjectId loadEntity(LoadContext& c, const Record& record, AcDbObjectId owner)
{
    const std::string_view type = record.type;
    if (type == "POLYLINE")
        return loadPolyline(c, record, owner);
    AcDbEntity* e = nullptr;
    // Stays 0 for every type but LWPOLYLINE, whose builder fills it.
    std::uint64_t extra = 0;
    std::wstring blockName;
    bool isInsert = false;
    if (type == "LINE")
        e = buildLine(c, record);
    else if (type == "LWPOLYLINE")
        e = buildLwPolyline(c, record, extra);
    else if (type == "TEXT")
        e = buildText(c, record);
    else if (type == "CIRCLE")
        e = buildCircle(c, record);
    else if (type == "ARC")
        e = buildArc(c, record);
    else if (type == "MTEXT")
        e = buildMText(c, record);
    else if (type == "INSERT") {
        bool minsert = false;
        for (const Tag& t : record.tags)
            if (t.code == 100 && t.text == "AcDbMInsertBlock")
                minsert = true;
        if (!minsert) {
            e = buildInsert(c, record, blockName);
            isInsert = true;
        }
    }
    const bool known = type == "LINE" || type == "LWPOLYLINE" || type == "TEXT" || type == "CIRCLE" || type == "ARC"
                       || type == "MTEXT" || isInsert;
    // setHead relies on the values the builder has just read, so nothing may call c.read between
    // the two.
    if (!e || !setHead(c, e)) {
        delete e;
        // The warning is for types that have a builder but were refused; for other types the
        // generic path is the normal one.
        if (known)
            c.warn(DxfWarningCode::ValueNotModelled, record.where, {type}, c.recordHandle());
        return addGeneric(c, record, owner);
    }
    // Kept tags the entity changes are its own; add() makes the others.
    std::shared_ptr<KeptTags> kept;
    if (extra || isInsert) {
        kept = c.keptFromRecord();
        if (!kept)
            kept = std::make_shared<KeptTags>();
        kept->present |= extra;
    }
    if (isInsert) {
        // The name is kept with the entity too, so that saveInsert can still write it if the block
        // cannot be opened.
        kept->name = narrow(blockName);
        addRawChildren(c, record, *kept);
    }
    AcDbObjectId id = c.add(e, kHandle, owner, record, kept);
    // Only a reference that was really added is listed, with the block name it still has to be
    // matched to and its place in the file.
    if (isInsert && !id.isNull())
        c.inserts.push_back({id, blockName, record.where});
    return id;
}

// Picks the writer by class; cast gives null for any other class. Generic entities go out under
// the type name they were read with, and an entity of a class not listed here writes nothing.
void saveEntity(SaveContext& c, const AcDbEntity* e)
{
    if (const auto* g = AcDbGenericEntity::cast(e))
        saveGeneric(c, g);
    else if (const auto* l = AcDbLine::cast(e))
        saveLine(c, l);
    else if (const auto* a = AcDbArc::cast(e))
        saveArc(c, a);
    else if (const auto* ci = AcDbCircle::cast(e))
        saveCircle(c, ci);
    else if (const auto* p = AcDbPolyline::cast(e))
        saveLwPolyline(c, p);
    else if (const auto* t = AcDbText::cast(e))
        saveText(c, t);
    else if (const auto* m = AcDbMText::cast(e))
        saveMText(c, m);
    else if (const auto* b = AcDbBlockReference::cast(e))
        saveInsert(c, b);
    else if (const auto* p2 = AcDb2dPolyline::cast(e))
        saveOldPolyline(c, p2, false);
    else if (const auto* p3 = AcDb3dPolyline::cast(e))
        saveOldPolyline(c, p3, true);
}

} // namespace arx::dxf
