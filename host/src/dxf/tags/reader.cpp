// TagReader: group-code/value pairs from ASCII or binary DXF held in memory.
#include "dxf/tags.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "chars.h"
#include "codetypes.h"
#include "decimal.h"

namespace arx::dxf {
namespace {

constexpr std::string_view kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

bool hasEscape(std::string_view s) noexcept
{
    for (std::size_t i = s.find('\\'); i != std::string_view::npos; i = s.find('\\', i + 1))
        if (i + 2 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'M') && s[i + 2] == '+')
            return true;
    return false;
}

// What a string value holds that a view of its bytes cannot stand for.
enum StringTraits : unsigned {
    kNotAscii = 1,       // a byte of 0x80 or more: decoded from the file's encoding
    kCaretOrControl = 2, // a caret or a byte below 0x20
    kBackslash = 4,      // maybe an escape
};

// The traits of a string's bytes, eight at a time by the exact "has a byte
// less than" and "has a zero byte" tests on the word; the last bytes padded
// with a letter, which has none of the traits.
[[gnu::always_inline]] inline unsigned stringTraits(std::string_view s) noexcept
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::uint64_t high = 0, low = 0, slash = 0;
    auto add = [&](std::uint64_t word) {
        const std::uint64_t carets = word ^ (kOnes * '^');
        const std::uint64_t slashes = word ^ (kOnes * '\\');
        high |= word;
        low |= ((word - kOnes * 0x20) & ~word) | ((carets - kOnes) & ~carets);
        slash |= (slashes - kOnes) & ~slashes;
    };
    const char* p = s.data();
    std::size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        add(word);
    }
    if (n) {
        std::uint64_t word = kOnes * 'A';
        std::memcpy(&word, p, n);
        add(word);
    }
    return (high & kHighs ? kNotAscii : 0u) | (low & kHighs ? kCaretOrControl : 0u)
           | (slash & kHighs ? kBackslash : 0u);
}

std::string shown(std::string_view s)
{
    std::string r;
    for (unsigned char c : s.substr(0, 40))
        r.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    if (s.size() > 40)
        r += "...";
    return r;
}

bool inRange(ValueType t, std::int64_t v) noexcept
{
    switch (t) {
    case ValueType::Int16: return v >= -32768 && v <= 65535;
    case ValueType::Int32: return v >= -2147483648LL && v <= 4294967295LL;
    case ValueType::Bool: return v >= -128 && v <= 255;
    default: return true;
    }
}

template <typename T>
T loadLE(const char* p) noexcept
{
    T v;
    std::memcpy(&v, p, sizeof v); // the host is little-endian, as binary DXF is
    return v;
}

} // namespace

TagReader::TagReader(std::string_view data, TagReaderOptions options) : m_data(data), m_options(std::move(options))
{
    auto cp = TextCodec::forCodePage(m_options.codePage);
    m_codec = std::make_unique<TextCodec>(cp ? std::move(*cp) : TextCodec{});
    m_utf8Codec = std::make_unique<TextCodec>();
    if (m_data.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
        m_binary = true;
        m_pos = kBinarySentinel.size();
        m_binaryShortCodes = m_data.size() > m_pos + 1 && m_data[m_pos + 1] != '\0';
    } else if (m_data.substr(0, 3) == "\xEF\xBB\xBF") {
        m_pos = 3;
    }
}

TagReader::~TagReader() = default;

void TagReader::setError(DxfErrorCode code, std::uint64_t where, MessageArgs args)
{
    if (!m_error)
        m_error = DxfError{code, dxfMessage(code, args), where, m_binary};
}

void TagReader::fail(DxfErrorCode code, std::uint64_t where, MessageArgs args) { setError(code, where, args); }

void TagReader::setVersion(std::string_view acadver)
{
    if (!m_forcedCodePage)
        m_utf8Strings = trimBlanks(acadver) >= std::string_view("AC1021");
}

