// TagWriter: group-code/value pairs to ASCII or binary DXF.
#include "dxf/tags.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "chars.h"

namespace arx::dxf {
namespace {

// Appends DXF group codes and values to a caller's string, as text lines or in binary form. The
// typed calls write the group code through code() and then the value; tag() takes a value still
// held as text, finds its type from the code and passes it to a typed call or copies it as read.
// Binary numbers have no separators, so the width chosen from the code keeps a reader in step. The
// sentinel's length is spelled out because its last byte is a NUL, which a plain literal would
// lose.
constexpr std::string_view kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

template <typename T>
void storeLE(std::string& out, T v)
{
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

} // namespace

TagWriter::TagWriter(std::string& out, bool binary, const TextCodec* codec, bool shortCodes)
    : m_out(out), m_binary(binary), m_shortCodes(shortCodes), m_codec(codec)
{
    if (m_binary)
        m_out.append(kBinarySentinel);
}

void TagWriter::code(int c)
{
    // Binary codes take two bytes, or one with short codes: 70 is then a single byte, while 1071
    // is the marker byte 255 followed by the two-byte value. 255 itself needs the long form, since
    // that byte is the marker.
    if (m_binary) {
        if (m_shortCodes) {
            if (c >= 0 && c < 255) {
                m_out.push_back(static_cast<char>(c));
                return;
            }
            m_out.push_back(static_cast<char>(255));
        }
        storeLE<std::uint16_t>(m_out, static_cast<std::uint16_t>(c));
        return;
    }
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, c);
    // ASCII codes are padded on the left to three columns: 5 becomes two blanks and "5", and 1071
    // gets no padding.
    for (auto n = r.ptr - buf; n < 3; ++n)
        m_out.push_back(' ');
    m_out.append(buf, r.ptr);
    m_out.push_back('\n');
}

void TagWriter::string(int c, std::string_view utf8) { text(c, utf8, true); }

void TagWriter::text(int c, std::string_view utf8, bool allCarets)
{
    // Codes 5 and 105 carry handles, and the largest one is tracked here as it passes. The text
    // must be hexadecimal to its last character: "1F" counts as 31, "1F " is ignored. The value is
    // written either way.
    if (c == 5 || c == 105) {
        std::uint64_t h = 0;
        const auto r = std::from_chars(utf8.data(), utf8.data() + utf8.size(), h, 16);
        if (r.ec == std::errc() && r.ptr == utf8.data() + utf8.size() && h > m_largestHandle)
            m_largestHandle = h;
    }
    code(c);
    // Carets before the code page: the escapes it adds hold none.
    if (holdsCaretOrControl(utf8)) {
        m_carets.clear();
        appendCarets(m_carets, utf8, allCarets, m_binary);
        utf8 = m_carets;
    }
    m_work.clear();
    if (m_codec)
        m_codec->encode(utf8, m_work);
    else
        m_work.assign(utf8);
    m_out.append(m_work);
    m_out.push_back(m_binary ? '\0' : '\n');
}

void TagWriter::real(int c, double value)
{
    code(c);
    if (m_binary) {
        // An infinity or NaN goes into binary output as 0.0.
        if (!std::isfinite(value))
            value = 0.0;
        storeLE<double>(m_out, value);
        return;
    }
    appendDouble(m_out, value);
    m_out.push_back('\n');
}

void TagWriter::integer(int c, std::int64_t value)
{
    code(c);
    if (m_binary) {
        // The code, not the value, decides how many bytes are written. The casts keep just the low
        // bits, so the caller must pass a value that fits the code's type.
        switch (valueTypeOf(c)) {
        case ValueType::Int32: storeLE<std::int32_t>(m_out, static_cast<std::int32_t>(value)); return;
        case ValueType::Int64: storeLE<std::int64_t>(m_out, value); return;
        case ValueType::Bool: m_out.push_back(static_cast<char>(value)); return;
        case ValueType::Double: storeLE<double>(m_out, static_cast<double>(value)); return;
        case ValueType::String: {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, value);
            m_out.append(buf, r.ptr);
            m_out.push_back('\0');
            return;
        }
        default: storeLE<std::int16_t>(m_out, static_cast<std::int16_t>(value)); return;
        }
    }
    // A code of type Double is written as a real even when the caller has an integer.
    if (valueTypeOf(c) == ValueType::Double) {
        appendDouble(m_out, static_cast<double>(value));
    } else {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        m_out.append(buf, r.ptr);
    }
    m_out.push_back('\n');
}

void TagWriter::point(int c, double x, double y)
{
    real(c, x);
    real(c + 10, y);
}

void TagWriter::point(int c, double x, double y, double z)
{
    real(c, x);
    real(c + 10, y);
    real(c + 20, z);
}

void TagWriter::tag(int c, std::string_view text)
{
    const ValueType t = valueTypeOf(c);
    if (t == ValueType::String) {
        this->text(c, text, false);
        return;
    }
    if (t == ValueType::Double) {
        double d = 0.0;
        if (parseDouble(text, d)) {
            if (m_binary) {
                real(c, d);
            } else {
                // As read: the text already reads back to the same double.
                code(c);
                m_out.append(text);
                m_out.push_back('\n');
            }
            return;
        }
    } else if (t == ValueType::Binary) {
        // In ASCII the hex digits are copied unchanged; binary output needs them decoded into
        // bytes first.
        if (!m_binary) {
            code(c);
            m_out.append(text);
            m_out.push_back('\n');
            return;
        }
        // Length-prefixed chunks of at most 127 bytes, as AutoCAD splits them.
        std::string bytes;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
            int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
            bytes.push_back(static_cast<char>((hi < 0 || lo < 0) ? 0 : hi * 16 + lo));
        }
        std::size_t off = 0;
        // The loop body runs at least once, so an empty value still writes its code and a zero
        // length. 300 bytes give chunks of 127, 127 and 46, with the group code repeated before
        // each.
        do {
            std::size_t n = std::min<std::size_t>(127, bytes.size() - off);
            code(c);
            m_out.push_back(static_cast<char>(n));
            m_out.append(bytes, off, n);
            off += n;
        } while (off < bytes.size());
        return;
    } else {
        std::int64_t v = 0;
        if (parseInteger(text, v)) {
            integer(c, v);
            return;
        }
    }
    // Not a number although the code wants one: ASCII keeps the text as read.
    if (m_binary) {
        // integer() takes the width from the code, so a bad Double value still becomes eight bytes
        // of 0.0 and the tags after it stay readable.
        integer(c, 0);
    } else {
        code(c);
        m_out.append(text);
        m_out.push_back('\n');
    }
}

} // namespace arx::dxf
