// Short decimals read without from_chars: the tag reader's numbers and
// parseDouble's share this fast path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace arx::dxf {

// Decimal text without an exponent whose digits fit in 53 bits and whose
// point is at most 22 places from the end: the digits and the power of ten
// are both exact doubles, so one multiplication or division gives the
// correctly rounded value, the one from_chars gives. False for anything
// else, which from_chars then reads.
[[nodiscard]] inline bool quickDecimal(std::string_view text, double& out) noexcept
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text.data();
    const char* const e = p + text.size();
    const bool negative = p != e && *p == '-';
    if (negative)
        ++p;
    auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
    std::uint64_t digits = 0;
    const char* const whole = p;
    while (p != e && isDigit(*p))
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    std::ptrdiff_t count = p - whole;
    std::ptrdiff_t fraction = 0;
    if (p != e && *p == '.') {
        const char* const part = ++p;
        while (p != e && isDigit(*p))
            digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = p - part;
        count += fraction;
    }
    // Up to 19 digits (leading zeros among them) cannot overflow.
    if (p != e || count == 0 || count > 19 || digits > (1ull << 53) || fraction > 22)
        return false;
    double v = static_cast<double>(digits);
    if (fraction)
        v /= kPowers[fraction];
    out = negative ? -v : v;
    return true;
}

} // namespace arx::dxf
