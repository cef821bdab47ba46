// Number text for DXF: std::to_chars / std::from_chars, never the locale.
#include "arx/dxf/tags.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace arx::dxf {
namespace {

inline std::string_view trim(std::string_view s) noexcept {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  if (s.empty() || (!blank(s.front()) && !blank(s.back()))) return s;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Decimal text without an exponent whose digits fit in 53 bits and whose
// point is at most 22 places from the end: the digits and the power of ten
// are both exact doubles, so one multiplication or division gives the
// correctly rounded value, the one from_chars gives. False for anything
// else, which from_chars then reads.
bool quickDouble(std::string_view text, double& out) noexcept {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = text.data();
  const char* const e = p + text.size();
  const bool negative = p != e && *p == '-';
  if (negative) ++p;
  auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
  std::uint64_t digits = 0;
  const char* const whole = p;
  while (p != e && isDigit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
  std::ptrdiff_t count = p - whole;
  std::ptrdiff_t fraction = 0;
  if (p != e && *p == '.') {
    const char* const part = ++p;
    while (p != e && isDigit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    fraction = p - part;
    count += fraction;
  }
  // Up to 19 digits (leading zeros among them) cannot overflow.
  if (p != e || count == 0 || count > 19 || digits > (1ull << 53) || fraction > 22) return false;
  double v = static_cast<double>(digits);
  if (fraction) v /= kPowers[fraction];
  out = negative ? -v : v;
  return true;
}

// The shortest text of a value of a drawing's usual sizes with at most
// four decimals (1844.375, -0.25, 12.0): the fewest decimals k for which
// some k-decimal number reads back as the value. In that range two such
// numbers are too far apart to read back alike, so it is the one to_chars
// gives, and to_chars gives it in fixed notation (an integer of more than
// five digits could be shorter in scientific notation: left to to_chars).
// False when the value is not such a number.
bool quickShortest(std::string& out, double value) {
  const double a = std::fabs(value);
  if (!(a >= 0.1 && a < 1e9)) return false;
  // A number of fewer decimals is one of four with trailing zeros: try
  // four, then drop the zeros.
  const double scaled = std::nearbyint(a * 10000.0);
  if (scaled / 10000.0 != a) return false;
  std::uint64_t m = static_cast<std::uint64_t>(scaled);
  int k = 4;
  while (k > 0 && m % 10 == 0) {
    m /= 10;
    --k;
  }
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, m);
  const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
  if (k == 0 && n > 5) return false;
  char buf[32];
  char* p = buf;
  if (value < 0) *p++ = '-';
  if (k == 0) {
    p = std::copy(digits, digits + n, p);
    *p++ = '.';
    *p++ = '0';
  } else {
    const std::size_t whole = n > static_cast<std::size_t>(k) ? n - static_cast<std::size_t>(k) : 0;
    if (whole) p = std::copy(digits, digits + whole, p);
    else *p++ = '0';
    *p++ = '.';
    for (std::size_t z = n; z < static_cast<std::size_t>(k); ++z) *p++ = '0';
    p = std::copy(digits + whole, digits + n, p);
  }
  out.append(buf, p);
  return true;
}

}  // namespace

void appendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0.0;
  if (value == 0.0) value = 0.0;  // no "-0.0"
  if (value == 0.0) {
    out.append("0.0");
    return;
  }
  if (quickShortest(out, value)) return;
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  std::string_view s(buf, static_cast<std::size_t>(end - buf));
  out.append(s);
  if (s.find_first_of(".e") == std::string_view::npos) out.append(".0");
}

std::string formatDouble(double value) {
  std::string s;
  appendDouble(s, value);
  return s;
}

bool parseDouble(std::string_view text, double& out) noexcept {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double v = 0.0;
  if (quickDouble(text, v)) {
    out = v;
    return true;
  }
  // from_chars accepts "inf" and "nan"; a drawing's numbers are finite.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parseInteger(std::string_view text, std::int64_t& out) noexcept {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc() && p == text.data() + text.size()) {
    out = v;
    return true;
  }
  // Some writers put integral reals ("1.0") into integer codes.
  double d = 0.0;
  if (ec != std::errc::result_out_of_range && parseDouble(text, d) && d == std::trunc(d) &&
      std::fabs(d) < 9.0e18) {
    out = static_cast<std::int64_t>(d);
    return true;
  }
  return false;
}

}  // namespace arx::dxf
