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
    return (binary ? "byte offset " : "line ") + std::to_string(where) + ": " + message;
}

StructureReader::StructureReader(TagReader& tags) : m_tags(tags) {}

void StructureReader::warn(std::string message, std::uint64_t where)
{
    // A damaged file can repeat one problem many times; the first ones tell it.
    if (m_warnings.size() < 200)
        m_warnings.push_back({std::move(message), where, m_tags.binary()});
}

StructureReader::Event StructureReader::fail(std::string message, std::uint64_t where)
{
    m_tags.fail(std::move(message), where);
    m_done = true;
    return Event::Error;
}

bool StructureReader::readRecord(const Tag& head, Record& into)
{
    into.type = head.text;
    into.where = head.where;
    into.tags.clear();
    for (auto& c : into.children)
        m_spare.push_back(std::move(c));
    into.children.clear();
    // Each tag is read into its place in the record.
    for (;;) {
        Tag& t = into.tags.emplace_back();
        if (!m_tags.next(t)) {
            into.tags.pop_back();
            return !m_tags.error();
        }
        if (t.code == 0) {
            m_tags.unread(t);
            into.tags.pop_back();
            return true;
        }
    }
}

StructureReader::Event StructureReader::next()
{
    if (m_done)
        return m_tags.error() ? Event::Error : Event::End;
    m_tags.resetScratch();
    Tag t;
    for (;;) {
        if (!m_tags.next(t)) {
            if (m_tags.error())
                return fail("", 0);
            if (m_inSection)
                return fail("unexpected end of file in section " + m_section + " (begun at line "
                                + std::to_string(m_sectionWhere) + ")",
                            m_tags.binary() ? m_tags.offset() : m_tags.line());
            if (!m_sawSection)
                return fail("no SECTION found: this is not a DXF file", 1);
            warn("the file ends without 0/EOF", m_tags.binary() ? m_tags.offset() : m_tags.line());
            m_done = true;
            return Event::End;
        }
        if (!m_inSection) {
            if (t.code == 0 && t.text == "EOF") {
                m_done = true;
                return Event::End;
            }
            if (t.code == 0 && t.text == "SECTION") {
                Tag name;
                if (!m_tags.next(name) || name.code != 2) {
                    if (m_tags.error())
                        return fail("", 0);
                    return fail("SECTION without its name (group code 2)", t.where);
                }
                m_section.assign(trimmed(name.text));
                m_inSection = true;
                m_sawSection = true;
                m_sectionWhere = t.where;
                m_table.clear();
                return Event::SectionBegin;
            }
            return fail("0/SECTION expected, found group code " + std::to_string(t.code) + " '" + shortText(t.text)
                            + "'",
                        t.where);
        }

        if (m_section == "HEADER" && t.code == 9) {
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
                return fail("", 0);
            if (!m_record.tags.empty()) {
                if (m_record.type == "$ACADVER") {
                    m_tags.setVersion(m_record.tags.front().text);
                    m_tags.rereadPushed();
                } else if (m_record.type == "$DWGCODEPAGE") {
                    if (!m_tags.setCodePage(m_record.tags.front().text))
                        warn("unknown code page '" + shortText(m_record.tags.front().text) + "'; texts read as "
                                 + m_tags.codec().name(),
                             m_record.where);
                    m_tags.rereadPushed();
                }
            }
            return Event::HeaderVariable;
        }

        if (t.code != 0) {
            // Sections such as THUMBNAILIMAGE begin with their data, not a record.
            Tag head = t;
            head.code = 0;
            head.text = {};
            m_record.type = {};
            m_record.where = t.where;
            m_record.tags.clear();
            m_record.tags.push_back(t);
            Record rest;
            if (!readRecord(head, rest))
                return fail("", 0);
            m_record.tags.insert(m_record.tags.end(), rest.tags.begin(), rest.tags.end());
            return Event::Record;
        }

        if (t.text == "ENDSEC") {
            if (m_inTable) {
                warn("table " + m_table + " has no ENDTAB", t.where);
                m_tags.unread(t);
                m_inTable = false;
                return Event::TableEnd;
            }
            if (m_section == "HEADER") {
                // dxflib (LibreCAD's writer) ends the header after $HANDSEED and
                // goes on with the other variables before the next SECTION. They
                // are still the header's.
                Tag peek;
                if (m_tags.next(peek)) {
                    m_tags.unread(peek);
                    if (peek.code == 9) {
                        warn("header variables follow the header's ENDSEC; read as part of the header", t.where);
                        continue;
                    }
                } else if (m_tags.error()) {
                    return fail("", 0);
                }
            }
            m_inSection = false;
            return Event::SectionEnd;
        }
        if (t.text == "EOF" || t.text == "SECTION") {
            m_tags.unread(t);
            if (m_inTable) {
                warn("table " + m_table + " has no ENDTAB", t.where);
                m_inTable = false;
                return Event::TableEnd;
            }
            warn("section " + m_section + " (begun at " + (m_tags.binary() ? "byte offset " : "line ")
                     + std::to_string(m_sectionWhere) + ") has no ENDSEC; it ends here",
                 t.where);
            m_inSection = false;
            return Event::SectionEnd;
        }

        if (m_section == "TABLES") {
            if (t.text == "TABLE") {
                if (m_inTable) {
                    warn("table " + m_table + " has no ENDTAB", t.where);
                    m_tags.unread(t);
                    m_inTable = false;
                    return Event::TableEnd;
                }
                if (!readRecord(t, m_record))
                    return fail("", 0);
                m_table.clear();
                for (const Tag& h : m_record.tags)
                    if (h.code == 2) {
                        m_table.assign(trimmed(h.text));
                        break;
                    }
                if (m_table.empty())
                    return fail("TABLE without its name (group code 2)", t.where);
                m_inTable = true;
                return Event::TableBegin;
            }
            if (t.text == "ENDTAB") {
                if (!readRecord(t, m_record))
                    return fail("", 0);
                if (!m_inTable) {
                    warn("ENDTAB without TABLE", t.where);
                    continue;
                }
                m_inTable = false;
                return Event::TableEnd;
            }
            if (!m_inTable)
                return fail("record " + shortText(t.text) + " outside a TABLE", t.where);
        } else if (m_section == "HEADER") {
            return fail("header variable (group code 9) expected, found 0/" + shortText(t.text), t.where);
        }

        if (!readRecord(t, m_record))
            return fail("", 0);
        bool followers = m_record.type == "POLYLINE";
        if (m_record.type == "INSERT")
            for (const Tag& a : m_record.tags)
                if (a.code == 66 && a.integer == 1)
                    followers = true;
        if (followers) {
            Tag c;
            for (;;) {
                if (!m_tags.next(c)) {
                    if (m_tags.error())
                        return fail("", 0);
                    break; // end of input: the next call reports it
                }
                if (c.text != "VERTEX" && c.text != "ATTRIB" && c.text != "SEQEND") {
                    m_tags.unread(c);
                    warn(std::string(m_record.type) + " without SEQEND", m_record.where);
                    break;
                }
                Record child;
                if (!m_spare.empty()) {
                    child = std::move(m_spare.back());
                    m_spare.pop_back();
                }
                if (!readRecord(c, child))
                    return fail("", 0);
                const bool end = child.type == "SEQEND";
                m_record.children.push_back(std::move(child));
                if (end)
                    break;
            }
        }
        return Event::Record;
    }
}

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
    for (char& c : s)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool splitRecord(const Record& record, RecordParts& parts, std::string* problem)
{
    parts = RecordParts{};
    const auto& tags = record.tags;
    const std::size_t n = tags.size();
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
        if (open)
            continue;
        if (t.code == 100) {
            current.tags.end = i;
            if (named || !current.tags.empty())
                parts.subclasses.push_back(current);
            current = {};
            current.name = t.text;
            current.tags.begin = i + 1;
            named = true;
            continue;
        }
        if (!named) {
            if ((t.code == 5 || t.code == 105) && parts.handle < 0)
                parts.handle = static_cast<int>(i);
            else if (t.code == 330 && parts.owner < 0)
                parts.owner = static_cast<int>(i);
        }
    }
    if (open) {
        if (problem)
            *problem = "{" + std::string(group.name) + " group without '}'";
        return false;
    }
    current.tags.end = parts.xdata.begin;
    if (named || !current.tags.empty())
        parts.subclasses.push_back(current);
    return true;
}

} // namespace arx::dxf
