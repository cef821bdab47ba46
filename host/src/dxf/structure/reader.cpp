// StructureReader: sections, header variables, tables and records from tags.
#include "dxf/structure.h"

#include <charconv>

namespace arx::dxf {
namespace {

std::string shortText(std::string_view s)
{
    std::string r;
    for (unsigned char c : s.substr(0, 40))
        r.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    return r;
}

// Strips spaces and tabs only, a carriage return stays. The result is a view into the same text,
// so a name that must outlast it is copied into a string, as m_section and m_table are.
std::string_view trimmed(std::string_view s) noexcept
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string DxfWarning::text() const
{
    if (where == 0)
        return message;
    return placeText(where, binary) + ": " + message;
}

// Keeps a reference, so the tag reader has to outlive this object.
StructureReader::StructureReader(TagReader& tags) : m_tags(tags) {}

void StructureReader::warn(DxfWarningCode code, std::uint64_t where, MessageArgs args)
{
    // A damaged file can repeat one problem many times; the first ones tell it.
    if (m_warnings.size() < 200)
        m_warnings.push_back({code, dxfMessage(code, args), where, m_tags.binary()});
}

// The error is stored in the tag reader, not here, so error() answers the same way for bad tags
// and for bad nesting.
StructureReader::Event StructureReader::fail(DxfErrorCode code, std::uint64_t where, MessageArgs args)
{
    m_tags.fail(code, where, args);
    return failed();
}

StructureReader::Event StructureReader::failed()
{
    m_done = true;
    return Event::Error;
}

// Fills `into` with the tags after `head`, up to the next 0 tag, which is pushed back for whoever
// reads next. End of input also closes a record; false means a tag error only.
bool StructureReader::readRecord(const Tag& head, Record& into)
{
    into.type = head.text;
    into.where = head.where;
    into.tags.clear();
    // Old children are moved to the spare list rather than destroyed, so that readFollowers can
    // refill them and reuse their tag storage.
    for (auto& c : into.children)
        m_spare.push_back(std::move(c));
    into.children.clear();
    // Each tag is read into its place in the record.
    for (;;) {
        Tag& t = into.tags.emplace_back();
        if (!m_tags.next(t)) {
            // Nothing was read into the new slot, so it must not remain as a tag of the record.
            into.tags.pop_back();
            return !m_tags.error();
        }
        if (t.code == 0) {
            // `t` refers to the vector's last element, so it has to be pushed back before pop_back
            // destroys it.
            m_tags.unread(t);
            into.tags.pop_back();
            return true;
        }
    }
}

// Each call yields one event and may overwrite record(), so a caller takes what it needs before
// calling again. The loop repeats only after a repair without an event of its own: a stray ENDTAB,
// or an ENDSEC with more header variables behind it.
StructureReader::Event StructureReader::next()
{
    // Once ended or failed, the reader repeats that same answer and reads no further.
    if (m_done)
        return m_tags.error() ? Event::Error : Event::End;
    m_tags.resetScratch();
    Tag t;
    for (;;) {
        if (!m_tags.next(t))
            return atEndOfInput();
        if (!m_inSection)
            return outsideSection(t);
        // Has to come before the test for non-zero codes, which would otherwise take the 9 tag as
        // the start of a data record.
        if (m_section == "HEADER" && t.code == 9)
            return headerVariable(t);
        if (t.code != 0)
            return dataRecord(t);
        if (t.text == "ENDSEC") {
            if (auto e = sectionEnd(t))
                return *e;
            continue;
        }
        // Either one means that ENDSEC is missing. The tag is pushed back and met again once the
        // open table and section have been closed.
        if (t.text == "EOF" || t.text == "SECTION")
            return sectionCutShort(t);
        if (m_section == "TABLES" && (t.text == "TABLE" || t.text == "ENDTAB")) {
            if (auto e = tableBoundary(t))
                return *e;
            continue;
        }
        if (m_section == "TABLES" && !m_inTable)
            return fail(DxfErrorCode::RecordOutsideTable, t.where, {shortText(t.text)});
        if (m_section == "HEADER")
            return fail(DxfErrorCode::HeaderVariableExpected, t.where, {shortText(t.text)});
        return record(t);
    }
}

StructureReader::Event StructureReader::atEndOfInput()
{
    // A false from the tag reader means either the end or an error, so the error is ruled out
    // first.
    if (m_tags.error())
        return failed();
    const std::uint64_t here = m_tags.binary() ? m_tags.offset() : m_tags.line();
    if (m_inSection)
        return fail(DxfErrorCode::CutInSection, here, {m_section, std::to_string(m_sectionWhere)});
    if (!m_sawSection)
        return fail(DxfErrorCode::NoSection, 1);
    warn(DxfWarningCode::NoEof, here);
    m_done = true;
    return Event::End;
}

StructureReader::Event StructureReader::outsideSection(const Tag& t)
{
    if (t.code == 0 && t.text == "EOF") {
        m_done = true;
        return Event::End;
    }
    if (t.code != 0 || t.text != "SECTION")
        return fail(DxfErrorCode::SectionExpected, t.where, {std::to_string(t.code), shortText(t.text)});
    Tag name;
    if (!m_tags.next(name) || name.code != 2) {
        if (m_tags.error())
            return failed();
        return fail(DxfErrorCode::SectionWithoutName, t.where);
    }
    m_section.assign(trimmed(name.text));
    m_inSection = true;
    m_sawSection = true;
    m_sectionWhere = t.where;
    m_table.clear();
    return Event::SectionBegin;
}

StructureReader::Event StructureReader::headerVariable(const Tag& t)
{
    m_record.type = t.text;
    m_record.where = t.where;
    m_record.tags.clear();
    Tag v;
    while (m_tags.next(v)) {
        if (v.code == 9 || v.code == 0) {
            m_tags.unread(v);
            break;
        }
        m_record.tags.push_back(v);
    }
    if (m_tags.error())
        return failed();
    // A variable without values is still reported, but front() below needs at least one tag.
    if (m_record.tags.empty())
        return Event::HeaderVariable;
    // The variables that say how strings are encoded take effect at once,
    // for the name already read ahead too.
    const std::string_view value = m_record.tags.front().text;
    if (m_record.type == "$ACADVER") {
        m_tags.setVersion(value);
        m_tags.rereadPushed();
    } else if (m_record.type == "$DWGCODEPAGE") {
        if (!m_tags.setCodePage(value))
            warn(DxfWarningCode::UnknownCodePage, m_record.where, {shortText(value), m_tags.codec().name()});
        m_tags.rereadPushed();
    }
    return Event::HeaderVariable;
}

StructureReader::Event StructureReader::dataRecord(const Tag& t)
{
    // Sections such as THUMBNAILIMAGE begin with their data, not a record.
    Tag head = t;
    head.code = 0;
    head.text = {};
    m_record.type = {};
    m_record.where = t.where;
    m_record.tags.clear();
    m_record.tags.push_back(t);
    // Read into a separate record because readRecord clears its target, which would lose the first
    // data tag already taken.
    Record rest;
    if (!readRecord(head, rest))
        return failed();
    m_record.tags.insert(m_record.tags.end(), rest.tags.begin(), rest.tags.end());
    return Event::Record;
}

// Closes the table without consuming `t`, so the next call sees the tag again with no table open.
// With LAYER left open at ENDSEC, the caller gets TableEnd and then SectionEnd. m_table still
// holds the name during TableEnd.
StructureReader::Event StructureReader::tableEnds(const Tag& t)
{
    warn(DxfWarningCode::NoEndtab, t.where, {m_table});
    m_tags.unread(t);
    m_inTable = false;
    return Event::TableEnd;
}

// No event means that the section goes on: m_inSection stays set and the 9 tag pushed back is read
// as the next header variable.
std::optional<StructureReader::Event> StructureReader::sectionEnd(const Tag& t)
{
    if (m_inTable)
        return tableEnds(t);
    if (m_section == "HEADER") {
        // dxflib (LibreCAD's writer) ends the header after $HANDSEED and
        // goes on with the other variables before the next SECTION. They
        // are still the header's.
        Tag peek;
        if (m_tags.next(peek)) {
            m_tags.unread(peek);
            if (peek.code == 9) {
                warn(DxfWarningCode::HeaderAfterEndsec, t.where);
                return std::nullopt;
            }
        } else if (m_tags.error()) {
            return failed();
        }
    }
    m_inSection = false;
    return Event::SectionEnd;
}

// With a table open this runs twice for the same tag: first TableEnd, then SectionEnd with the
// warning. After that the tag is handled as one outside any section.
StructureReader::Event StructureReader::sectionCutShort(const Tag& t)
{
    if (m_inTable)
        return tableEnds(t);
    m_tags.unread(t);
    warn(DxfWarningCode::NoEndsec, t.where, {m_section, placeText(m_sectionWhere, m_tags.binary())});
    m_inSection = false;
    return Event::SectionEnd;
}

std::optional<StructureReader::Event> StructureReader::tableBoundary(const Tag& t)
{
    if (t.text == "TABLE") {
        if (m_inTable)
            return tableEnds(t);
        // The head's record count is advisory: any value is read, and judged
        // by the entity layer.
        m_tags.acceptWideShorts(true);
        const bool read = readRecord(t, m_record);
        // Switched off before the result is checked, so that the leniency covers the head alone,
        // on failure too.
        m_tags.acceptWideShorts(false);
        if (!read)
            return failed();
        m_table.clear();
        for (const Tag& h : m_record.tags)
            if (h.code == 2) {
                m_table.assign(trimmed(h.text));
                break;
            }
        // Also reached when the first 2 tag holds only blanks, since trimming leaves nothing.
        if (m_table.empty())
            return fail(DxfErrorCode::TableWithoutName, t.where);
        m_inTable = true;
        return Event::TableBegin;
    }
    // Reads whatever tags follow ENDTAB up to the next 0 tag, even for a stray one that is then
    // skipped.
    if (!readRecord(t, m_record))
        return failed();
    if (!m_inTable) {
        warn(DxfWarningCode::EndtabWithoutTable, t.where);
        return std::nullopt;
    }
    m_inTable = false;
    return Event::TableEnd;
}

StructureReader::Event StructureReader::record(const Tag& t)
{
    if (!readRecord(t, m_record))
        return failed();
    // A POLYLINE is followed by its vertices without a flag; an INSERT only has followers when a
    // 66 tag holds 1.
    bool followers = m_record.type == "POLYLINE";
    if (m_record.type == "INSERT")
        for (const Tag& a : m_record.tags)
            if (a.code == 66 && a.integer == 1)
                followers = true;
    if (followers && !readFollowers())
        return failed();
    return Event::Record;
}

// The VERTEX or ATTRIB records and the SEQEND after the current record, as
// its children. False on an error of the tags.
bool StructureReader::readFollowers()
{
    Tag c;
    for (;;) {
        if (!m_tags.next(c))
            return !m_tags.error(); // end of input: the next call reports it
        // The code needs no test: the record before ended at a 0 tag, so `c` is one. Any other
        // type is pushed back and becomes the next record, and the children read so far are kept.
        if (c.text != "VERTEX" && c.text != "ATTRIB" && c.text != "SEQEND") {
            m_tags.unread(c);
            warn(DxfWarningCode::FollowersWithoutSeqend, m_record.where, {m_record.type});
            return true;
        }
        Record child;
        if (!m_spare.empty()) {
            child = std::move(m_spare.back());
            m_spare.pop_back();
        }
        if (!readRecord(c, child))
            return false;
        // Noted before the move below; the SEQEND itself is kept as the last child.
        const bool end = child.type == "SEQEND";
        m_record.children.push_back(std::move(child));
        if (end)
            return true;
    }
}

// Sixteen hex digits fill exactly 64 bits, so a longer text is refused before conversion. "2B"
// gives 43; "2BG" fails because conversion stops before the end. `out` changes only on success.
bool parseHandle(std::string_view text, std::uint64_t& out) noexcept
{
    text = trimmed(text);
    if (text.empty() || text.size() > 16)
        return false;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (ec != std::errc() || p != text.data() + text.size())
        return false;
    out = v;
    return true;
}

std::string formatHandle(std::uint64_t handle)
{
    char buf[20];
    auto r = std::to_chars(buf, buf + sizeof buf, handle, 16);
    std::string s(buf, r.ptr);
    // to_chars writes lower-case digits, while handles are given in upper case: 43 becomes "2B".
    // There are no leading zeros.
    for (char& c : s)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// One pass that records index ranges and copies no tags; the names are views of the tags' text.
// For the codes 5, 102 "{A", 330, 102 "}", 330, 100, 8, 1001, 1000 the handle is 0, the owner 4,
// the group's tags [2,3), the unnamed part [0,5), the named subclass [6,7) and the extended data
// [7,9). After a false, `parts` may be partly filled.
bool splitRecord(const Record& record, RecordParts& parts, std::string* problem)
{
    parts = RecordParts{};
    const auto& tags = record.tags;
    const std::size_t n = tags.size();
    // An empty range at the end, so that the last subclass closes at n when there is no 1001 tag.
    parts.xdata = {n, n};
    bool open = false;
    RecordParts::AppGroup group;
    RecordParts::Subclass current;
    bool named = false;
    current.tags.begin = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Tag& t = tags[i];
        if (t.code == 1001 && !open) {
            parts.xdata = {i, n};
            break;
        }
        if (t.code == 102) {
            if (!t.text.empty() && t.text.front() == '{') {
                if (open) {
                    if (problem)
                        *problem = "nested {" + std::string(t.text.substr(1)) + " group";
                    return false;
                }
                open = true;
                group = {};
                group.name = t.text.substr(1);
                group.whole.begin = i;
                group.tags.begin = i + 1;
                continue;
            }
            // A 102 tag with other text falls through and is treated like an ordinary tag.
            if (trimmed(t.text) == "}") {
                if (!open) {
                    if (problem)
                        *problem = "'}' without an open {group";
                    return false;
                }
                open = false;
                group.tags.end = i;
                group.whole.end = i + 1;
                parts.appGroups.push_back(group);
                continue;
            }
        }
        // Tags inside a group are skipped here, so a 330 among them is not taken for the owner,
        // nor a 100 for a subclass marker. They still lie within the surrounding subclass range.
        if (open)
            continue;
        if (t.code == 100) {
            current.tags.end = i;
            // A named subclass is kept even without tags; the unnamed start is dropped when the
            // record opens with a marker.
            if (named || !current.tags.empty())
                parts.subclasses.push_back(current);
            current = {};
            current.name = t.text;
            current.tags.begin = i + 1;
            named = true;
            continue;
        }
        // Handle and owner count only before the first marker, and the first of each wins, as 5
        // and 330 can mean something else within a subclass.
        if (!named) {
            if ((t.code == 5 || t.code == 105) && parts.handle < 0)
                parts.handle = static_cast<int>(i);
            else if (t.code == 330 && parts.owner < 0)
                parts.owner = static_cast<int>(i);
        }
    }
    if (open) {
        if (problem)
            *problem = std::string("{").append(group.name).append(" group without '}'");
        return false;
    }
    current.tags.end = parts.xdata.begin;
    if (named || !current.tags.empty())
        parts.subclasses.push_back(current);
    return true;
}

} // namespace arx::dxf