bool TagReader::setCodePage(std::string_view name, bool forced)
{
    if (m_forcedCodePage && !forced)
        return true;
    auto cp = TextCodec::forCodePage(trimBlanks(name));
    if (!cp)
        return false;
    *m_codec = std::move(*cp);
    if (forced) {
        m_forcedCodePage = true;
        m_utf8Strings = m_codec->isUtf8();
    }
    return true;
}

std::string& TagReader::scratch()
{
    if (m_scratchUsed < m_scratch.size()) {
        std::string& s = m_scratch[m_scratchUsed++];
        s.clear();
        return s;
    }
    ++m_scratchUsed;
    return m_scratch.emplace_back();
}

void TagReader::unread(const Tag& tag)
{
    // The text may live in the scratch, which the caller may reset before the
    // tag is read again: then it is copied. A view of the input stays valid.
    auto inInput = [&](std::string_view s) {
        return s.empty()
               || (std::less_equal<>()(m_data.data(), s.data())
                   && std::less_equal<>()(s.data() + s.size(), m_data.data() + m_data.size()));
    };
    m_pushedOwn = !inInput(tag.text) || !inInput(tag.raw);
    if (m_pushedOwn) {
        m_pushedText.assign(tag.text);
        m_pushedRaw.assign(tag.raw);
    }
    m_pushed = tag;
}

void TagReader::rereadPushed()
{
    if (!m_pushed)
        return;
    m_pushed.reset();
    m_pos = m_lastPos;
    m_line = m_lastLine;
    m_eofSeen = false;
}

bool TagReader::next(Tag& tag)
{
    if (m_pushed) {
        tag = *m_pushed;
        m_pushed.reset();
        if (m_pushedOwn) {
            std::string& s = scratch();
            s.assign(m_pushedText);
            tag.text = s;
            std::string& r = scratch();
            r.assign(m_pushedRaw);
            tag.raw = r;
        }
        return true;
    }
    if (m_error || m_eofSeen)
        return false;
    for (;;) {
        m_lastPos = m_pos;
        m_lastLine = m_line;
        bool ok = m_binary ? nextBinary(tag) : nextAscii(tag);
        if (!ok)
            return false;
        if (tag.code == 999)
            continue; // comment
        if (tag.code == 0 && tag.text == "EOF")
            m_eofSeen = true;
        return true;
    }
}

[[gnu::always_inline]] inline bool TagReader::finishValue(Tag& tag, std::string_view raw)
{
    tag.type = typeOfCode(tag.code);
    tag.raw = {};
    tag.keepRaw = false;
    switch (tag.type) {
    case ValueType::Double:
        tag.text = trimBlanks(raw);
        if (!quickDecimal(tag.text, tag.real) && !parseDouble(tag.text, tag.real)) {
            setError(DxfErrorCode::NotANumber, tag.where, {shown(raw), std::to_string(tag.code)});
            return false;
        }
        return true;
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Bool:
        tag.text = trimBlanks(raw);
        if (!parseInteger(tag.text, tag.integer)
            || !(inRange(tag.type, tag.integer) || (m_wideShorts && tag.type == ValueType::Int16))) {
            setError(DxfErrorCode::NotAnInteger, tag.where, {shown(raw), std::to_string(tag.code)});
            return false;
        }
        return true;
    case ValueType::Binary: tag.text = trimBlanks(raw); return true;
    case ValueType::String: break;
    }
    const unsigned traits = stringTraits(raw);
    if (traits == 0) {
        // Plain ASCII, as names, handles and most texts are: the file's bytes.
        tag.raw = raw;
        tag.text = raw;
        return true;
    }
    std::string_view text = raw;
    if (traits & kNotAscii) {
        std::string& s = scratch();
        if (m_utf8Strings) {
            // Bytes that are no UTF-8 read as U+FFFD, as the warning about them
            // says; naming the code page (DxfReadOptions::codePage) reads such
            // a file in it.
            m_utf8Codec->decode(raw, s, m_bad);
        } else {
            m_codec->decode(raw, s, m_bad);
        }
        text = s;
    }
    tag.raw = text;
    if (m_options.decodeEscapes) {
        // Carets first, then escapes: `\U+005EJ` is a caret and a J.
        // Decoded text is looked at again: a double-byte character's second
        // byte may be a caret or a backslash in the file.
        const bool decoded = traits & kNotAscii;
        const bool carets = decoded ? holdsCaretOrControl(text) : (traits & kCaretOrControl) != 0;
        if (carets || ((decoded || (traits & kBackslash)) && hasEscape(text))) {
            std::string& s = scratch();
            if (decodeText(text, s))
                text = s;
            tag.keepRaw = carets || holdsCaretOrControl(text);
            if (text.find('\0') != std::string_view::npos)
                ++m_nuls;
        }
    }
    tag.text = text;
    return true;
}

