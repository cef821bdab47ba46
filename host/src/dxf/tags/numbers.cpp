// Number text for DXF: std::to_chars / std::from_chars, never the locale.
#include "arx/dxf/tags.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace arx::dxf {
namespace {

std::string_view trim(std::string_view s) noexcept {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

void appendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0.0;
  if (value == 0.0) value = 0.0;  // no "-0.0"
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
  // from_chars accepts "inf" and "nan"; a drawing's numbers are finite.
  double v = 0.0;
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
