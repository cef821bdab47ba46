// Code pages of DXF files: $DWGCODEPAGE names mapped to iconv, UTF-8 checks,
// the caret notation of control characters and the \U+XXXX / \M+NXXXX
// escapes.
#include "dxf/tags.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "chars.h"

namespace arx::dxf {

// Converts string values between UTF-8 and a drawing's code page and handles the two notations
// inside them, carets and backslash escapes. forCodePage finds a name in a table and opens two
// iconv handles, one per direction, which are closed with the codec; a UTF-8 codec has none, and
// decode and encode then check the bytes themselves. decodeText works on UTF-8, such as decode
// gives: carets first, escapes second. A character the code page lacks leaves encode as an escape
// that decodeEscapes reads back, and splitForChunks runs encode on trial to measure written
// lengths.
struct TextCodec::Iconv {
    // iconv_open answers -1 on failure, and the same value marks a handle not opened yet, so the
    // destructor closes just what was opened, even when one of the pair failed.
    iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);
    ~Iconv()
    {
        if (toUtf8 != reinterpret_cast<iconv_t>(-1))
            iconv_close(toUtf8);
        if (fromUtf8 != reinterpret_cast<iconv_t>(-1))
            iconv_close(fromUtf8);
    }
};

namespace {

// One accepted spelling of a code page. The key is compared with what normalise gives, so a key
// with a lower-case letter, '_' or '-' would never match.
struct CodePageName {
    const char* key;   // upper case, without '_', '-' and spaces
    const char* dxf;   // spelling written to $DWGCODEPAGE
    const char* iconv; // empty: UTF-8
};

// Searched from the top; the first equal key wins. Several keys may share one dxf spelling: a file
// that says SJIS gets a codec named ANSI_932.
constexpr CodePageName kCodePages[] = {
    {"UTF8", "UTF-8", ""},
    {"ANSI874", "ANSI_874", "CP874"},
    {"ANSI932", "ANSI_932", "CP932"},
    {"SJIS", "ANSI_932", "CP932"},
    {"SHIFTJIS", "ANSI_932", "CP932"},
    {"ANSI936", "ANSI_936", "GBK"},
    {"GB2312", "ANSI_936", "GBK"},
    {"GBK", "ANSI_936", "GBK"},
    {"CP936", "ANSI_936", "GBK"},
    {"GB18030", "ANSI_936", "GB18030"},
    {"ANSI949", "ANSI_949", "CP949"},
    {"KSC5601", "ANSI_949", "CP949"},
    {"ANSI950", "ANSI_950", "BIG5"},
    {"BIG5", "ANSI_950", "BIG5"},
    {"ANSI1361", "ANSI_1361", "JOHAB"},
    {"JOHAB", "ANSI_1361", "JOHAB"},
    {"ANSI1250", "ANSI_1250", "CP1250"},
    {"ANSI1251", "ANSI_1251", "CP1251"},
    {"ANSI1252", "ANSI_1252", "CP1252"},
    {"ASCII", "ANSI_1252", "CP1252"},
    {"USASCII", "US-ASCII", "US-ASCII"}, // every other character as \U+XXXX
    {"ANSI1253", "ANSI_1253", "CP1253"},
    {"ANSI1254", "ANSI_1254", "CP1254"},
    {"ANSI1255", "ANSI_1255", "CP1255"},
    {"ANSI1256", "ANSI_1256", "CP1256"},
    {"ANSI1257", "ANSI_1257", "CP1257"},
    {"ANSI1258", "ANSI_1258", "CP1258"},
    {"ISO88591", "ISO8859-1", "ISO-8859-1"},
    {"88591", "ISO8859-1", "ISO-8859-1"},
    {"LATIN1", "ISO8859-1", "ISO-8859-1"},
    {"ISO88592", "ISO8859-2", "ISO-8859-2"},
    {"88592", "ISO8859-2", "ISO-8859-2"},
    {"ISO88593", "ISO8859-3", "ISO-8859-3"},
    {"88593", "ISO8859-3", "ISO-8859-3"},
    {"ISO88594", "ISO8859-4", "ISO-8859-4"},
    {"88594", "ISO8859-4", "ISO-8859-4"},
    {"ISO88595", "ISO8859-5", "ISO-8859-5"},
    {"88595", "ISO8859-5", "ISO-8859-5"},
    {"ISO88596", "ISO8859-6", "ISO-8859-6"},
    {"88596", "ISO8859-6", "ISO-8859-6"},
    {"ISO88597", "ISO8859-7", "ISO-8859-7"},
    {"88597", "ISO8859-7", "ISO-8859-7"},
    {"ISO88598", "ISO8859-8", "ISO-8859-8"},
    {"88598", "ISO8859-8", "ISO-8859-8"},
    {"ISO88599", "ISO8859-9", "ISO-8859-9"},
    {"88599", "ISO8859-9", "ISO-8859-9"},
    {"DOS437", "DOS437", "CP437"},
    {"DOS850", "DOS850", "CP850"},
    {"DOS852", "DOS852", "CP852"},
    {"DOS855", "DOS855", "CP855"},
    {"DOS857", "DOS857", "CP857"},
    {"DOS860", "DOS860", "CP860"},
    {"DOS861", "DOS861", "CP861"},
    {"DOS863", "DOS863", "CP863"},
    {"DOS864", "DOS864", "CP864"},
    {"DOS865", "DOS865", "CP865"},
    {"DOS866", "DOS866", "CP866"},
    {"DOS869", "DOS869", "CP869"},
    {"DOS932", "ANSI_932", "CP932"},
    {"MACINTOSH", "MACINTOSH", "MACINTOSH"},
};

// Brings a name to the form of the table's keys: "8859_1" becomes 88591 and "iso8859-1" becomes
// ISO88591. Upper case is made by arithmetic on a-z, so the locale plays no part.
std::string normalise(std::string_view name)
{
    std::string k;
    for (char c : name) {
        if (c == '_' || c == '-' || c == ' ' || c == '\t' || c == '\r')
            continue;
        k.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return k;
}

// The shortcut test of decode and encode; empty text counts as ASCII.
bool isAscii(std::string_view s) noexcept
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// Length of the UTF-8 sequence at s (0 if invalid) and its code point.
std::size_t utf8At(std::string_view s, char32_t& cp) noexcept
{
    if (s.empty())
        return 0;
    // Plain char may be signed; unsigned bytes keep the comparison with 0x80 and the masks below
    // right.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t n = 0;
    char32_t v = 0, min = 0;
    // The high bits of the lead byte give the length, the low bits the start of the value; min is
    // the smallest code point that needs that many bytes. A continuation byte or 0xF8 and above
    // cannot lead.
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        v = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        v = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        v = c & 0x07;
        min = 0x10000;
    } else
        return 0;
    if (s.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        v = (v << 6) | (b(i) & 0x3F);
    }
    // Refuses overlong forms (C0 80 gives 0, below min 0x80), values past U+10FFFF and surrogate
    // halves. cp is set only on success.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    cp = v;
    return n;
}

} // namespace

