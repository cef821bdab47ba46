// Letter case and blanks, by the ASCII rule of base/textfold.h.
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

} // namespace arx
