// Reading a PO file of translations: the entries a translator's tools write.
//
// Reads what the host's catalogs use: comments, `msgid` and `msgstr` with
// their continuation lines, and the C escapes \n \t \" \\. An entry marked
// fuzzy, one with an empty translation and the header (the empty msgid) are
// skipped, as gettext skips them. Plural forms and contexts are refused, so a
// catalog never holds an entry the host would not look up.
#pragma once

#include <string>
#include <vector>

namespace po {

struct Entry {
    std::string source;      // msgid, UTF-8
    std::string translation; // msgstr, UTF-8
    int line = 0;            // the line of its msgid
};

struct Catalog {
    std::vector<Entry> entries; // in the file's order
};

// The catalog in `text`; false with `error` ("line N: ...") when the text is
// not a PO file of this shape or names one source twice.
bool parse(const std::string& text, Catalog& catalog, std::string& error);

// The C++ source of the table the host looks translations up in: an array
// `kTable` of arx::Translation (base/tr.h), {source, translation} wide
// literals sorted by source (code point order, as std::wcscmp compares them
// on Linux), and its size `kTableSize`, in namespace `space`.
std::string generate(const Catalog& catalog, const std::string& space);

} // namespace po
