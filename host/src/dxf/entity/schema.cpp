// Schema-driven reading and writing of one record.
#include "schema.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

namespace arx::dxf {

namespace {
// The text is stored as a pointer, not copied, so marker names and string defaults must live as
// long as the schema, as literals do.
Field make(int code, FieldType type, bool optional = false, const char* text = nullptr,
           std::array<double, 3> def = {0.0, 0.0, 0.0})
{
    Field f;
    f.code = code;
    f.type = type;
    f.optional = optional;
    f.text = text;
    f.def = def;
    return f;
}
} // namespace

Field handleField(int code) { return make(code, FieldType::Handle); }
// The code is fixed at 330 because readAgainst() and writeAgainst() test and write that number
// themselves.
Field ownerField() { return make(330, FieldType::Owner); }
Field marker(const char* name) { return make(100, FieldType::Marker, false, name); }
// A null default stands for the empty string when settlePresence() decides whether an optional
// text is written.
Field str(int code, const char* def, bool optional) { return make(code, FieldType::String, optional, def); }
Field real(int code, double def, bool optional)
{
    return make(code, FieldType::Real, optional, nullptr, {def, 0.0, 0.0});
}
Field integer(int code, std::int64_t def, bool optional)
{
    // The default shares the array of doubles with the other types, which is exact for whole
    // numbers up to 2^53; settlePresence() compares it as a double too.
    return make(code, FieldType::Int, optional, nullptr, {static_cast<double>(def), 0.0, 0.0});
}
Field point2(int code, bool optional) { return make(code, FieldType::Point2, optional); }
Field point3(int code, std::array<double, 3> def, bool optional)
{
    return make(code, FieldType::Point3, optional, nullptr, def);
}
// The list must not be empty, since its first code becomes the field's own. Tags with any of the
// listed codes lead to this one field.
Field custom(std::initializer_list<int> codes)
{
    Field f = make(*codes.begin(), FieldType::Custom);
    f.codes = codes;
    return f;
}

// Joins the parts into one list. A field's position in it is its index everywhere: in the values,
// in the presence bits, in the anchors of kept tags and in the order of writing.
Schema::Schema(std::initializer_list<std::vector<Field>> parts)
{
    for (const auto& p : parts)
        m_fields.insert(m_fields.end(), p.begin(), p.end());
    // One slot for each code from 0 to 1071, holding the first field with that code; m_next links
    // to the following one and -1 ends the chain.
    m_first.assign(1072, -1);
    m_next.assign(m_fields.size(), -1);
    auto add = [&](int code, std::size_t f) {
        if (code < 0 || code >= 1072)
            return;
        std::int16_t* slot = &m_first[static_cast<std::size_t>(code)];
        // Goes to the end of the chain so that fields sharing a code stay in schema order. Code 70
        // at fields 4, 7 and 9 gives m_first[70] = 4, m_next[4] = 7 and m_next[7] = 9.
        while (*slot >= 0)
            slot = &m_next[static_cast<std::size_t>(*slot)];
        *slot = static_cast<std::int16_t>(f);
    };
    m_handle = find(FieldType::Handle);
    m_owner = find(FieldType::Owner);
    for (std::size_t f = 0; f < m_fields.size(); ++f)
        if (m_fields[f].type == FieldType::Marker)
            m_markers.push_back(
                {static_cast<int>(f), m_fields[f].text ? std::string_view(m_fields[f].text) : std::string_view()});
    m_presenceMask = kOwnerAbsent;
    // Presence is held in bits 0 to 47 of one word, so optional fields from 48 on have no bit and
    // are judged by their value alone.
    for (std::size_t f = 0; f < m_fields.size() && f < 48; ++f)
        if (m_fields[f].optional)
            m_presenceMask |= 1ull << f;
    for (std::size_t f = 0; f < m_fields.size(); ++f) {
        const Field& fd = m_fields[f];
        if (fd.type == FieldType::Custom) {
            // A custom field is entered under each of its codes. Markers, the handle and the owner
            // are left out of the chains, because readAgainst() recognises them by where they
            // stand, not by code alone.
            for (int c : fd.codes)
                add(c, f);
        } else if (fd.type != FieldType::Marker && fd.type != FieldType::Handle && fd.type != FieldType::Owner) {
            add(fd.code, f);
        }
    }
}

// A negative code matches any code. Gives the first match in schema order, or -1 when there is
// none.
int Schema::find(FieldType type, int code) const
{
    for (std::size_t f = 0; f < m_fields.size(); ++f)
        if (m_fields[f].type == type && (code < 0 || m_fields[f].code == code))
            return static_cast<int>(f);
    return -1;
}

// Relies on `present` and `readUpTo` still being as the last read left them; a bit cleared in
// between would let an old value show up in the next record.
void ReadRecord::reset(std::size_t n)
{
    // Never fewer values than the longest schema read so far: records of
    // kinds that take turns (a text, a polyline, a line) would otherwise
    // free and make the values' strings over and over. Fields are indexed
    // by the schema. Only a field that was read holds anything but its
    // defaults, and a read field below 48 has its bit in `present` (a
    // marker, the handle and the owner too), so those and the fields from
    // 48 on are the ones made over.
    if (values.size() < n)
        values.resize(n);
    auto clear = [](Value& v) {
        v.present = false;
        v.v = {0.0, 0.0, 0.0};
        v.i = 0;
        v.s.clear();
    };
    // read &= read - 1 drops the lowest set bit, so only the fields that were read are visited:
    // bits 1 and 4 set clear values 1 and 4. The mask leaves out the bits that are not field
    // indexes.
    for (std::uint64_t read = present & ((1ull << 48) - 1); read; read &= read - 1)
        clear(values[static_cast<std::size_t>(std::countr_zero(read))]);
    for (std::size_t f = 48; f < readUpTo; ++f)
        clear(values[f]);
    readUpTo = std::max(readUpTo, n);
    kept.clear();
    dropped = 0;
    present = 0;
    flat = 0;
}

// Sorts a record's tags into the schema's fields and keeps every other tag with an anchor, the
// field it stood before, so writeAgainst() can put it back there. The exceptions are R12 markers
// and owners, which are only counted.
void readAgainst(const Schema& schema, const Record& record, ReadRecord& out, const CustomTag& onCustom, bool r12)
{
    out.reset(schema.size());
    out.where = record.where;
    const auto& tags = record.tags;
    const std::size_t n = tags.size();
    const std::uint32_t end = static_cast<std::uint32_t>(schema.size());
    std::size_t pending = 0; // kept tags still waiting for their anchor
    bool sawMarker = false;
    bool inGroup = false;
    bool tail = false; // past an embedded object or into extended data
    const int handleField = schema.handleField();
    const int ownerField = schema.ownerField();
    // The anchor starts as the end of the schema and stays so if no field follows the tag.
    auto keep = [&](const Tag& t) { out.kept.push_back(KeptTag{end, t.code, std::string(t.kept())}); };
    // Called for each field found: the tags kept since the last one get this field as their
    // anchor. An unknown tag between fields 2 and 3 is anchored to 3 and so written just before
    // it.
    auto matched = [&](int f) {
        for (std::size_t k = pending; k < out.kept.size(); ++k)
            out.kept[k].anchor = static_cast<std::uint32_t>(f);
        pending = out.kept.size();
        if (f < 48)
            out.present |= (1ull << f);
    };
    // Codes below 100 other than the handle's are fields or kept tags,
    // whatever came before them outside a group and before the tail: the
    // markers, the owner, groups and the tail have codes from 100 on.
    const int handleCode = handleField >= 0 ? schema[static_cast<std::size_t>(handleField)].code : -1;
    for (std::size_t i = 0; i < n; ++i) {
        const Tag& t = tags[i];
        if (t.code >= 100 || t.code == handleCode || tail || inGroup) {
            if (tail) {
                keep(t);
                continue;
            }
            // Once set, the tail lasts to the end of the record, so codes in it that look like
            // fields are kept and not read. A 1001 inside a group does not start it.
            if (t.code == 101 || (t.code == 1001 && !inGroup)) {
                tail = true;
                keep(t);
                continue;
            }
            if (t.code == 102) {
                // Only an opening brace or a lone closing one changes the state; another 102 text
                // is kept without effect.
                if (!t.text.empty() && t.text.front() == '{')
                    inGroup = true;
                else if (t.text == "}")
                    inGroup = false;
                keep(t);
                continue;
            }
            if (inGroup) {
                keep(t);
                continue;
            }
            // Comes after the group and tail tests, so a 330 inside a group is kept even in R12.
            if (r12 && (t.code == 100 || t.code == 330)) {
                ++out.dropped;
                continue;
            }
            if (t.code == 100) {
                // Set for unknown markers too: from the first marker on, a 330 or the handle's
                // code is an ordinary tag, no longer the record's owner or handle.
                sawMarker = true;
                int f = -1;
                // Takes the first marker of that name not yet filled, so a name the schema lists
                // twice is matched in order, and one more than it lists is kept.
                for (const Schema::MarkerField& m : schema.markers())
                    if (!out.values[static_cast<std::size_t>(m.field)].present && t.text == m.name) {
                        f = m.field;
                        break;
                    }
                if (f < 0) {
                    keep(t);
                    continue;
                }
                out.values[static_cast<std::size_t>(f)].present = true;
                matched(f);
                continue;
            }
            if (!sawMarker && handleField >= 0 && t.code == schema[static_cast<std::size_t>(handleField)].code
                && !out.values[static_cast<std::size_t>(handleField)].present) {
                auto& v = out.values[static_cast<std::size_t>(handleField)];
                v.s.assign(t.text);
                v.present = true;
                matched(handleField);
                continue;
            }
            // Only the first 330 before any marker is the owner. A later one falls through to the
            // ordinary fields below, or is kept.
            if (!sawMarker && ownerField >= 0 && t.code == 330
                && !out.values[static_cast<std::size_t>(ownerField)].present) {
                auto& v = out.values[static_cast<std::size_t>(ownerField)];
                v.s.assign(t.text);
                v.present = true;
                matched(ownerField);
                continue;
            }
        }
        int f = schema.first(t.code);
        // Skips fields already filled, so repeated codes fill their fields in turn: with code 40
        // at fields 6 and 8, the third 40 is kept. A custom field is never skipped and takes every
        // repeat.
        while (f >= 0 && schema[static_cast<std::size_t>(f)].type != FieldType::Custom
               && out.values[static_cast<std::size_t>(f)].present)
            f = schema.nextSame(f);
        if (f < 0) {
            keep(t);
            continue;
        }
        const Field& fd = schema[static_cast<std::size_t>(f)];
        Value& v = out.values[static_cast<std::size_t>(f)];
        switch (fd.type) {
        case FieldType::Custom:
            // Without a reader of its own the field's tags are kept, to be
            // written back in place.
            if (!onCustom)
                keep(t);
            matched(f);
            if (onCustom)
                onCustom(f, tags, i);
            continue;
        case FieldType::String: v.s.assign(t.text); break;
        case FieldType::Real: v.v[0] = t.real; break;
        case FieldType::Int: v.i = t.integer; break;
        case FieldType::Point2:
        case FieldType::Point3:
            v.v[0] = t.real;
            // The other coordinates count only when they follow directly, as 10, 20, 30 do. Each
            // one taken moves `i` on, so the loop does not see it again as a tag of its own.
            if (i + 1 < n && tags[i + 1].code == fd.code + 10) {
                v.v[1] = tags[++i].real;
                if (fd.type == FieldType::Point3) {
                    if (i + 1 < n && tags[i + 1].code == fd.code + 20)
                        v.v[2] = tags[++i].real;
                    else if (f < 48)
                        out.flat |= 1ull << f;
                }
            }
            break;
        default: break;
        }
        v.present = true;
        matched(f);
    }
    // Also set for each R12 record whose schema has an owner, as its 330 was dropped above.
    if (ownerField >= 0 && !out.values[static_cast<std::size_t>(ownerField)].present)
        out.present |= kOwnerAbsent;
}

// Decides which fields writeAgainst() will write, so it must run first. Required fields go out
// regardless; an optional one goes out if it was read or if its value differs from the default.
void settlePresence(const Schema& schema, std::vector<Value>& values, const KeptTags* kept)
{
    for (std::size_t f = 0; f < schema.size(); ++f) {
        const Field& fd = schema[f];
        Value& v = values[f];
        if (fd.type == FieldType::Owner) {
            // Written as read: LibreCAD leaves out the owner of objects that a
            // dictionary names.
            const bool absent = kept && (kept->present & kOwnerAbsent);
            // An owner missing when read stays out only while it is empty or "0"; an object given
            // an owner since is written with it.
            v.present = !absent || (v.s != "0" && !v.s.empty());
            continue;
        }
        if (!fd.optional) {
            v.present = true;
            continue;
        }
        // A field that was read is written even when it equals its default, so an untouched record
        // comes back with the same tags.
        if (kept && f < 48 && (kept->present & (1ull << f))) {
            v.present = true;
            continue;
        }
        switch (fd.type) {
        case FieldType::String: v.present = fd.text ? v.s != fd.text : !v.s.empty(); break;
        // Compared exactly: a real with default 1.0 that was not in the file stays out at 1.0 and
        // goes out after the smallest change.
        case FieldType::Real: v.present = v.v[0] != fd.def[0]; break;
        case FieldType::Int: v.present = static_cast<double>(v.i) != fd.def[0]; break;
        case FieldType::Point2: v.present = v.v[0] != fd.def[0] || v.v[1] != fd.def[1]; break;
        case FieldType::Point3: v.present = v.v != fd.def; break;
        default: v.present = true; break;
        }
    }
}

// Walks the schema in order and slips the kept tags in between the fields. Expects one value for
// each field, with `present` already settled.
void writeAgainst(TagWriter& w, const Schema& schema, const std::vector<Value>& values,
                  const std::vector<KeptTag>* kept, WriteFlavour flavour, const CustomWrite& onCustom)
{
    const std::uint64_t flat = flavour.flat;
    // Kept tags in anchor order, keeping their own order within an anchor.
    // A kept tag with the code of a field written after its anchor goes after
    // that field instead: a reader takes the first tag of a code as the field
    // (a file out of the reference's order gives such anchors).
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> anchors;
    if (kept && !kept->empty()) {
        order.resize(kept->size());
        anchors.resize(kept->size());
        bool inGroup = false;
        for (std::uint32_t k = 0; k < order.size(); ++k) {
            order[k] = k;
            const KeptTag& t = (*kept)[k];
            anchors[k] = t.anchor;
            if (t.code == 102)
                inGroup = !t.text.empty() && t.text.front() == '{';
            // Tags in a group are not read as fields, and moving one would tear the group apart.
            // Tags anchored at the end already come after every field.
            if (inGroup || t.code == 102 || t.anchor >= schema.size())
                continue;
            for (int f = schema.first(t.code); f >= 0; f = schema.nextSame(f)) {
                const FieldType ft = schema[static_cast<std::size_t>(f)].type;
                const bool plain = ft == FieldType::String || ft == FieldType::Real || ft == FieldType::Int
                                   || ft == FieldType::Point2 || ft == FieldType::Point3;
                // Moves the tag behind the last present field with its code. A kept 40 anchored to
                // 3, with fields of code 40 at 5 and 8, goes to 6 and then to 9.
                if (plain && values[static_cast<std::size_t>(f)].present && static_cast<std::uint32_t>(f) >= anchors[k])
                    anchors[k] = static_cast<std::uint32_t>(f) + 1;
            }
        }
        // Must be stable: tags with the same anchor keep the order they were read in, which also
        // holds groups together.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return anchors[a] < anchors[b]; });
    }
    std::size_t next = 0;
    bool inGroup = false, tail = false;
    // Writes the kept tags due up to this anchor. `next` only moves forward, so each tag is
    // handled once and the anchors passed in must rise.
    auto flush = [&](std::size_t anchor) {
        while (next < order.size() && anchors[order[next]] <= anchor) {
            const KeptTag& t = (*kept)[order[next++]];
            if (t.code == 102)
                inGroup = !t.text.empty() && t.text.front() == '{';
            if (t.code == 1001 || t.code == 101)
                tail = true;
            // R12 has no subclass markers or owners; a reader of R12 leaves them out.
            if (flavour.r12 && !inGroup && !tail && (t.code == 100 || t.code == 330))
                continue;
            w.tag(t.code, t.text);
        }
    };
    for (std::size_t f = 0; f < schema.size(); ++f) {
        flush(f);
        const Field& fd = schema[f];
        const Value& v = values[f];
        switch (fd.type) {
        case FieldType::Handle:
            // A record without a handle gets no handle tag at all, whereas a present owner that is
            // empty is written as "0".
            if (!v.s.empty())
                w.string(fd.code, v.s);
            break;
        case FieldType::Owner:
            if (!flavour.r12 && v.present)
                w.string(330, v.s.empty() ? "0" : v.s);
            break;
        case FieldType::Marker:
            if (!flavour.r12)
                w.string(100, fd.text);
            break;
        case FieldType::Custom:
            // Without a writer the field itself puts out nothing; its tags, kept by readAgainst(),
            // have just gone out in flush().
            if (onCustom)
                onCustom(static_cast<int>(f));
            break;
        case FieldType::String:
            if (v.present)
                w.string(fd.code, v.s);
            break;
        case FieldType::Real:
            if (v.present)
                w.real(fd.code, v.v[0]);
            break;
        case FieldType::Int:
            if (v.present)
                w.integer(fd.code, v.i);
            break;
        case FieldType::Point2:
            if (v.present)
                w.point(fd.code, v.v[0], v.v[1]);
            break;
        case FieldType::Point3:
            if (!v.present)
                break;
            // Written as read: some writers leave out z when it is 0.
            if (v.v[2] == 0.0 && f < 48 && (flat & (1ull << f)))
                w.point(fd.code, v.v[0], v.v[1]);
            else
                w.point(fd.code, v.v[0], v.v[1], v.v[2]);
            break;
        }
    }
    // Takes the tags anchored at the end and those moved behind the last field, both at
    // schema.size(). An anchor more than one above that would not be written.
    flush(schema.size() + 1);
}

// Appends the whole record to what `out` already holds, all with one anchor, so the tags stay
// together and in order when written back.
void keepAll(const Record& record, std::vector<KeptTag>& out, std::uint32_t anchor)
{
    out.reserve(out.size() + record.tags.size());
    for (const Tag& t : record.tags)
        out.push_back(KeptTag{anchor, t.code, std::string(t.kept())});
}

// Finds the shortest decimal number of degrees that radiansOf() turns back into exactly these
// radians, so an angle read as 22.5 is not written with a tail of rounding digits. One digit gives
// 20, which fails; three give 22.5, which is returned.
double degreesFor(double radians)
{
    // Negative zero compares equal to 0.0 as well, so it comes back as plain 0.
    if (radians == 0.0)
        return 0.0;
    const double d = radians * 180.0 / 3.14159265358979323846;
    // Seventeen digits are enough to name any double exactly, so the last try is `d` itself and
    // more digits would change nothing.
    for (int p = 1; p <= 17; ++p) {
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, p);
        double back = 0.0;
        std::from_chars(buf, r.ptr, back);
        if (radiansOf(back) == radians)
            return back;
    }
    // Reached when no rounded form leads back to the same radians; the plain conversion is then
    // the closest available.
    return d;
}

} // namespace arx::dxf
