// Letter case and blanks: ASCII letters fold, every other character is its
// own fold, and the process's locale changes nothing.
#include "base/textfold.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct FoldCase {
    const wchar_t* text;
    const wchar_t* folded;
    const wchar_t* upper;
};

constexpr FoldCase kFolds[] = {
    {L"", L"", L""},
    {L"Layer_0", L"layer_0", L"LAYER_0"},
    {L"*Model_Space", L"*model_space", L"*MODEL_SPACE"},
    {L"ÄÖÜ äöü ß", L"ÄÖÜ äöü ß", L"ÄÖÜ äöü ß"}, // accented Latin is its own fold
    {L"道路红线 Road", L"道路红线 road", L"道路红线 ROAD"},
    {L"ＡＢＣ", L"ＡＢＣ", L"ＡＢＣ"}, // full-width letters too
    {L"@[\\]^_`{|}~", L"@[\\]^_`{|}~", L"@[\\]^_`{|}~"},
};

void expectFolds()
{
    for (const FoldCase& k : kFolds) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(k.text)));
        EXPECT_EQ(arx::foldCase(k.text), k.folded);
        EXPECT_EQ(arx::upperCase(k.text), k.upper);
        EXPECT_TRUE(arx::sameFolded(k.text, k.upper));
        EXPECT_EQ(arx::compareFolded(k.text, k.folded), 0);
    }
    EXPECT_FALSE(arx::sameFolded(L"Ä", L"ä"));
    EXPECT_NE(arx::compareFolded(L"Ä", L"ä"), 0);
}

TEST(TextFold, FoldsTheAsciiLettersOnly) { expectFolds(); }

// The desktop front end runs under the user's locale: folding stays the same.
TEST(TextFold, IgnoresTheLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale";
    expectFolds();
    std::setlocale(LC_ALL, saved.c_str());
}

// Ordered as the folded (lower-case) texts, like the platform's _wcsicmp:
// "_" sorts before the letters, a prefix before the longer text.
TEST(TextFold, ComparesTheFoldedTexts)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        std::size_t count;
        int sign;
    };
    for (const Case& k :
         {Case{L"abc", L"ABC", std::wstring_view::npos, 0}, Case{L"A_", L"Aa", std::wstring_view::npos, -1},
          Case{L"ab", L"ABC", std::wstring_view::npos, -1}, Case{L"b", L"A", std::wstring_view::npos, 1},
          Case{L"abX", L"ABy", 2, 0}, Case{L"ab", L"AB", 5, 0}, Case{L"x", L"y", 0, 0}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(k.a) + L" / " + k.b));
        const int r = arx::compareFolded(k.a, k.b, k.count);
        EXPECT_EQ((r > 0) - (r < 0), k.sign);
    }
    EXPECT_FALSE(arx::sameFolded(L"ab", L"abc"));
}

TEST(TextFold, TrimsBlanksAtBothEnds)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* trimmed;
    };
    for (const Case& k :
         {Case{L"", L""}, Case{L" \t\r", L""}, Case{L"key = value", L"key = value"}, Case{L"\t key \r", L"key"},
          Case{L"\u3000名\u3000", L"\u3000名\u3000"}, Case{L"a\nb\n", L"a\nb\n"}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(k.text)));
        EXPECT_EQ(arx::trimBlanks(k.text), k.trimmed);
    }
}

} // namespace
