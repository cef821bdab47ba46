// TagReader: group-code/value pairs from ASCII or binary DXF held in memory.
#include "arx/dxf/tags.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codetypes.h"
#include "decimal.h"

namespace arx::dxf {
namespace {

constexpr std::string_view kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

inline std::string_view trimmed(std::string_view s) noexcept {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  if (s.empty() || (!blank(s.front()) && !blank(s.back()))) return s;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool hasEscape(std::string_view s) noexcept {
  for (std::size_t i = s.find('\\'); i != std::string_view::npos; i = s.find('\\', i + 1))
    if (i + 2 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'M') && s[i + 2] == '+') return true;
  return false;
}

bool isAsciiText(std::string_view s) noexcept {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string shown(std::string_view s) {
  std::string r;
  for (unsigned char c : s.substr(0, 40)) r.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  if (s.size() > 40) r += "...";
  return r;
}

bool inRange(ValueType t, std::int64_t v) noexcept {
  switch (t) {
    case ValueType::Int16: return v >= -32768 && v <= 65535;
    case ValueType::Int32: return v >= -2147483648LL && v <= 4294967295LL;
    case ValueType::Bool: return v >= -128 && v <= 255;
    default: return true;
  }
}

template <typename T>
T loadLE(const char* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof v);  // the host is little-endian, as binary DXF is
  return v;
}

}  // namespace

TagReader::TagReader(std::string_view data, TagReaderOptions options)
    : data_(data), options_(std::move(options)) {
  auto cp = TextCodec::forCodePage(options_.codePage);
  codec_ = std::make_unique<TextCodec>(cp ? std::move(*cp) : TextCodec{});
  utf8Codec_ = std::make_unique<TextCodec>();
  if (data_.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
    binary_ = true;
    pos_ = kBinarySentinel.size();
    binaryShortCodes_ = data_.size() > pos_ + 1 && data_[pos_ + 1] != '\0';
  } else if (data_.substr(0, 3) == "\xEF\xBB\xBF") {
    pos_ = 3;
  }
}

TagReader::~TagReader() = default;

void TagReader::setError(std::string message, std::uint64_t where) {
  if (!error_) error_ = DxfError{std::move(message), where, binary_};
}

void TagReader::fail(std::string message, std::uint64_t where) { setError(std::move(message), where); }

void TagReader::setVersion(std::string_view acadver) {
  if (!forcedCodePage_) utf8Strings_ = trimmed(acadver) >= std::string_view("AC1021");
}

bool TagReader::setCodePage(std::string_view name, bool forced) {
  if (forcedCodePage_ && !forced) return true;
  auto cp = TextCodec::forCodePage(trimmed(name));
  if (!cp) return false;
  *codec_ = std::move(*cp);
  if (forced) {
    forcedCodePage_ = true;
    utf8Strings_ = codec_->isUtf8();
  }
  return true;
}

std::string& TagReader::scratch() {
  if (scratchUsed_ < scratch_.size()) {
    std::string& s = scratch_[scratchUsed_++];
    s.clear();
    return s;
  }
  ++scratchUsed_;
  return scratch_.emplace_back();
}

void TagReader::unread(const Tag& tag) {
  // The text may live in the scratch, which the caller may reset before the
  // tag is read again.
  pushedText_.assign(tag.text);
  pushed_ = tag;
}

void TagReader::rereadPushed() {
  if (!pushed_) return;
  pushed_.reset();
  pos_ = lastPos_;
  line_ = lastLine_;
  eofSeen_ = false;
}

bool TagReader::next(Tag& tag) {
  if (pushed_) {
    tag = *pushed_;
    pushed_.reset();
    std::string& s = scratch();
    s.assign(pushedText_);
    tag.text = s;
    return true;
  }
  if (error_ || eofSeen_) return false;
  for (;;) {
    lastPos_ = pos_;
    lastLine_ = line_;
    bool ok = binary_ ? nextBinary(tag) : nextAscii(tag);
    if (!ok) return false;
    if (tag.code == 999) continue;  // comment
    if (tag.code == 0 && tag.text == "EOF") eofSeen_ = true;
    return true;
  }
}

[[gnu::always_inline]] inline bool TagReader::finishValue(Tag& tag, std::string_view raw) {
  tag.type = typeOfCode(tag.code);
  switch (tag.type) {
    case ValueType::Double:
      tag.text = trimmed(raw);
      if (!quickDecimal(tag.text, tag.real) && !parseDouble(tag.text, tag.real)) {
        setError("value '" + shown(raw) + "' of group code " + std::to_string(tag.code) +
                     " is not a number or out of range",
                 tag.where);
        return false;
      }
      return true;
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Bool:
      tag.text = trimmed(raw);
      if (!parseInteger(tag.text, tag.integer) || !inRange(tag.type, tag.integer)) {
        setError("value '" + shown(raw) + "' of group code " + std::to_string(tag.code) +
                     " is not an integer or out of range",
                 tag.where);
        return false;
      }
      return true;
    case ValueType::Binary:
      tag.text = trimmed(raw);
      return true;
    case ValueType::String:
      break;
  }
  std::string_view text = raw;
  if (!isAsciiText(raw)) {
    std::string& s = scratch();
    if (utf8Strings_) {
      std::size_t before = bad_;
      utf8Codec_->decode(raw, s, bad_);
      // A file that claims UTF-8 but is not: its own code page is the best guess.
      if (bad_ != before) {
        s.clear();
        codec_->decode(raw, s, before);
      }
    } else {
      codec_->decode(raw, s, bad_);
    }
    text = s;
  }
  if (options_.decodeEscapes && hasEscape(text)) {
    std::string& s = scratch();
    decodeEscapes(text, s);
    text = s;
  }
  tag.text = text;
  return true;
}

namespace {

// A group code as writers put it: up to four digits, maybe spaces before.
// False for anything else, which the careful path then judges.
bool quickCode(std::string_view line, int& code) noexcept {
  const char* p = line.data();
  const char* const e = p + line.size();
  while (p != e && *p == ' ') ++p;
  if (p == e || e - p > 4) return false;
  int v = 0;
  for (; p != e; ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (d > 9) return false;
    v = v * 10 + static_cast<int>(d);
  }
  if (v > 1071) return false;
  code = v;
  return true;
}

}  // namespace

void TagReader::scanBlock(std::uint64_t at) {
  blockAt_ = at;
  const char* p = data_.data() + at;
  const std::size_t n = std::min<std::size_t>(64, data_.size() - at);
  std::uint64_t ends = 0, nuls = 0;
#if defined(__SSE2__)
  if (n == 64) {
    const __m128i nl = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      ends |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl))))
              << (16 * k);
      nuls |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))))
              << (16 * k);
    }
    blockEnds_ = ends;
    blockNuls_ = nuls;
    return;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\n') ends |= 1ull << i;
    if (p[i] == '\0') nuls |= 1ull << i;
  }
  blockEnds_ = ends;
  blockNuls_ = nuls;
}

