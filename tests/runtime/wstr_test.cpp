// The wide printf family with the platform's "%s", and the UTF-8 conversions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "arx/wstr.h"
#include "base/debuglog.h"
#include "base/utf8.h"
#include "base/wformat.h"

namespace {

// The rows are formatted while the array is being built, so the loop below only compares finished
// strings. A failed EXPECT_EQ does not stop it, and one run reports every row that differs.
TEST(WideFormat, ConversionsAsThePlatformReadsThem)
{
    // In a wide format, %s and %ls take wide text while %S and %hs take narrow text, so this one
    // string serves both narrow conversions.
    const char* narrow = "GBK文本";
    struct Case {
        std::wstring got;
        std::wstring expected;
    } cases[] = {
        {arxFormatW(L"%s_%s.json", L"A1", L"项目"), L"A1_项目.json"},
        {arxFormatW(L"%ls|%S|%hs", L"wide", narrow, narrow), L"wide|GBK文本|GBK文本"},
        {arxFormatW(L"[%5s][%-5s][%.2s]", L"ab", L"ab", L"abcdef"), L"[   ab][ab   ][ab]"},
        {arxFormatW(L"[%6.1f][%g][%e]", 3.14159, 0.5, 1234.5), L"[   3.1][0.5][1.234500e+03]"},
        {arxFormatW(L"%d %i %u %x %X %05d %+d", -7, 42, 3000000000u, 255, 255, 42, 5),
         L"-7 42 3000000000 ff FF 00042 +5"},
        {arxFormatW(L"%c%c %%", L'中', L'x'), L"中x %"},
        {arxFormatW(L"%*d|%-*d|", 4, 7, 3, 8), L"   7|8  |"},
        {arxFormatW(L"%lld %I64d %zu", -5LL, 1LL << 40, std::size_t(9)), L"-5 1099511627776 9"},
        {arxFormatW(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {arxFormatW(L"100%"), L"100%"},
        {arxFormatW(L"%q"), L"%q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(WideFormat, BufferVariantsWhenTheTextDoesNotFit)
{
    wchar_t buf[8];
    // The filler makes untouched units visible: a '#' that survives was not written by the call.
    std::wmemset(buf, L'#', 8);
    // _snwprintf: the first units, no terminator, -1.
    EXPECT_EQ(_snwprintf(buf, 4, L"%s", L"abcdef"), -1);
    // The length is given because no terminator can be relied on. The fifth unit lies just past
    // the count of 4 and must still be '#'.
    EXPECT_EQ(std::wstring(buf, 5), L"abcd#");
    // Exactly fitting text gets no terminator but its length.
    std::wmemset(buf, L'#', 8);
    EXPECT_EQ(_snwprintf(buf, 4, L"%s", L"abcd"), 4);
    EXPECT_EQ(std::wstring(buf, 5), L"abcd#");
    // Here the text is shorter than the count, so a terminator follows it and the buffer can be
    // compared as a string.
    EXPECT_EQ(_snwprintf(buf, 8, L"%d", 12), 2);
    EXPECT_STREQ(buf, L"12");
    // swprintf_s cuts nothing: it empties the buffer.
    EXPECT_EQ(swprintf_s(buf, 8, L"%s", L"12345678"), -1);
    // The buffer held "12" before the failed call, so an empty string shows that the call itself
    // cleared it.
    EXPECT_STREQ(buf, L"");
    // Seven units and the terminator fill the 8 exactly; the eight-unit text above needed 9.
    EXPECT_EQ(swprintf_s(buf, 8, L"%s", L"1234567"), 7);
    // Only counts, in wide units without the terminator: 2 + 1 + 3 = 6.
    EXPECT_EQ(_scwprintf(L"%s-%d", L"项目", 100), 6);
}

TEST(WideStrings, CaseBlindComparison)
{
    EXPECT_EQ(_wcsicmp(L"/Work/VORA2018.arx", L"/work/vora2018.ARX"), 0);
    // Without case folding 'a' (97) would sort after 'A' (65) and the sign would flip, so this
    // checks the order as well as equality.
    EXPECT_LT(_wcsicmp(L"abc", L"ABD"), 0);
    EXPECT_GT(_wcsicmp(L"abcd", L"ABC"), 0);
    EXPECT_EQ(_wcsicmp(L"未命名", L"未命名"), 0);
    // The limit of 4 stops before the fifth units, X and y, which differ.
    EXPECT_EQ(_wcsnicmp(L"voraX", L"VORAy", 4), 0);
}

TEST(Utf8, WholeCharactersOrFailure)
{
    const wchar_t* text = L"a项目"; // 1 + 3 + 3 bytes, and the terminator
    // A size of 0 asks for the room needed, and the length -1 includes the terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 8);
    char out[16];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, 8, nullptr, nullptr), 8);
    EXPECT_STREQ(out, "a项目");
    // One byte short: failure, and no half of the last character written.
    std::memset(out, 'x', sizeof out);
    SetLastError(0);
    // An explicit length of 3 leaves out the terminator, so 7 bytes are needed and 6 are offered.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, 3, out, 6, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(out, 6), "a\xE9\xA1\xB9xx");
    // A lone surrogate is no character.
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, bad, -1, out, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // Without the flag the surrogate is replaced instead of refused: 1 + 3 bytes and the
    // terminator make 5.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, bad, -1, out, 16, nullptr, nullptr), 5);
    EXPECT_EQ(WideCharToMultiByte(936, 0, text, -1, out, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Utf8, BackToWide)
{
    wchar_t out[8];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a项目", -1, out, 8), 4);
    EXPECT_STREQ(out, L"a项目");
    // Three units would hold the characters but not the terminator that -1 asks for.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a项目", -1, out, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xE9\xA1", 3, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // The two bytes of the cut-off character become one replacement unit together, not one each.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xE9\xA1", 3, out, 8), 2);
    EXPECT_EQ(out[1], static_cast<wchar_t>(0xFFFD));
}

TEST(WideStrings, OpenAFileByAWidePath)
{
    const std::wstring path = L"/tmp/arx_wfopen_项目.txt";
    std::FILE* f = _wfopen(path.c_str(), L"w, ccs=UTF-8");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    // Reopening through the narrow call with the UTF-8 name shows which file name the wide path
    // was turned into.
    std::FILE* back = std::fopen(arx::toUtf8(path).c_str(), "r");
    ASSERT_NE(back, nullptr);
    // The first byte is the text itself, so the ccs mode put no byte order mark before it.
    EXPECT_EQ(std::fgetc(back), 'x');
    std::fclose(back);
    std::remove(arx::toUtf8(path).c_str());
}

TEST(DebugOutput, GoesToTheDebugLogOnly)
{
    // The log gathers text across calls, so it must start empty for the exact comparison below.
    arx::clearDebugLog();
    OutputDebugStringW(L"one ");
    OutputDebugStringW(L"两");
    EXPECT_EQ(arx::debugLog(), L"one 两");
}

} // namespace