// Surrogate halves and values past U+10FFFF are replaced by U+FFFD, so what is appended is
// well-formed UTF-8 whatever the caller passes.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC gives E2, 82, AC, the reverse of utf8At.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Steps through the text one sequence at a time and stops at the first that utf8At refuses; empty
// text is valid.
bool isValidUtf8(std::string_view s) noexcept
{
    while (!s.empty()) {
        char32_t cp;
        std::size_t n = utf8At(s, cp);
        if (n == 0)
            return false;
        s.remove_prefix(n);
    }
    return true;
}

// These members are defaulted here because destroying a unique_ptr<Iconv> needs the complete
// Iconv, which the header only declares.
TextCodec::TextCodec() = default;
TextCodec::~TextCodec() = default;
TextCodec::TextCodec(TextCodec&&) noexcept = default;
TextCodec& TextCodec::operator=(TextCodec&&) noexcept = default;

// Answers nullopt both for a name outside the table and for one whose conversion iconv cannot open
// in either direction.
std::optional<TextCodec> TextCodec::forCodePage(std::string_view dwgCodePage)
{
    const std::string key = normalise(dwgCodePage);
    for (const auto& cp : kCodePages) {
        if (key != cp.key)
            continue;
        TextCodec codec;
        codec.m_name = cp.dxf;
        codec.m_iconvName = cp.iconv;
        // An empty iconv name means UTF-8: m_cv stays null, which is what decode and encode test.
        if (codec.m_iconvName.empty())
            return codec;
        // Held by the codec before the handles are opened, so an early return closes whichever of
        // them did open.
        codec.m_cv = std::make_unique<Iconv>();
        codec.m_cv->toUtf8 = iconv_open("UTF-8", cp.iconv);
        codec.m_cv->fromUtf8 = iconv_open(cp.iconv, "UTF-8");
        if (codec.m_cv->toUtf8 == reinterpret_cast<iconv_t>(-1)
            || codec.m_cv->fromUtf8 == reinterpret_cast<iconv_t>(-1))
            return std::nullopt;
        return codec;
    }
    return std::nullopt;
}