// The line at pos_ without its end (nor a \r before it), cut at a NUL: a
// NUL has no place in a text file, and what follows it on the line is
// dropped, as C string readers drop it. pos_ moves past the line end.
[[gnu::always_inline]] inline std::string_view TagReader::takeLine() {
  const std::uint64_t size = data_.size();
  const std::uint64_t start = pos_;
  std::uint64_t nul = ~0ull;
  std::uint64_t at = start;
  for (;;) {
    if (at < blockAt_ || at - blockAt_ >= 64) scanBlock(at);
    const std::uint64_t from = at - blockAt_;
    const std::uint64_t ends = blockEnds_ >> from, nuls = blockNuls_ >> from;
    const std::uint64_t span = std::min<std::uint64_t>(64, size - blockAt_) - from;  // bytes left in the block
    if (nuls && nul == ~0ull) nul = at + static_cast<std::uint64_t>(std::countr_zero(nuls));
    if (ends) {
      const std::uint64_t e = at + static_cast<std::uint64_t>(std::countr_zero(ends));
      if (nul > e) nul = ~0ull;
      pos_ = e + 1;
      std::uint64_t len = e - start;
      if (len && data_[e - 1] == '\r') --len;
      if (nul != ~0ull) len = nul - start;
      return data_.substr(start, len);
    }
    at += span;
    if (at >= size) {
      pos_ = size;
      std::uint64_t len = size - start;
      if (len && data_[size - 1] == '\r') --len;
      if (nul != ~0ull) len = nul - start;
      return data_.substr(start, len);
    }
  }
}

