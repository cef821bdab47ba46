// Letter case, blanks and full-width characters, by the rules of base/textfold.h.
#include "base/textfold.h"

namespace arx {

std::wstring foldCase(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& ch : out)
        ch = foldCase(ch);
    return out;
}

std::wstring upperCase(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& ch : out)
        ch = upperCase(ch);
    return out;
}

bool sameFolded(std::wstring_view a, std::wstring_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

int compareFolded(const wchar_t* a, const wchar_t* b, std::size_t count) noexcept
{
    for (; count > 0; --count, ++a, ++b) {
        // Compared as the platform does, as unsigned code units.
        const auto ca = static_cast<unsigned long>(foldCase(*a));
        const auto cb = static_cast<unsigned long>(foldCase(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

std::wstring_view trimBlanks(std::wstring_view text) noexcept
{
    constexpr std::wstring_view kBlanks = L" \t\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool isFullWidthChar(wchar_t c) noexcept
{
    auto in = [c](unsigned lo, unsigned hi) {
        return static_cast<unsigned>(c) >= lo && static_cast<unsigned>(c) <= hi;
    };
    return in(0x1100, 0x115F)       // hangul jamo
           || in(0x2E80, 0x303E)    // CJK radicals, punctuation
           || in(0x3041, 0x33FF)    // kana, CJK symbols
           || in(0x3400, 0x4DBF)    // CJK extension A
           || in(0x4E00, 0x9FFF)    // CJK unified ideographs
           || in(0xA000, 0xA4CF)    // Yi
           || in(0xAC00, 0xD7A3)    // hangul syllables
           || in(0xF900, 0xFAFF)    // CJK compatibility ideographs
           || in(0xFE30, 0xFE4F)    // CJK compatibility forms
           || in(0xFF00, 0xFF60)    // full-width forms
           || in(0xFFE0, 0xFFE6)    // full-width signs
           || in(0x20000, 0x3FFFD); // supplementary ideographic planes
}

} // namespace arx
