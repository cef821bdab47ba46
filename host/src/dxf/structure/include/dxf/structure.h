// DXF structure layer: sections, header variables, tables, records (one
// entity, table entry or object each), the VERTEX/ATTRIB runs that belong to
// a POLYLINE or INSERT, and the parts of a record (handle, owner, {APP
// groups, subclasses, extended data).
//
// It pulls tags from a TagReader and checks the nesting; it knows no entity
// beyond which records own followers, and nothing of the database.
#pragma once

#include "dxf/tags.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arx::dxf {

// One record: the 0 tag's value and the tags up to the next 0 tag.
// A POLYLINE, or an INSERT with attributes (66 = 1), carries its VERTEX or
// ATTRIB records and the closing SEQEND as children.
struct Record {
    std::string_view type;
    std::uint64_t where = 0;
    std::vector<Tag> tags;
    std::vector<Record> children;
};

// A repair made while reading: its code, the code's message, where in the
// file (0: the file as a whole) and the handle it concerns (0: none).
struct DxfWarning {
    DxfWarningCode code = DxfWarningCode::NoEof;
    std::string message;
    std::uint64_t where = 0;
    bool binary = false;
    std::uint64_t handle = 0;
    // "line 12: message" or "byte offset 345: message"; the message alone
    // for the file as a whole.
    std::string text() const;
};

class StructureReader {
public:
    enum class Event {
        HeaderVariable, // record(): type is the name ("$ACADVER"), tags its values
        SectionBegin,   // section() names it
        SectionEnd,
        TableBegin, // table() names it; record() is the TABLE head (type "TABLE")
        TableEnd,
        Record, // a record of the current section (and table)
        End,    // 0 EOF, or the end of input after a complete section
        Error,  // see error()
    };

    explicit StructureReader(TagReader& tags);

    [[nodiscard]] Event next();
    const std::string& section() const { return m_section; }
    const std::string& table() const { return m_table; }
    const Record& record() const { return m_record; }
    const std::optional<DxfError>& error() const { return m_tags.error(); }
    const std::vector<DxfWarning>& warnings() const { return m_warnings; }
    TagReader& tags() { return m_tags; }

private:
    [[nodiscard]] bool readRecord(const Tag& head, Record& into);
    // The steps of next(), each answering its event; none: read on.
    Event atEndOfInput();
    Event outsideSection(const Tag& t);
    Event headerVariable(const Tag& t);
    Event dataRecord(const Tag& t);
    std::optional<Event> sectionEnd(const Tag& t);
    Event sectionCutShort(const Tag& t);
    std::optional<Event> tableBoundary(const Tag& t);
    Event record(const Tag& t);
    [[nodiscard]] bool readFollowers();
    Event tableEnds(const Tag& t); // a table without ENDTAB, ended before `t`
    void warn(DxfWarningCode code, std::uint64_t where, MessageArgs args = {});
    Event fail(DxfErrorCode code, std::uint64_t where, MessageArgs args = {});
    Event failed(); // the tag reader's error

    TagReader& m_tags;
    Record m_record;
    std::vector<Record> m_spare; // children kept for reuse
    std::string m_section;
    std::string m_table;
    std::uint64_t m_sectionWhere = 0;
    bool m_inSection = false;
    bool m_inTable = false;
    bool m_sawSection = false;
    bool m_done = false;
    std::vector<DxfWarning> m_warnings;
};

// The parts of a record's tags, as index ranges into Record::tags.
struct RecordParts {
    struct Range {
        std::size_t begin = 0, end = 0;
        bool empty() const { return begin == end; }
    };
    struct AppGroup {
        std::string_view name; // "ACAD_REACTORS", without the brace
        Range tags;            // the tags between "{NAME" and "}"
        Range whole;           // including the two 102 tags
    };
    struct Subclass {
        std::string_view name; // the 100 marker's value; empty before the first marker
        Range tags;            // the tags after the marker
    };
    int handle = -1; // index of 5 (105 in DIMSTYLE)
    int owner = -1;  // index of the 330 owner before the first subclass
    std::vector<AppGroup> appGroups;
    std::vector<Subclass> subclasses; // in order; the first one may be unnamed
    Range xdata;                      // from the first 1001 to the end
};

// Splits a record into its parts. Answers false (and a message) for an
// unclosed or nested {APP group.
[[nodiscard]] bool splitRecord(const Record& record, RecordParts& parts, std::string* problem = nullptr);

// A handle's text as a number; false if it is not 1 to 16 hex digits.
[[nodiscard]] bool parseHandle(std::string_view text, std::uint64_t& out) noexcept;
std::string formatHandle(std::uint64_t handle);

} // namespace arx::dxf