[[gnu::always_inline]] inline bool TagReader::nextAscii(Tag& tag) {
  const char* const begin = data_.data();
  const char* const end = begin + data_.size();
  if (pos_ >= data_.size()) return false;
  const std::uint64_t codeLineNo = line_;
  const std::string_view codeLine = takeLine();
  const char* p = begin + pos_;
  ++line_;
  int code = 0;
  if (!quickCode(codeLine, code)) {
    std::string_view c = trimmed(codeLine);
    if (c.empty()) {
      // Blank lines at the very end are tolerated.
      const char* q = p;
      while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')) ++q;
      if (q >= end) {
        pos_ = static_cast<std::uint64_t>(p - begin);
        return false;
      }
    }
    auto [cp, ec] = std::from_chars(c.data(), c.data() + c.size(), code);
    if (c.empty() || ec != std::errc() || cp != c.data() + c.size() || code < -5 || code > 1071) {
      pos_ = static_cast<std::uint64_t>(p - begin);
      setError("group code expected, found '" + shown(codeLine) + "'", codeLineNo);
      return false;
    }
  }
  tag.code = code;
  tag.where = codeLineNo;
  if (p >= end) {
    pos_ = static_cast<std::uint64_t>(p - begin);
    setError("unexpected end of file: group code " + std::to_string(code) + " has no value", codeLineNo);
    return false;
  }
  const std::string_view value = takeLine();
  ++line_;
  tag.real = 0.0;
  tag.integer = 0;
  return finishValue(tag, value);
}

bool TagReader::nextBinary(Tag& tag) {
  const std::size_t size = data_.size();
  if (pos_ >= size) return false;
  const std::uint64_t at = pos_;
  tag.where = at;
  tag.real = 0.0;
  tag.integer = 0;
  auto need = [&](std::size_t n) {
    if (size - pos_ < n) {
      setError("unexpected end of file in a binary tag", at);
      return false;
    }
    return true;
  };
  int code = 0;
  if (binaryShortCodes_) {
    if (!need(1)) return false;
    code = static_cast<unsigned char>(data_[pos_++]);
    if (code == 255) {
      if (!need(2)) return false;
      code = loadLE<std::uint16_t>(data_.data() + pos_);
      pos_ += 2;
    }
  } else {
    if (!need(2)) return false;
    code = loadLE<std::uint16_t>(data_.data() + pos_);
    pos_ += 2;
  }
  if (code > 1071) {
    setError("invalid group code " + std::to_string(code), at);
    return false;
  }
  tag.code = code;
  tag.type = typeOfCode(code);
  const char* p = data_.data() + pos_;
  auto number = [&](auto v) {
    std::string& s = scratch();
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.assign(buf, r.ptr);
    tag.text = s;
  };
  switch (tag.type) {
    case ValueType::String: {
      const void* nul = std::memchr(p, '\0', size - pos_);
      if (!nul) {
        setError("unexpected end of file in a string value", at);
        return false;
      }
      std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nul) - p);
      pos_ += len + 1;
      return finishValue(tag, std::string_view(p, len));
    }
    case ValueType::Double: {
      if (!need(8)) return false;
      double v = loadLE<double>(p);
      pos_ += 8;
      if (!std::isfinite(v)) {
        setError("value of group code " + std::to_string(code) + " is not a finite number", at);
        return false;
      }
      tag.real = v;
      std::string& s = scratch();
      appendDouble(s, v);
      tag.text = s;
      return true;
    }
    case ValueType::Int16:
      if (!need(2)) return false;
      tag.integer = loadLE<std::int16_t>(p);
      pos_ += 2;
      number(tag.integer);
      return true;
    case ValueType::Int32:
      if (!need(4)) return false;
      tag.integer = loadLE<std::int32_t>(p);
      pos_ += 4;
      number(tag.integer);
      return true;
    case ValueType::Int64:
      if (!need(8)) return false;
      tag.integer = loadLE<std::int64_t>(p);
      pos_ += 8;
      number(tag.integer);
      return true;
    case ValueType::Bool:
      if (!need(1)) return false;
      tag.integer = static_cast<unsigned char>(*p);
      pos_ += 1;
      number(tag.integer);
      return true;
    case ValueType::Binary: {
      if (!need(1)) return false;
      std::size_t len = static_cast<unsigned char>(*p);
      ++pos_;
      if (!need(len)) return false;
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string& s = scratch();
      for (std::size_t i = 0; i < len; ++i) {
        unsigned char b = static_cast<unsigned char>(data_[pos_ + i]);
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 15]);
      }
      pos_ += len;
      tag.text = s;
      return true;
    }
  }
  return false;
}

}  // namespace arx::dxf
