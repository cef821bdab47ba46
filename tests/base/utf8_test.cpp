#include "base/utf8.h"
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

// UTF-8 read into wide text: ASCII and longer sequences side by side, in
// any order, and each bad byte or cut sequence read as U+FFFD, the bytes
// after it read again from where it stopped.
TEST(Utf8, BytesReadAsCharactersAndBadOnesAsReplacements)
{
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {"", L""},
        {"plain", L"plain"},
        {"1号楼", L"1号楼"},
        {"地块12", L"地块12"},
        {"a\xC3\xA9z", L"a\u00E9z"},
        {"\xF0\x9F\x98\x80!", L"\U0001F600!"},
        {"a\0b"s, L"a\0b"s},
        {"\x80x", L"\uFFFDx"},
        {"x\xE4\xB8", L"x\uFFFD"},
        {"\xE4\xB8y", L"\uFFFDy"},
        {"\xC0\xAF", L"\uFFFD"},
        {"\xED\xA0\x80z", L"\uFFFDz"},
        {"\xFF\xFE", L"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(arx::fromUtf8(c.bytes), c.text);
        if (c.text.find(L'\uFFFD') == std::wstring::npos) {
            EXPECT_EQ(arx::toUtf8(c.text), c.bytes);
        }
    }
}

} // namespace