namespace {

// A group code as writers put it: up to four digits, maybe spaces before.
// False for anything else, which the careful path then judges.
[[nodiscard]] bool quickCode(std::string_view line, int& code) noexcept
{
    const char* p = line.data();
    const char* const e = p + line.size();
    while (p != e && *p == ' ')
        ++p;
    if (p == e || e - p > 4)
        return false;
    int v = 0;
    for (; p != e; ++p) {
        const unsigned d = static_cast<unsigned>(*p - '0');
        if (d > 9)
            return false;
        v = v * 10 + static_cast<int>(d);
    }
    if (v > 1071)
        return false;
    code = v;
    return true;
}

} // namespace

// The line at m_pos without its end (nor a \r before it), cut at a NUL: a
// NUL has no place in a text file, and what follows it on the line is
// dropped, as C string readers drop it. m_pos moves past the line end.
// Byte by byte, for the lines the quick path leaves (a NUL, the input's
// last bytes).
std::string_view TagReader::takeLineCarefully()
{
    const char* const base = m_data.data();
    const std::uint64_t size = m_data.size();
    const std::uint64_t start = m_pos;
    const void* nl = std::memchr(base + start, '\n', size - start);
    const std::uint64_t e = nl ? static_cast<std::uint64_t>(static_cast<const char*>(nl) - base) : size;
    m_pos = nl ? e + 1 : size;
    std::uint64_t len = e - start;
    if (const void* nul = std::memchr(base + start, '\0', len))
        return m_data.substr(start, static_cast<std::uint64_t>(static_cast<const char*>(nul) - base) - start);
    if (len && base[e - 1] == '\r')
        --len;
    return m_data.substr(start, len);
}

[[gnu::always_inline]] inline std::string_view TagReader::takeLine()
{
#if defined(__SSE2__)
    // DXF lines are short: sixteen bytes at a time, looking for the line end
    // and a NUL together, while the sixteen lie inside the input.
    const char* const base = m_data.data();
    const std::uint64_t size = m_data.size();
    const std::uint64_t start = m_pos;
    const __m128i nl = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    for (std::uint64_t at = start; at + 16 <= size; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
        const auto stops =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, zero))));
        if (stops == 0)
            continue;
        const std::uint64_t e = at + static_cast<std::uint64_t>(std::countr_zero(stops));
        if (base[e] != '\n')
            break; // a NUL first
        m_pos = e + 1;
        std::uint64_t len = e - start;
        if (len && base[e - 1] == '\r')
            --len;
        return {base + start, len};
    }
#endif
    return takeLineCarefully();
}

[[gnu::always_inline]] inline bool TagReader::nextAscii(Tag& tag)
{
    const char* const begin = m_data.data();
    const char* const end = begin + m_data.size();
    if (m_pos >= m_data.size())
        return false;
    const std::uint64_t codeLineNo = m_line;
    const std::string_view codeLine = takeLine();
    const char* p = begin + m_pos;
    ++m_line;
    int code = 0;
    if (!quickCode(codeLine, code)) {
        std::string_view c = trimBlanks(codeLine);
        if (c.empty()) {
            // Blank lines at the very end are tolerated.
            const char* q = p;
            while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n'))
                ++q;
            if (q >= end) {
                m_pos = static_cast<std::uint64_t>(p - begin);
                return false;
            }
        }
        auto [cp, ec] = std::from_chars(c.data(), c.data() + c.size(), code);
        if (c.empty() || ec != std::errc() || cp != c.data() + c.size() || code < -5 || code > 1071) {
            m_pos = static_cast<std::uint64_t>(p - begin);
            setError(DxfErrorCode::GroupCodeExpected, codeLineNo, {shown(codeLine)});
            return false;
        }
    }
    tag.code = code;
    tag.where = codeLineNo;
    if (p >= end) {
        m_pos = static_cast<std::uint64_t>(p - begin);
        setError(DxfErrorCode::ValueMissing, codeLineNo, {std::to_string(code)});
        return false;
    }
    const std::string_view value = takeLine();
    ++m_line;
    tag.real = 0.0;
    tag.integer = 0;
    return finishValue(tag, value);
}

