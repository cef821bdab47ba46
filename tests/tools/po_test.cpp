// arxpo's reader of PO files and the table it writes for the host's catalog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "po.h"

namespace {

// Drops each entry's line number, so a case compares only source and translation, in the order the
// catalog holds them.
std::vector<std::pair<std::string, std::string>> pairs(const po::Catalog& catalog)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const po::Entry& e : catalog.entries)
        out.emplace_back(e.source, e.translation);
    return out;
}

TEST(PoFile, ReadsTheEntriesATranslatorsToolWrites)
{
    // The untranslated case also ends without a newline, so the last msgstr must be taken at the
    // end of the text. The empty input is a success with no entries, not a fault.
    const struct {
        const char* what;
        const char* text;
        std::vector<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {"one entry", "msgid \"File\"\nmsgstr \"文件\"\n", {{"File", "文件"}}},
        {"the header is skipped",
         "msgid \"\"\nmsgstr \"\"\n\"Language: zh_CN\\n\"\n\nmsgid \"a\"\nmsgstr \"甲\"\n",
         {{"a", "甲"}}},
        {"continuation lines join",
         "msgid \"\"\n\"long \"\n\"text\"\nmsgstr \"长\"\n\"文\"\n",
         {{"long text", "长文"}}},
        {"escapes",
         "msgid \"say \\\"%1\\\"\\n\\ttab \\\\\"\nmsgstr \"说“%1”\\n\"\n",
         {{"say \"%1\"\n\ttab \\", "说“%1”\n"}}},
        {"comments and flags",
         "# translator\n#: host/app/main.cpp:1\n#, c-format\nmsgid \"a\"\nmsgstr \"甲\"\n",
         {{"a", "甲"}}},
        {"fuzzy entries are skipped",
         "#, fuzzy\nmsgid \"a\"\nmsgstr \"甲\"\n\nmsgid \"b\"\nmsgstr \"乙\"\n",
         {{"b", "乙"}}},
        {"untranslated entries are skipped", "msgid \"a\"\nmsgstr \"\"\nmsgid \"b\"\nmsgstr \"乙\"", {{"b", "乙"}}},
        {"blanks and CRLF lines", "  msgid  \"a\"  \r\n\tmsgstr \"甲\"\r\n", {{"a", "甲"}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        po::Catalog catalog;
        std::string error;
        // Stops at the first case that fails to parse, as the entries would mean nothing then; the
        // reader's own message is printed with it.
        ASSERT_TRUE(po::parse(c.text, catalog, error)) << c.what << ": " << error;
        EXPECT_EQ(pairs(catalog), c.expected) << c.what;
    }
}

TEST(PoFile, RefusesWhatTheHostWouldNotLookUpWithTheLine)
{
    const struct {
        const char* what;
        const char* text;
        const char* error;
    } cases[] = {
        {"a text translated twice", "msgid \"a\"\nmsgstr \"甲\"\n\nmsgid \"a\"\nmsgstr \"乙\"\n",
         "line 4: \"a\" is translated twice"},
        {"a msgid without msgstr", "msgid \"a\"\nmsgid \"b\"\nmsgstr \"乙\"\n", "line 1: the msgid has no msgstr"},
        {"the last msgid without msgstr", "msgid \"a\"\nmsgstr \"甲\"\nmsgid \"b\"\n",
         "line 3: the msgid has no msgstr"},
        {"a msgstr alone", "msgstr \"甲\"\n", "line 1: a msgstr must follow its msgid"},
        {"plural forms", "msgid \"a\"\nmsgid_plural \"as\"\n",
         "line 2: the host's catalogs take msgid and msgstr only, not \"msgid_plural\""},
        {"a context", "msgctxt \"menu\"\nmsgid \"a\"\nmsgstr \"甲\"\n",
         "line 1: the host's catalogs take msgid and msgstr only, not \"msgctxt\""},
        {"an unknown escape", "msgid \"a\\q\"\nmsgstr \"甲\"\n", "line 1: unknown escape \\q"},
        {"an unquoted string", "msgid a\nmsgstr \"甲\"\n", "line 1: a string must be in double quotes"},
        {"an unescaped quote", "msgid \"a\"b\"\nmsgstr \"甲\"\n",
         "line 1: a double quote inside a string must be escaped"},
        {"a stray continuation", "\"a\"\n", "line 1: a continuation line belongs to no msgid or msgstr"},
    };
    for (const auto& c : cases) {
        po::Catalog catalog;
        std::string error;
        // Not an ASSERT, so the message is still compared and the remaining cases still run.
        EXPECT_FALSE(po::parse(c.text, catalog, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(PoFile, TheTableIsSortedByCodePointWithItsTextsEscaped)
{
    po::Catalog catalog;
    // Given out of order on purpose. By code point 'E' (0x45) comes before 'H' (0x48), then 's'
    // (0x73), and the Chinese source last.
    catalog.entries = {{"帮助", "b", 1}, {"Help", "帮助", 2}, {"say \"x\"\n\\", "说\x01", 3}, {"Edit", "编辑", 4}};
    const std::string table = po::generate(catalog, "arx::test_catalog");
    const std::size_t edit = table.find("{L\"Edit\", L\"编辑\"}");
    const std::size_t help = table.find("{L\"Help\", L\"帮助\"}");
    // The control character is expected as three octal digits. Such an escape ends after its third
    // digit, whereas a hexadecimal one would swallow following characters that happen to be hex
    // digits.
    const std::size_t say = table.find("{L\"say \\\"x\\\"\\n\\\\\", L\"说\\001\"}");
    const std::size_t chinese = table.find("{L\"帮助\", L\"b\"}");
    // npos is the largest size_t, so a missing last row would pass the order checks below; each
    // row must be found first.
    ASSERT_NE(edit, std::string::npos) << table;
    ASSERT_NE(help, std::string::npos) << table;
    ASSERT_NE(say, std::string::npos) << table;
    ASSERT_NE(chinese, std::string::npos) << table;
    EXPECT_LT(edit, help);
    EXPECT_LT(help, say);
    EXPECT_LT(say, chinese);
    EXPECT_NE(table.find("namespace arx::test_catalog {"), std::string::npos);
    // The written size must equal the number of entries, four here.
    EXPECT_NE(table.find("const std::size_t kTableSize = 4;"), std::string::npos);
}

} // namespace
