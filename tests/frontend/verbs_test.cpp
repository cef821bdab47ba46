// The headless script language's table of verbs: docs/headless.md lists it
// row for row, and every row of it can be reached by a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "arx/wstr.h"
#include "base/utf8.h"
#include "headless/verbs.h"

using arx::headless::Verb;

namespace {

// The rows of the table in the section "The lines" of docs/headless.md.
std::vector<std::string> documentedRows()
{
    std::ifstream in(ARX_SOURCE_DIR "/docs/headless.md");
    std::vector<std::string> rows;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#", 0) == 0)
            inSection = line == "### The lines";
        else if (inSection && line.rfind("| `", 0) == 0)
            rows.push_back(line);
    }
    return rows;
}

// A row of the table as the document writes it: a bar inside a cell is
// written "\|".
std::string documentRow(const Verb& verb)
{
    std::string usage;
    for (char c : arx::toUtf8(verb.usage()))
        usage += c == '|' ? std::string("\\|") : std::string(1, c);
    return "| `" + usage + "` | " + arx::toUtf8(verb.whereName()) + " | " + arx::toUtf8(verb.help) + " |";
}

TEST(HeadlessVerbs, TheDocumentListsTheVerbsAsTheTableDoes)
{
    std::vector<std::string> table;
    for (const Verb& verb : arx::headless::verbs())
        table.push_back(documentRow(verb));
    const std::vector<std::string> documented = documentedRows();
    ASSERT_FALSE(documented.empty()) << "docs/headless.md has no table under \"### The lines\"";
    EXPECT_EQ(documented, table);
}

TEST(HeadlessVerbs, EveryRowCanBeReached)
{
    // A line's verb is looked up in lower case, and the first row for a name,
    // its keyword (a lower-case first word, as "menu" in "show menu") and a
    // place wins: a name with capitals or a second such row never runs.
    std::set<std::tuple<std::wstring, std::wstring, std::string>> seen;
    for (const Verb& verb : arx::headless::verbs()) {
        const std::string name = arx::toUtf8(verb.name);
        const std::wstring words = verb.words;
        std::wstring keyword = words.substr(0, words.find(L' '));
        if (std::any_of(keyword.begin(), keyword.end(), [](wchar_t c) { return c < L'a' || c > L'z'; }))
            keyword.clear();
        EXPECT_TRUE(seen.insert({verb.name, keyword, verb.where}).second)
            << name << " twice for " << arx::toUtf8(verb.whereName());
        for (const wchar_t* c = verb.name; *c != L'\0'; ++c)
            EXPECT_FALSE(std::iswupper(static_cast<wint_t>(*c))) << name;
        EXPECT_NE(*verb.help, L'\0') << name << " has no help";
        EXPECT_NE(verb.handler, nullptr) << name;
    }
}

} // namespace
