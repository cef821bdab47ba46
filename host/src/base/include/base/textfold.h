// Letter case, blanks and full-width characters for host code: one rule each, whatever the locale.
//
// Folding changes the ASCII letters only ('A'..'Z' and 'a'..'z'); every other
// character, accented Latin and Chinese alike, is its own fold. That is what
// the names the host compares need (commands, layers, blocks, window
// classes, script words) and what the platform's case-blind calls do in its
// "C" locale; it never depends on the process's locale, so the desktop
// front end (which sets one) and the headless one compare alike.
// Host-internal; the module uses the platform's _wcsicmp.
#pragma once

#include <string>
#include <string_view>

namespace arx {

// The character in lower case (the fold used for comparing).
constexpr wchar_t foldCase(wchar_t ch) noexcept
{
    return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch;
}

// The character in upper case.
constexpr wchar_t upperCase(wchar_t ch) noexcept
{
    return ch >= L'a' && ch <= L'z' ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
}

// The text folded (lower case), for keys and comparisons.
std::wstring foldCase(std::wstring_view text);
// The text in upper case.
std::wstring upperCase(std::wstring_view text);

// True when the texts are equal without regard to case.
bool sameFolded(std::wstring_view a, std::wstring_view b) noexcept;
// Compares the folded texts like wcscmp (negative, zero or positive); at
// most `count` characters, stopping at a terminator.
int compareFolded(const wchar_t* a, const wchar_t* b, std::size_t count = std::wstring_view::npos) noexcept;

// True for the characters drawn at full width (East Asian wide ones: CJK,
// kana, hangul, full-width forms); the text box model and the dialog font
// model count them twice as wide as others.
bool isFullWidthChar(wchar_t c) noexcept;

// The text without the blanks (space, tab, carriage return) at both ends.
std::wstring_view trimBlanks(std::wstring_view text) noexcept;

} // namespace arx
