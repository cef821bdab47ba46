// The tag layer's character rules, shared by its reader, writer, numbers and
// code pages: the blanks around a DXF line's value and hexadecimal digits.
// Bytes, not text: the host's text rules are base/textfold.h's, which this
// layer does not see.
#pragma once

#include <string_view>

namespace arx::dxf {

// The value without the blanks DXF writers put around it: spaces and tabs in
// front, spaces, tabs and a carriage return (a CR LF file read by lines) at
// the end. A value with none comes back at once.
inline std::string_view trimBlanks(std::string_view s) noexcept
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    if (s.empty() || (!blank(s.front()) && !blank(s.back())))
        return s;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The value of a hexadecimal digit, either case; -1 for any other character.
constexpr int hexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace arx::dxf