// Appends to out and adds to bad; neither is cleared, so a caller can count over many strings.
// Though const, it drives the codec's iconv handle, so one codec must not convert in two threads
// at once.
void TextCodec::decode(std::string_view bytes, std::string& out, std::size_t& bad) const
{
    if (isAscii(bytes)) {
        out.append(bytes);
        return;
    }
    if (!m_cv) {
        // UTF-8: keep valid sequences, replace the rest.
        while (!bytes.empty()) {
            char32_t cp;
            std::size_t n = utf8At(bytes, cp);
            if (n == 0) {
                appendUtf8(out, 0xFFFD);
                ++bad;
                // One byte is skipped for each failure, so a cut sequence E2 82 gives two U+FFFD
                // and adds 2 to bad.
                n = 1;
            } else {
                out.append(bytes.substr(0, n));
            }
            bytes.remove_prefix(n);
        }
        return;
    }
    // Puts the handle back into its initial state, since it is shared by all calls and may carry
    // shift state from an earlier string.
    iconv(m_cv->toUtf8, nullptr, nullptr, nullptr, nullptr);
    // iconv takes a char** but does not write to the input; it only moves the pointer.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r = iconv(m_cv->toUtf8, &in, &inLeft, &o, &oLeft);
        // What was converted before an error is in buf, so it is appended before the result is
        // looked at.
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r == static_cast<std::size_t>(-1)) {
            // The buffer is full: in and inLeft have already moved past what was converted, so the
            // next round goes on from there.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a lead byte at the end): one byte replaced.
            appendUtf8(out, 0xFFFD);
            ++bad;
            ++in;
            --inLeft;
            iconv(m_cv->toUtf8, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// Appends to out. A backslash in the text is not escaped, so an escape kept in it as text goes out
// unchanged.
void TextCodec::encode(std::string_view utf8, std::string& out) const
{
    if (!m_cv || isAscii(utf8)) {
        // Valid text is copied whole in one append; the walk by sequences runs only when some byte
        // must become '?'.
        if (!m_cv && !isValidUtf8(utf8)) {
            while (!utf8.empty()) {
                char32_t cp;
                std::size_t n = utf8At(utf8, cp);
                if (n == 0) {
                    out.push_back('?');
                    n = 1;
                } else
                    out.append(utf8.substr(0, n));
                utf8.remove_prefix(n);
            }
            return;
        }
        out.append(utf8);
        return;
    }
    iconv(m_cv->fromUtf8, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r = iconv(m_cv->fromUtf8, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            char32_t cp = 0;
            // iconv stops with in at the character it could not convert. Reading that character
            // again tells a valid one the page lacks, which becomes an escape, from a broken byte,
            // which becomes '?'.
            std::size_t n = utf8At(std::string_view(in, inLeft), cp);
            if (n == 0) {
                out.push_back('?');
                n = 1;
            } else {
                // \U+ takes four digits: a character past U+FFFF goes as the two
                // halves of its UTF-16 form, which the reader joins again.
                char esc[32];
                if (cp > 0xFFFF) {
                    // U+1F600 leaves v = 0xF600; its upper ten bits are 0x3D and its lower ten
                    // 0x200, so \U+D83D\U+DE00 is written, 14 characters.
                    const unsigned v = static_cast<unsigned>(cp) - 0x10000;
                    std::snprintf(esc, sizeof esc, "\\U+%04X\\U+%04X", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
                } else {
                    std::snprintf(esc, sizeof esc, "\\U+%04X", static_cast<unsigned>(cp));
                }
                out.append(esc);
            }
            in += n;
            inLeft -= n;
            iconv(m_cv->fromUtf8, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// The pieces are views into utf8, which must outlive them; joined in order they give the whole
// text again.
std::vector<std::string_view> splitForChunks(const TextCodec& codec, std::string_view utf8, std::size_t limit)
{
    std::vector<std::string_view> pieces;
    // A limit of 0 is taken as 1.
    if (limit == 0)
        limit = 1;
    std::string probe, carets;
    // Measures the whole text as it would be written, with carets and control characters in their
    // two-character form.
    if (holdsCaretOrControl(utf8)) {
        appendCarets(carets, utf8, true, false);
        codec.encode(carets, probe);
    } else {
        codec.encode(utf8, probe);
    }
    // The probe counts bytes, and no character costs more than its bytes, so text that passes here
    // surely fits. Text that fails may still fit by characters and goes through the loop.
    if (probe.size() <= limit) {
        pieces.push_back(utf8);
        return pieces;
    }
    // start is where the current piece begins, used its cost so far, pos the next unit to place.
    std::size_t start = 0, used = 0, pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        std::size_t n = utf8At(utf8.substr(pos), cp);
        std::size_t cost = 1;
        // True when count hex digits stand at from; a run past the end of the text is refused
        // before any byte is read.
        auto hexRun = [&](std::size_t from, std::size_t count) {
            if (from + count > utf8.size())
                return false;
            for (std::size_t k = from; k < from + count; ++k)
                if (!std::isxdigit(static_cast<unsigned char>(utf8[k])))
                    return false;
            return true;
        };
        if (n == 0) {
            n = 1;
        } else if (cp < 0x20 || cp == '^') {
            cost = 2; // in caret notation, never cut from its letter
        } else if (cp == '\\' && pos + 2 < utf8.size() && utf8[pos + 2] == '+'
                   && ((utf8[pos + 1] == 'U' && hexRun(pos + 3, 4)) || (utf8[pos + 1] == 'M' && hexRun(pos + 3, 5)))) {
            // An escape already in the text stays whole too.
            n = utf8[pos + 1] == 'U' ? 7 : 8;
            // Three characters of prefix and four digits for \U+, or five for \M+, each costing
            // one.
            cost = n;
        } else if (!codec.isUtf8() && cp >= 0x80) {
            // Encodes this one character on trial. With ISO8859-1 the euro sign comes out as
            // \U+20AC and costs 7, while a character the page has costs 1 even if it takes two
            // bytes. As cp is not a backslash, a result beginning with \U+ can only be encode's
            // escape.
            probe.clear();
            codec.encode(utf8.substr(pos, n), probe);
            if (probe.size() > 2 && probe[0] == '\\' && probe[1] == 'U' && probe[2] == '+')
                cost = probe.size();
        }
        // Cuts before the unit that would pass the limit: with ISO8859-1 and limit 10, "abcd" and
        // a euro sign make 4 + 7 = 11, so the cut falls before the euro sign. The test on pos
        // avoids empty pieces; a unit dearer than the limit stands alone.
        if (used + cost > limit && pos > start) {
            pieces.push_back(utf8.substr(start, pos - start));
            start = pos;
            used = 0;
        }
        used += cost;
        pos += n;
    }
    // Never empty: every cut is followed by at least one unit.
    pieces.push_back(utf8.substr(start));
    return pieces;
}

bool holdsCaretOrControl(std::string_view s) noexcept
{
    // Eight bytes at a time: whether any is below 0x20 or a caret (a zero
    // byte once xor-ed with carets), by the exact "has a byte less than"
    // test on the word; the last bytes one by one.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        // memcpy reads the word at any alignment; byte order does not matter, as the question is
        // only whether some byte matches.
        std::memcpy(&word, s.data() + i, sizeof word);
        const std::uint64_t carets = word ^ (kOnes * '^');
        // A line feed gives 0x0A - 0x20 = 0xEA with the high bit set, a caret xor-ed to 0 gives 0
        // - 1 = 0xFF. The masks with the inverted word drop bytes from 0x80 up, such as those of
        // UTF-8 sequences.
        if ((((word - kOnes * 0x20) & ~word) | ((carets - kOnes) & ~carets)) & kHighs)
            return true;
    }
    for (; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == '^')
            return true;
    }
    return false;
}

bool decodeCarets(std::string_view s, std::string& out)
{
    std::size_t i = s.find('^');
    if (i == std::string_view::npos)
        return false;
    out.assign(s.substr(0, i));
    for (; i < s.size(); ++i) {
        const char c = s[i];
        // A caret at the very end has no partner and is copied like any other character.
        if (c != '^' || i + 1 == s.size()) {
            out.push_back(c);
            continue;
        }
        const char next = s[i + 1];
        // '@' to '_' are 0x40 to 0x5F, so taking off '@' gives 0x00 to 0x1F: ^J is 0x4A - 0x40 =
        // 0x0A.
        if (next >= '@' && next <= '_') {
            out.push_back(static_cast<char>(next - '@'));
            ++i;
        } else if (next == ' ') {
            out.push_back('^');
            ++i;
        } else {
            // Only the caret is used up here; the next character is handled by the next round.
            out.push_back('^'); // a caret before any other character is itself
        }
    }
    return true;
}

// Without `all`, a caret is copied as it is, so decodeCarets undoes only the output written with
// `all`.
void appendCarets(std::string& out, std::string_view s, bool all, bool binary)
{
    for (char c : s) {
        const bool control = static_cast<unsigned char>(c) < 0x20;
        const bool must = c == '\0' || (!binary && (c == '\n' || c == '\r'));
        if (must || (all && control)) {
            out.push_back('^');
            // The reverse of decodeCarets: a line feed, 0x0A, plus 0x40 is 'J'.
            out.push_back(static_cast<char>(c + '@'));
        } else if (all && c == '^') {
            // The space keeps the caret from joining the next character: "^J" as text is written
            // "^ J", not a line feed.
            out.append("^ ");
        } else {
            out.push_back(c);
        }
    }
}

bool decodeText(std::string_view s, std::string& out)
{
    std::string carets;
    // Decoded into a buffer of its own, so that out stays untouched if neither pass finds
    // anything.
    const bool decoded = decodeCarets(s, carets);
    const std::string_view after = decoded ? std::string_view(carets) : s;
    if (decodeEscapes(after, out))
        return true;
    // There were carets but no escapes, so the first pass holds the result.
    if (decoded)
        out = std::move(carets);
    return decoded;
}

// The code point of a "\\U+XXXX" escape at s[i], if there is one.
[[nodiscard]] static bool hexEscapeAt(std::string_view s, std::size_t i, char32_t& cp)
{
    // All seven characters must lie within the text. cp may hold a partial value when the answer
    // is false, so callers use it only after true.
    if (i + 7 > s.size() || s[i] != '\\' || s[i + 1] != 'U' || s[i + 2] != '+')
        return false;
    cp = 0;
    for (std::size_t k = 3; k < 7; ++k) {
        const int d = hexDigit(s[i + k]);
        if (d < 0)
            return false;
        cp = (cp << 4) | static_cast<char32_t>(d);
    }
    return true;
}

bool decodeEscapes(std::string_view s, std::string& out)
{
    std::size_t first = std::string_view::npos;
    // Looks for the first \U+ or \M+ before touching out. The digits are not checked yet: a
    // malformed escape also makes the answer true, with its characters copied as they stand.
    for (std::size_t i = s.find('\\'); i != std::string_view::npos; i = s.find('\\', i + 1)) {
        if (i + 2 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'M') && s[i + 2] == '+') {
            first = i;
            break;
        }
    }
    if (first == std::string_view::npos)
        return false;
    out.assign(s.substr(0, first));
    std::size_t i = first;
    while (i < s.size()) {
        if (s[i] == '\\' && i + 2 < s.size() && s[i + 2] == '+') {
            if (s[i + 1] == 'U' && i + 7 <= s.size()) {
                char32_t cp = 0;
                if (hexEscapeAt(s, i, cp)) {
                    i += 7;
                    // The two halves of a character past U+FFFF come as two escapes;
                    // a half alone stands for no character.
                    char32_t low = 0;
                    // i is already past the first half. D83D and DE00 give 0x10000 + (0x3D << 10)
                    // + 0x200 = 0x1F600. If the second escape is no low half, i stays before it
                    // and it is decoded on its own.
                    if (cp >= 0xD800 && cp <= 0xDBFF && hexEscapeAt(s, i, low) && low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        i += 7;
                    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                        cp = 0xFFFD;
                    }
                    appendUtf8(out, cp);
                    continue;
                }
            } else if (s[i + 1] == 'M' && i + 8 <= s.size()) {
                // Indexed by the digit after \M+; 0 has no page, and the range check on page keeps
                // the null entry from being used.
                static constexpr const char* kPages[] = {nullptr,    "ANSI_932",  "ANSI_950",
                                                         "ANSI_949", "ANSI_1361", "ANSI_936"};
                int page = hexDigit(s[i + 3]);
                char bytes[2];
                bool ok = page >= 1 && page <= 5;
                for (std::size_t k = 0; ok && k < 2; ++k) {
                    int hi = hexDigit(s[i + 4 + 2 * k]), lo = hexDigit(s[i + 5 + 2 * k]);
                    ok = hi >= 0 && lo >= 0;
                    bytes[k] = static_cast<char>(hi * 16 + lo);
                }
                if (ok) {
                    // The two bytes are one character of that page, whatever the drawing's own
                    // code page is. If the codec cannot be opened, the escape stays in the text as
                    // written.
                    if (auto codec = TextCodec::forCodePage(kPages[page])) {
                        std::size_t bad = 0;
                        codec->decode(std::string_view(bytes, 2), out, bad);
                        i += 8;
                        continue;
                    }
                }
            }
        }
        // Ordinary characters and escapes that failed a check end here; moving on by one lets a
        // real escape right after a broken one still be found.
        out.push_back(s[i]);
        ++i;
    }
    return true;
}

} // namespace arx::dxf
