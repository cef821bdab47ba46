// Reading PO files and writing the C++ table of their translations.
#include "po.h"

#include <algorithm>
#include <set>

namespace po {

namespace {

// Strips '\r' too, so files with CRLF line ends parse the same. A string of blanks only gives an
// empty one, which parse skips as a blank line.
std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The text of one quoted string `"..."`, its escapes undone.
bool unquote(const std::string& quoted, std::string& out, std::string& why)
{
    // The length is checked first because a lone quote is both the front and the back of its
    // string.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
        why = "a string must be in double quotes";
        return false;
    }
    // Walks the characters between the outer quotes and appends to `out`, which may hold part of
    // the text when an error is returned.
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        if (c == '"') {
            why = "a double quote inside a string must be escaped";
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps to the escaped character. If that is the closing quote, nothing was escaped: in
        // the four characters "a\" the backslash is at 2, i becomes 3, and 3 + 1 reaches the size.
        if (++i + 1 >= quoted.size()) {
            why = "the string ends in a lone backslash";
            return false;
        }
        switch (quoted[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        default: why = std::string("unknown escape \\") + quoted[i]; return false;
        }
    }
    return true;
}

// A wide literal holding `text` (UTF-8): printable ASCII as is, other
// control characters as octal escapes, the rest as UTF-8 (the compiler's
// source character set).
std::string literal(const std::string& text)
{
    std::string out = "L\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and end up among the
    // control characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            // Always three octal digits, the most such an escape can take, so a digit following in
            // the text is not drawn into it: byte 0x1b becomes \033.
            const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                   static_cast<char>('0' + (c & 7)), 0};
            out += digits;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

// Reads line by line and adds an entry only when the next msgid or the end of the text closes it,
// since continuation lines may still extend it. On failure `error` names the line, and `catalog`
// keeps the entries closed before it.
bool parse(const std::string& text, Catalog& catalog, std::string& error)
{
    enum class Field { kNone, kId, kStr };
    Field field = Field::kNone;
    Entry entry;
    bool fuzzy = false;     // the flags before the entry being read
    bool nextFuzzy = false; // the flags read since
    bool have = false;      // an entry with a msgid is being read
    bool haveStr = false;
    // Holds the sources of accepted entries only, so a fuzzy or untranslated repeat does not count
    // as a duplicate.
    std::set<std::string> seen;
    std::string why;
    int lineNo = 0;
    int whyLine = 0; // the line `why` is about

    // Closes the entry being read, if there is one. Its errors point to the entry's msgid, because
    // the line being read by then belongs to something later.
    const auto finish = [&]() -> bool {
        if (!have)
            return true;
        if (!haveStr) {
            why = "the msgid has no msgstr";
            whyLine = entry.line;
            return false;
        }
        // Leaves out the header, whose msgid is empty, as well as untranslated and fuzzy entries.
        if (!entry.source.empty() && !entry.translation.empty() && !fuzzy) {
            if (!seen.insert(entry.source).second) {
                why = "\"" + entry.source + "\" is translated twice";
                whyLine = entry.line;
                return false;
            }
            catalog.entries.push_back(entry);
        }
        entry = Entry{};
        have = haveStr = false;
        field = Field::kNone;
        return true;
    };

    std::size_t pos = 0;
    // With <=, a text ending in a newline gets one more pass over an empty line, which is skipped;
    // pos then passes the size and the loop ends.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty())
            continue;
        if (line[0] == '#') {
            // The flag stands before the msgid it applies to, while the previous entry is still
            // open. It therefore waits in nextFuzzy and does not affect that entry.
            if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos)
                nextFuzzy = true;
            continue;
        }
        if (line[0] == '"') {
            std::string part;
            if (field == Field::kNone) {
                why = "a continuation line belongs to no msgid or msgstr";
            } else if (unquote(line, part, why)) {
                (field == Field::kId ? entry.source : entry.translation) += part;
                continue;
            }
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        // Without a blank the whole line is the keyword and `rest` is empty, so a bare msgid fails
        // in unquote for lack of quotes.
        const std::string keyword = line.substr(0, line.find_first_of(" \t"));
        const std::string rest = trim(line.substr(keyword.size()));
        if (keyword == "msgid") {
            // Must come before the state below changes, because finish still needs the previous
            // entry's own fuzzy flag.
            if (!finish()) {
                error = "line " + std::to_string(whyLine) + ": " + why;
                return false;
            }
            have = true;
            fuzzy = nextFuzzy;
            nextFuzzy = false;
            entry.line = lineNo;
            field = Field::kId;
            if (!unquote(rest, entry.source, why)) {
                error = "line " + std::to_string(lineNo) + ": " + why;
                return false;
            }
        } else if (keyword == "msgstr") {
            // Refuses a msgstr before any msgid as well as a second one for the same msgid.
            if (!have || haveStr) {
                error = "line " + std::to_string(lineNo) + ": a msgstr must follow its msgid";
                return false;
            }
            haveStr = true;
            field = Field::kStr;
            if (!unquote(rest, entry.translation, why)) {
                error = "line " + std::to_string(lineNo) + ": " + why;
                return false;
            }
        } else {
            // Contexts and plural forms, such as msgctxt or msgstr[0], end up here and stop the
            // parse instead of being dropped silently.
            error = "line " + std::to_string(lineNo) + ": the host's catalogs take msgid and msgstr only, not \""
                    + keyword + "\"";
            return false;
        }
    }
    // No msgid follows the last entry, so it is closed here.
    if (!finish()) {
        error = "line " + std::to_string(whyLine) + ": " + why;
        return false;
    }
    return true;
}

std::string generate(const Catalog& catalog, const std::string& space)
{
    // Sorts pointers into `catalog`, which stays unchanged and must outlive them.
    std::vector<const Entry*> sorted;
    for (const Entry& e : catalog.entries)
        sorted.push_back(&e);
    // UTF-8 byte order is code point order, which is how std::wcscmp orders
    // UTF-32 wide strings.
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->source < b->source; });
    // The extern declarations are needed because a const at namespace scope is otherwise local to
    // its source file. `space` is inserted as it stands, so it must be a valid namespace name.
    std::string out = "// Generated from a PO file by arxpo; edit the PO file, not this.\n"
                      "#include \"base/tr.h\"\n\n"
                      "namespace "
                      + space
                      + " {\n\nextern const arx::Translation kTable[];\nextern const std::size_t kTableSize;\n\n";
    out += "const arx::Translation kTable[] = {\n";
    for (const Entry* e : sorted)
        out += "    {" + literal(e->source) + ", " + literal(e->translation) + "},\n";
    // An array cannot have zero elements, so an empty catalog gets a filler row. kTableSize
    // remains 0, so readers must go by it and not by the array's length.
    if (sorted.empty())
        out += "    {nullptr, nullptr},\n";
    out +=
        "};\nconst std::size_t kTableSize = " + std::to_string(sorted.size()) + ";\n\n} // namespace " + space + "\n";
    return out;
}

} // namespace po