bool TagReader::nextBinary(Tag& tag)
{
    const std::size_t size = m_data.size();
    if (m_pos >= size)
        return false;
    const std::uint64_t at = m_pos;
    tag.where = at;
    tag.real = 0.0;
    tag.integer = 0;
    tag.raw = {};
    tag.keepRaw = false; // numbers are not read through finishValue
    auto need = [&](std::size_t n) {
        if (size - m_pos < n) {
            setError(DxfErrorCode::CutInBinaryTag, at);
            return false;
        }
        return true;
    };
    int code = 0;
    if (m_binaryShortCodes) {
        if (!need(1))
            return false;
        code = static_cast<unsigned char>(m_data[m_pos++]);
        if (code == 255) {
            if (!need(2))
                return false;
            code = loadLE<std::uint16_t>(m_data.data() + m_pos);
            m_pos += 2;
        }
    } else {
        if (!need(2))
            return false;
        code = loadLE<std::uint16_t>(m_data.data() + m_pos);
        m_pos += 2;
    }
    if (code > 1071) {
        setError(DxfErrorCode::InvalidGroupCode, at, {std::to_string(code)});
        return false;
    }
    tag.code = code;
    tag.type = typeOfCode(code);
    const char* p = m_data.data() + m_pos;
    auto number = [&](auto v) {
        std::string& s = scratch();
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        s.assign(buf, r.ptr);
        tag.text = s;
    };
    switch (tag.type) {
    case ValueType::String: {
        const void* nul = std::memchr(p, '\0', size - m_pos);
        if (!nul) {
            setError(DxfErrorCode::CutInString, at);
            return false;
        }
        std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nul) - p);
        m_pos += len + 1;
        return finishValue(tag, std::string_view(p, len));
    }
    case ValueType::Double: {
        if (!need(8))
            return false;
        double v = loadLE<double>(p);
        m_pos += 8;
        if (!std::isfinite(v)) {
            setError(DxfErrorCode::NotFinite, at, {std::to_string(code)});
            return false;
        }
        tag.real = v;
        std::string& s = scratch();
        appendDouble(s, v);
        tag.text = s;
        return true;
    }
    case ValueType::Int16:
        if (!need(2))
            return false;
        tag.integer = loadLE<std::int16_t>(p);
        m_pos += 2;
        number(tag.integer);
        return true;
    case ValueType::Int32:
        if (!need(4))
            return false;
        tag.integer = loadLE<std::int32_t>(p);
        m_pos += 4;
        number(tag.integer);
        return true;
    case ValueType::Int64:
        if (!need(8))
            return false;
        tag.integer = loadLE<std::int64_t>(p);
        m_pos += 8;
        number(tag.integer);
        return true;
    case ValueType::Bool:
        if (!need(1))
            return false;
        tag.integer = static_cast<unsigned char>(*p);
        m_pos += 1;
        number(tag.integer);
        return true;
    case ValueType::Binary: {
        if (!need(1))
            return false;
        std::size_t len = static_cast<unsigned char>(*p);
        ++m_pos;
        if (!need(len))
            return false;
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string& s = scratch();
        for (std::size_t i = 0; i < len; ++i) {
            unsigned char b = static_cast<unsigned char>(m_data[m_pos + i]);
            s.push_back(kHex[b >> 4]);
            s.push_back(kHex[b & 15]);
        }
        m_pos += len;
        tag.text = s;
        return true;
    }
    }
    return false;
}

} // namespace arx::dxf
