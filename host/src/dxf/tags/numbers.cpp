// Number text for DXF: std::to_chars / std::from_chars, never the locale.
#include "dxf/tags.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "chars.h"
#include "decimal.h"

namespace arx::dxf {
namespace {

// The shortest text of a value of a drawing's usual sizes with at most
// four decimals (1844.375, -0.25, 12.0): the fewest decimals k for which
// some k-decimal number reads back as the value. In that range two such
// numbers are too far apart to read back alike, so it is the one to_chars
// gives, and to_chars gives it in fixed notation (an integer of more than
// five digits could be shorter in scientific notation: left to to_chars).
// False when the value is not such a number.
[[nodiscard]] bool quickShortest(std::string& out, double value)
{
    const double a = std::fabs(value);
    if (!(a >= 0.1 && a < 1e9))
        return false;
    // A number of fewer decimals is one of four with trailing zeros: try
    // four, then drop the zeros.
    const double scaled = std::nearbyint(a * 10000.0);
    if (scaled / 10000.0 != a)
        return false;
    std::uint64_t m = static_cast<std::uint64_t>(scaled);
    int k = 4;
    while (k > 0 && m % 10 == 0) {
        m /= 10;
        --k;
    }
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, m);
    const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
    if (k == 0 && n > 5)
        return false;
    char buf[32];
    char* p = buf;
    if (value < 0)
        *p++ = '-';
    if (k == 0) {
        p = std::copy(digits, digits + n, p);
        *p++ = '.';
        *p++ = '0';
    } else {
        const std::size_t whole = n > static_cast<std::size_t>(k) ? n - static_cast<std::size_t>(k) : 0;
        if (whole)
            p = std::copy(digits, digits + whole, p);
        else
            *p++ = '0';
        *p++ = '.';
        for (std::size_t z = n; z < static_cast<std::size_t>(k); ++z)
            *p++ = '0';
        p = std::copy(digits + whole, digits + n, p);
    }
    out.append(buf, p);
    return true;
}

} // namespace

void appendDouble(std::string& out, double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    if (value == 0.0)
        value = 0.0; // no "-0.0"
    if (value == 0.0) {
        out.append("0.0");
        return;
    }
    if (quickShortest(out, value))
        return;
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    std::string_view s(buf, static_cast<std::size_t>(end - buf));
    out.append(s);
    if (s.find_first_of(".e") == std::string_view::npos)
        out.append(".0");
}

std::string formatDouble(double value)
{
    std::string s;
    appendDouble(s, value);
    return s;
}

bool parseDouble(std::string_view text, double& out) noexcept
{
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double v = 0.0;
    if (quickDecimal(text, v)) {
        out = v;
        return true;
    }
    // from_chars accepts "inf" and "nan"; a drawing's numbers are finite.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parseInteger(std::string_view text, std::int64_t& out) noexcept
{
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && p == text.data() + text.size()) {
        out = v;
        return true;
    }
    // Some writers put integral reals ("1.0") into integer codes.
    double d = 0.0;
    if (ec != std::errc::result_out_of_range && parseDouble(text, d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) {
        out = static_cast<std::int64_t>(d);
        return true;
    }
    return false;
}

} // namespace arx::dxf
