// The project list of a batch.
#include "projects.h"

#include <fstream>
#include <sstream>

#include "base/tr.h"
#include "base/utf8.h"

namespace arx::batch {

// Reads a CSV list that gives drawings their code and name, and looks up the row for one drawing.
// ProjectList::load takes in the bytes, checks that they are UTF-8, has parseCsv split them and
// checks the header before it fills m_rows and m_folder. find compares a drawing with those rows,
// using listedPath to bring the listed names into a comparable form, so load has to come first.
// Failures come back as false or null with a message in why.
bool parseCsv(const std::string& text, std::vector<std::vector<std::string>>& records, std::string& why)
{
    records.clear();
    std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::size_t n = text.size();
    std::vector<std::string> record;
    std::string field;
    bool any = false; // the record has begun
    int line = 1;
    auto endRecord = [&] {
        record.push_back(std::move(field));
        field.clear();
        // A blank line is no record.
        if (!(record.size() == 1 && record[0].empty()))
            records.push_back(std::move(record));
        record.clear();
        any = false;
    };
    while (i < n) {
        const char c = text[i];
        // A quote opens a quoted field only as the field's first character. Later in an unquoted
        // field it is kept as plain text, so 5"x stays 5"x.
        if (c == '"' && field.empty() && !any) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == '"') {
                    // A doubled quote inside quotes stands for one: "a""b" gives a"b.
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (text[i] == '\n')
                    ++line;
                field += text[i++];
            }
            if (!closed) {
                why = arx::trUtf8(L"line %1: a quoted field is not closed", {std::to_wstring(line)});
                return false;
            }
            any = true;
            if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                why = arx::trUtf8(L"line %1: text after a closing quote", {std::to_wstring(line)});
                return false;
            }
            continue;
        }
        if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
            any = false;
            ++i;
        } else if (c == '\r' || c == '\n') {
            // CR LF is taken as one line end, so it neither adds a blank record nor counts the
            // line twice.
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            endRecord();
            ++line;
        } else {
            field += c;
            any = true;
            ++i;
        }
    }
    // The last record may lack a line end. Text ending in "a,b," still gets its empty third field
    // here.
    if (any || !record.empty() || !field.empty())
        endRecord();
    return true;
}

namespace {

// A drawing's name in the list, with either slash as the separator.
std::filesystem::path listedPath(const std::string& text)
{
    std::string t = text;
    for (char& c : t)
        if (c == '\\')
            c = '/';
    return std::filesystem::path(t).lexically_normal();
}

} // namespace

bool ProjectList::load(const std::filesystem::path& file, std::string& why)
{
    // Binary mode keeps the bytes as stored, so the byte number reported below matches the file.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = arx::trUtf8(L"cannot read %1", {arx::fromUtf8(file.string())});
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    if (const std::size_t bad = firstInvalidUtf8(bytes); bad != std::string::npos) {
        why = arx::trUtf8(L"%1 is not UTF-8 (byte %2)", {arx::fromUtf8(file.string()), std::to_wstring(bad + 1)});
        return false;
    }
    std::vector<std::vector<std::string>> records;
    if (!parseCsv(bytes, records, why)) {
        why = file.string() + ": " + why;
        return false;
    }
    // An empty file fails here too. The three names must match exactly, in this order and in lower
    // case.
    if (records.empty() || records[0] != std::vector<std::string>{"drawing", "code", "name"}) {
        why = arx::trUtf8(L"%1: the first row must be drawing,code,name", {arx::fromUtf8(file.string())});
        return false;
    }
    // Messages count the header as record 1. parseCsv drops blank lines, so a record number can be
    // lower than the line number.
    for (std::size_t r = 1; r < records.size(); ++r) {
        if (records[r].size() != 3) {
            why =
                arx::trUtf8(L"%1: record %2 has %3 fields, not 3",
                            {arx::fromUtf8(file.string()), std::to_wstring(r + 1), std::to_wstring(records[r].size())});
            return false;
        }
        m_rows.push_back({records[r][0], records[r][1], records[r][2]});
    }
    std::error_code ec;
    m_folder = std::filesystem::absolute(file, ec).parent_path().lexically_normal();
    return true;
}

const ProjectRow* ProjectList::find(const std::filesystem::path& drawing, std::string& why) const
{
    // For a list in /jobs, the drawing /jobs/a/x.dwg becomes a/x.dwg, which a row written as
    // a\x.dwg matches.
    const std::filesystem::path relative = drawing.lexically_normal().lexically_relative(m_folder);
    for (const ProjectRow& row : m_rows)
        if (listedPath(row.drawing) == relative)
            return &row;
    const ProjectRow* found = nullptr;
    for (const ProjectRow& row : m_rows) {
        if (listedPath(row.drawing).filename() != drawing.filename())
            continue;
        // A second row with the same file name makes the choice ambiguous, so neither is taken.
        if (found != nullptr) {
            why = "the project list has more than one row for " + drawing.filename().string();
            return nullptr;
        }
        found = &row;
    }
    if (found == nullptr)
        why = "the project list has no row for it";
    // The pointer leads into m_rows and holds only while the rows stay unchanged.
    return found;
}

} // namespace arx::batch
