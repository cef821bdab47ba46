// Reading a resource script: a tokenizer that also runs the few
// preprocessor lines the script may hold, and a parser of the statements
// over it. Faults are thrown as a Diagnostic inside this file and caught
// once, in readScript.
#include "script.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "arx/winuser.h"
#include "constants.h"

namespace arxrc {

namespace {

namespace fs = std::filesystem;

// Carries a fault out of the lexer or the parser to readScript. Between them, Parser pulls tokens
// from Lexer one at a time and appends finished dialogs and icons to the Script, while Lexer runs
// the # lines it meets on the way and gives no token for them. Both share one map of defined
// names, so a name can be used once the lexer has passed its #define.
struct Fault {
    Diagnostic diagnostic;
};

// Being noreturn, it lets functions such as token() and term() end in a fault without returning a
// value.
[[noreturn]] void fail(const std::string& file, int line, const std::string& message)
{
    throw Fault{{file, line, message}};
}

// Binary mode keeps the bytes as stored, which the offsets inside an icon file depend on. On
// false, `out` may hold part of the file.
bool readFile(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool sameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z by hand, so the result does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A class name against an ASCII name, letter case aside.
bool sameNoCase(const std::u16string& a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    std::string narrow;
    for (char16_t c : a) {
        // Checked before narrowing, since the cast would drop the high byte: U+0142 would turn
        // into 'B' (0x42) and could match an ASCII name.
        if (c >= 0x80)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    return sameNoCase(narrow, b);
}

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number literal: decimal or 0x hexadecimal, with the C suffixes U and L;
// nothing when the text is no such literal or does not fit 32 bits.
enum class Literal { Ok, Bad, TooLarge };
// Sets `value` only when it returns Ok. A leading zero does not mean octal: "010" is 10.
Literal parseNumber(std::string_view text, std::int64_t& value)
{
    std::size_t i = 0;
    int base = 10;
    // A bare "0x" fails the length test, is read as a decimal 0 with the suffix "x", and so comes
    // out as Bad.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    std::uint64_t v = 0;
    const std::size_t digitsStart = i;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (isDigit(c))
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // The flag stays set once the value passes 32 bits. The first excess still fits the 64-bit
        // `v`, so a very long literal that wraps later is caught all the same.
        if (v > 0xFFFFFFFFu)
            tooLarge = true;
    }
    if (i == digitsStart)
        return Literal::Bad;
    const std::string_view suffix = text.substr(i);
    // Up to two suffix letters pass in any mix, such as U, UL or LL. The suffix is judged before
    // the size, so a malformed number is reported as malformed even when it is also too large.
    if (suffix.size() > 2)
        return Literal::Bad;
    for (char c : suffix)
        if (c != 'u' && c != 'U' && c != 'l' && c != 'L')
            return Literal::Bad;
    if (tooLarge)
        return Literal::TooLarge;
    value = static_cast<std::int64_t>(v);
    return Literal::Ok;
}

// Expects a code point that utf8 has already checked. U+1F600 becomes 0xF600 after the
// subtraction, and then the pair D83D DE00.
void appendUtf16(std::u16string& out, char32_t c)
{
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

enum class Kind { End, Name, Number, String, Punct };

// `text` is filled for each kind because fault messages print it; `number` and `string` have
// meaning only for their own kinds. `line` is where the token starts.
struct Token {
    Kind kind = Kind::End;
    std::string text; // the name, the number's literal, or the punctuation
    std::int64_t number = 0;
    std::u16string string;
    int line = 0;
};

using Defines = std::map<std::string, std::int64_t, std::less<>>;

// Tokens of one file. Preprocessor lines are run as they are met: a
// #define enters the shared names, an #include reads a header of such lines.
class Lexer {
public:
    // Takes the name table and the list of inputs by reference, so that a nested header's lexer
    // adds to the same ones; both must outlive the lexer.
    Lexer(std::string file, std::string text, Defines& defines, std::vector<std::string>& inputs, int depth)
        : m_file(std::move(file)), m_text(std::move(text)), m_defines(defines), m_inputs(inputs), m_depth(depth)
    {
        // Skips a UTF-8 byte order mark, which would otherwise be refused as a stray byte outside
        // a string.
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            m_pos = 3;
    }

    const std::string& file() const { return m_file; }
    int line() const { return m_line; }

    Token next()
    {
        for (;;) {
            skipSpaceAndComments();
            // The position stays at the end, so further calls give End again.
            if (m_pos >= m_text.size())
                return Token{Kind::End, "end of file", 0, {}, m_line};
            // A # counts only while nothing but blanks and comments has come before it on its
            // line; elsewhere it falls through to token(), which refuses it.
            if (m_text[m_pos] == '#' && m_lineStart) {
                directive();
                continue;
            }
            m_lineStart = false;
            return token();
        }
    }

private:
    // Gives a zero byte past the end, so callers may look ahead without testing the length first.
    char peek(std::size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }

    void skipSpaceAndComments()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
                m_lineStart = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '/' && peek(1) == '/') {
                // Stops in front of the line break, so that the branch above counts the line and
                // marks the next line's start.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (c == '/' && peek(1) == '*') {
                // Kept so that an unterminated comment is reported where it opens and not at the
                // end of the file.
                const int start = m_line;
                m_pos += 2;
                while (m_pos < m_text.size() && !(m_text[m_pos] == '*' && peek(1) == '/')) {
                    // Counts the line but leaves m_lineStart alone: as in C, a # behind a comment
                    // that began after a token starts no directive.
                    if (m_text[m_pos] == '\n')
                        ++m_line;
                    ++m_pos;
                }
                if (m_pos >= m_text.size())
                    fail(m_file, start, "unterminated comment");
                m_pos += 2;
            } else {
                return;
            }
        }
    }

    // The rest of the line, without its comment.
    std::string restOfLine()
    {
        std::string s;
        // The line break is left unread for skipSpaceAndComments to count.
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
            if (m_text[m_pos] == '/' && (peek(1) == '/' || peek(1) == '*')) {
                if (peek(1) == '/') {
                    while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                        ++m_pos;
                    break;
                }
                const std::size_t end = m_text.find("*/", m_pos + 2);
                // A line break found before the closing mark means the comment runs on to the next
                // line. That is refused, because a directive is handled as a single line.
                if (end == std::string::npos || m_text.find('\n', m_pos) < end)
                    fail(m_file, m_line, "a comment on a preprocessor line must end on it");
                m_pos = end + 2;
                // A comment becomes one space, so the words on its two sides do not run together.
                s.push_back(' ');
                continue;
            }
            s.push_back(m_text[m_pos++]);
        }
        // Also drops the carriage return of a CRLF file, which would otherwise become part of a
        // #define's value or hide an #include's closing quote.
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.pop_back();
        std::size_t first = s.find_first_not_of(" \t");
        return first == std::string::npos ? std::string() : s.substr(first);
    }

    void directive()
    {
        // Taken before the line is read, for the messages of define and include.
        const int line = m_line;
        ++m_pos; // '#'
        const std::string text = restOfLine();
        std::size_t i = 0;
        while (i < text.size() && isNameChar(text[i]))
            ++i;
        const std::string word = text.substr(0, i);
        std::string rest = text.substr(i);
        // With nothing but blanks left, the search gives npos and the erase empties the string.
        rest.erase(0, rest.find_first_not_of(" \t"));
        if (word == "define")
            define(line, rest);
        else if (word == "include")
            include(line, rest);
        else if (word == "pragma" && rest == "once")
            return; // a header of #define lines may be read twice alike
        else
            fail(m_file, line, "unknown directive #" + text + " (only #define, #include and #pragma once are taken)");
    }

    // Works out the value at once and stores a number, not text: a later change to a name used in
    // it has no effect here.
    void define(int line, const std::string& rest)
    {
        std::size_t i = 0;
        while (i < rest.size() && isNameChar(rest[i]))
            ++i;
        const std::string name = rest.substr(0, i);
        std::string value = rest.substr(i);
        value.erase(0, value.find_first_not_of(" \t"));
        if (name.empty() || !isNameStart(name[0]) || value.empty())
            fail(m_file, line, "#define NAME NUMBER expected");
        // The value: a number, negative or in parentheses, or a name defined before.
        std::string_view v = value;
        // Removes one pair of parentheses, and only from around the whole value. "(-1)" becomes
        // "-1" and then 1 with the sign noted, while "((1))" and "-(1)" end as 'is no number'.
        if (v.size() >= 2 && v.front() == '(' && v.back() == ')')
            v = v.substr(1, v.size() - 2);
        bool negative = false;
        if (!v.empty() && v.front() == '-') {
            negative = true;
            v.remove_prefix(1);
        }
        std::int64_t number = 0;
        if (!v.empty() && isDigit(v.front())) {
            const Literal l = parseNumber(v, number);
            if (l == Literal::Bad)
                fail(m_file, line, "bad number '" + std::string(v) + "' in #define " + name);
            if (l == Literal::TooLarge)
                fail(m_file, line, "number out of range: " + std::string(v));
        } else if (auto known = lookUp(v)) {
            number = *known;
        } else {
            fail(m_file, line, "#define " + name + ": '" + value + "' is no number");
        }
        if (negative)
            number = -number;
        // try_emplace leaves an existing entry untouched. An equal value is accepted, which is
        // what lets one header be included twice; a different one is a fault.
        auto [it, added] = m_defines.try_emplace(name, number);
        if (!added && it->second != number)
            fail(m_file, line, name + " defined again with another value");
    }

    // The script's own names come before the built-in constants. Parser::lookUp uses the same
    // order, so a name means the same in a #define and in a statement.
    std::optional<std::int64_t> lookUp(std::string_view name) const
    {
        if (auto it = m_defines.find(name); it != m_defines.end())
            return it->second;
        return namedConstant(name);
    }

    void include(int line, const std::string& rest)
    {
        // The length test keeps a lone quote from passing as both the opening and the closing one.
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
            fail(m_file, line, "#include \"file\" expected");
        // Ends the recursion when a header includes itself, directly or through others. The script
        // is at depth 0, so headers can reach depth 16.
        if (m_depth >= 16)
            fail(m_file, line, "#include nested too deeply");
        // Resolved against the folder of the file holding the #include, not the working directory.
        const fs::path path = (fs::path(m_file).parent_path() / rest.substr(1, rest.size() - 2)).lexically_normal();
        std::string text;
        if (!readFile(path, text))
            fail(m_file, line, "cannot read " + path.string());
        // A header included again is listed once, though its text is read and run each time.
        if (std::find(m_inputs.begin(), m_inputs.end(), path.string()) == m_inputs.end())
            m_inputs.push_back(path.string());
        Lexer header(path.string(), std::move(text), m_defines, m_inputs, m_depth + 1);
        // One call runs the whole header, since next() comes back only at a real token or at the
        // end. Any token other than End is therefore content a header may not have.
        const Token t = header.next();
        if (t.kind != Kind::End)
            fail(header.file(), t.line, "'" + t.text + "': an included header may hold only #define lines");
    }

    Token token()
    {
        Token t;
        t.line = m_line;
        const char c = m_text[m_pos];
        // Must come before the name test, or the prefix of L"text" would become a name of its own.
        // The prefix changes nothing: both forms give UTF-16.
        if ((c == 'L' || c == 'l') && peek(1) == '"') {
            ++m_pos;
            return string(t);
        }
        if (c == '"')
            return string(t);
        if (isNameStart(c)) {
            const std::size_t start = m_pos;
            while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
                ++m_pos;
            t.kind = Kind::Name;
            t.text = m_text.substr(start, m_pos - start);
            return t;
        }
        if (isDigit(c)) {
            const std::size_t start = m_pos;
            // Takes letters along with the digits, so "12abc" is one bad number and not 12
            // followed by a name.
            while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
                ++m_pos;
            t.kind = Kind::Number;
            t.text = m_text.substr(start, m_pos - start);
            const Literal l = parseNumber(t.text, t.number);
            if (l == Literal::Bad)
                fail(m_file, t.line, "bad number '" + t.text + "'");
            if (l == Literal::TooLarge)
                fail(m_file, t.line, "number out of range: " + t.text);
            return t;
        }
        if (std::string_view(",|(){}-+~").find(c) != std::string_view::npos) {
            ++m_pos;
            t.kind = Kind::Punct;
            t.text = std::string(1, c);
            return t;
        }
        std::ostringstream what;
        // Printable ASCII is shown as itself and other bytes in hexadecimal. The cast through
        // unsigned char keeps a byte such as 0xC3 from printing as ffffffc3 where char is signed.
        if (static_cast<unsigned char>(c) < 0x80 && c >= ' ')
            what << "unexpected character '" << c << "'";
        else
            what << "unexpected byte 0x" << std::hex << static_cast<unsigned>(static_cast<unsigned char>(c))
                 << " outside a string";
        fail(m_file, t.line, what.str());
    }

    // A quoted string: "" stands for a quote; backslash escapes \n \r \t
    // \\ \" \a (0x08, which the platform's compiler gives it: menus use it
    // to right-align), \x with up to four hexadecimal digits and \ with up
    // to three octal digits. The bytes between are UTF-8.
    Token string(Token& t)
    {
        t.kind = Kind::String;
        t.text = "string";
        ++m_pos; // opening quote
        for (;;) {
            // A raw line break ends the search for the closing quote, so a string cannot span
            // lines.
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                fail(m_file, t.line, "unterminated string");
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                // Tested before the string is closed: "a""b" is one string holding a"b.
                if (peek(1) == '"') {
                    t.string.push_back(u'"');
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return t;
            }
            if (c == '\\') {
                escape(t);
                continue;
            }
            if (c < 0x80) {
                t.string.push_back(c);
                ++m_pos;
                continue;
            }
            utf8(t);
        }
    }

    void escape(Token& t)
    {
        const char e = peek(1);
        // Steps over the backslash and the letter together, so the digit loops below begin at what
        // follows them. At the end of the text `e` is a zero byte, which ends in a fault below.
        m_pos += 2;
        switch (e) {
        case 'n': t.string.push_back(u'\n'); return;
        case 'r': t.string.push_back(u'\r'); return;
        case 't': t.string.push_back(u'\t'); return;
        case 'a': t.string.push_back(u'\x08'); return;
        case '\\': t.string.push_back(u'\\'); return;
        case '"': t.string.push_back(u'"'); return;
        case 'x': {
            unsigned v = 0;
            int n = 0;
            // Stops after four digits even if more follow: \x00e9b gives U+00E9 and then the
            // letter b. The value goes in as one raw UTF-16 unit, without the checks utf8 makes.
            for (; n < 4 && std::isxdigit(static_cast<unsigned char>(peek())); ++n, ++m_pos) {
                const char h = peek();
                v = v * 16 + static_cast<unsigned>(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
            }
            if (n == 0)
                fail(m_file, t.line, "\\x without hexadecimal digits");
            t.string.push_back(static_cast<char16_t>(v));
            return;
        }
        default:
            if (e >= '0' && e <= '7') {
                unsigned v = static_cast<unsigned>(e - '0');
                // Starts at 1 because `e` was the first digit. \1012 gives octal 101, the letter
                // A, and then the character 2.
                for (int n = 1; n < 3 && peek() >= '0' && peek() <= '7'; ++n, ++m_pos)
                    v = v * 8 + static_cast<unsigned>(peek() - '0');
                t.string.push_back(static_cast<char16_t>(v));
                return;
            }
            // Given its own message because a backslash right before the line's end leaves the
            // string open.
            if (e == '\n' || e == '\0')
                fail(m_file, t.line, "unterminated string");
            fail(m_file, t.line, std::string("unknown escape \\") + e);
        }
    }

    // Decodes one sequence at the current position. The lead byte tells how many bytes follow and
    // gives the top bits: C3 A9 is 3 shifted by six, plus 0x29, which makes U+00E9.
    void utf8(Token& t)
    {
        const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
        int extra;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            fail(m_file, t.line, "invalid UTF-8 in a string");
        }
        for (int i = 1; i <= extra; ++i) {
            // A sequence cut off by the end of the text reads a zero byte here and fails the test
            // for a continuation byte.
            const unsigned char d = static_cast<unsigned char>(peek(static_cast<std::size_t>(i)));
            if ((d & 0xC0) != 0x80)
                fail(m_file, t.line, "invalid UTF-8 in a string");
            cp = (cp << 6) | (d & 0x3F);
        }
        // The least code point that needs each length, indexed by the number of extra bytes. It
        // refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogate values are refused
        // too, so appendUtf16 never gets one.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            fail(m_file, t.line, "invalid UTF-8 in a string");
        appendUtf16(t.string, cp);
        m_pos += static_cast<std::size_t>(extra) + 1;
    }

    std::string m_file;
    std::string m_text;
    Defines& m_defines;
    std::vector<std::string>& m_inputs;
    int m_depth;
    std::size_t m_pos = 0;
    int m_line = 1;
    // True until a token is read on the current line; decides whether a # opens a directive.
    bool m_lineStart = true;
};

// How a control statement makes its control: the class, whether it takes a
// text, and the styles it adds before the script's own.
struct ControlStatement {
    // Compared as a whole word without regard to case, so PUSHBUTTON does not match DEFPUSHBUTTON.
    std::string_view keyword;
    bool hasText;
    // Written to the template in place of a class name, so it must not be 0, which dialogTemplate
    // takes as 'use the name'.
    std::uint16_t classOrdinal;
    // Joined with WS_CHILD and WS_VISIBLE in control(). The script's own style then starts from
    // the sum and can take bits away with NOT.
    std::uint32_t defaultStyle;
};

constexpr ControlStatement kControlStatements[] = {
    {"LTEXT", true, 0x0082, SS_LEFT | WS_GROUP},
    {"RTEXT", true, 0x0082, SS_RIGHT | WS_GROUP},
    {"CTEXT", true, 0x0082, SS_CENTER | WS_GROUP},
    {"PUSHBUTTON", true, 0x0080, BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", true, 0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"GROUPBOX", true, 0x0080, BS_GROUPBOX},
    {"EDITTEXT", false, 0x0081, ES_LEFT | WS_BORDER | WS_TABSTOP},
};

// The predefined window classes a CONTROL statement may name, which the
// template carries by number.
constexpr std::pair<std::string_view, std::uint16_t> kPredefinedClasses[] = {
    {"Button", 0x0080},  {"Edit", 0x0081},      {"Static", 0x0082},
    {"ListBox", 0x0083}, {"ScrollBar", 0x0084}, {"ComboBox", 0x0085},
};

// Used only when a dialog has no STYLE statement; one that is given replaces it entirely.
constexpr std::uint32_t kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;

std::string dialogName(std::uint16_t id) { return "dialog " + std::to_string(id); }

// Recursive descent with one token of lookahead. Each parsing method finds its first token in
// m_token and leaves there the first token after what it consumed.
class Parser {
public:
    // Reads the first token at once, so constructing a Parser can already throw a Fault.
    Parser(Lexer& lexer, Defines& defines, Script& out) : m_lexer(lexer), m_defines(defines), m_out(out) { advance(); }

    void script()
    {
        while (m_token.kind != Kind::End)
            resource();
    }

private:
    // Replaces the current token, so anything needed from it must be copied or moved out first.
    void advance() { m_token = m_lexer.next(); }
    [[noreturn]] void failHere(const std::string& message) { fail(m_lexer.file(), m_token.line, message); }

    // Keywords match in any letter case, unlike defined names and constants, which lookUp compares
    // exactly.
    bool atKeyword(std::string_view keyword) const
    {
        return m_token.kind == Kind::Name && sameNoCase(m_token.text, keyword);
    }
    bool atPunct(char c) const { return m_token.kind == Kind::Punct && m_token.text[0] == c; }
    std::string shown() const { return m_token.kind == Kind::String ? "a string" : "'" + m_token.text + "'"; }

    void comma(const char* after)
    {
        if (!atPunct(','))
            failHere(std::string("',' expected after ") + after + ", not " + shown());
        advance();
    }

    std::optional<std::int64_t> lookUp(std::string_view name) const
    {
        if (auto it = m_defines.find(name); it != m_defines.end())
            return it->second;
        return namedConstant(name);
    }

    // A number, a defined name or a constant, negated (-), complemented (~)
    // or in parentheses.
    std::int64_t term()
    {
        if (atPunct('-')) {
            advance();
            // The sign binds to one term only, tighter than | and +: -2 + 5 is 3.
            return -term();
        }
        if (atPunct('~')) {
            advance();
            // Complements all 64 bits; style() later cuts the result to 32.
            return ~term();
        }
        if (atPunct('(')) {
            advance();
            const std::int64_t v = expression();
            if (!atPunct(')'))
                failHere("')' expected, not " + shown());
            advance();
            return v;
        }
        if (m_token.kind == Kind::Number) {
            const std::int64_t v = m_token.number;
            advance();
            return v;
        }
        if (m_token.kind == Kind::Name) {
            // Caught before the lookup, so NOT in an ordinary number gets its own message and not
            // 'unknown constant'.
            if (sameNoCase(m_token.text, "NOT"))
                failHere("NOT is taken only in a style");
            auto v = lookUp(m_token.text);
            if (!v)
                failHere("unknown constant '" + m_token.text + "'");
            advance();
            return *v;
        }
        failHere("a number expected, not " + shown());
    }

    // Terms joined by |, + and -.
    std::int64_t expression()
    {
        // All three operators rank alike and apply from left to right, unlike C: 4 | 1 + 4 is 9
        // here, where C gives 5. Parentheses set another order.
        std::int64_t v = term();
        for (;;) {
            if (atPunct('|')) {
                advance();
                v |= term();
            } else if (atPunct('+')) {
                advance();
                v += term();
            } else if (atPunct('-')) {
                advance();
                v -= term();
            } else {
                return v;
            }
        }
    }

    // A style: terms joined by |, each setting its bits in `base`, or, after
    // NOT, clearing them; left to right, as the platform's compiler reads it.
    std::uint32_t style(std::uint32_t base)
    {
        // Starts from the caller's bits, so a script can remove a default: with WS_CHILD |
        // WS_VISIBLE as the base, NOT WS_VISIBLE leaves WS_CHILD.
        std::uint64_t v = base;
        for (;;) {
            const bool clear = atKeyword("NOT");
            if (clear)
                advance();
            // Reads a term and not an expression, so NOT covers just the next name or parenthesis
            // and the | stays for this loop. The mask drops the high bits that a ~ or a minus
            // sets.
            const std::uint64_t bits = static_cast<std::uint64_t>(term()) & 0xFFFFFFFFu;
            v = clear ? (v & ~bits) : (v | bits);
            if (!atPunct('|'))
                return static_cast<std::uint32_t>(v);
            advance();
        }
    }

    std::int16_t coordinate(const char* what)
    {
        // Saved first, because evaluating the expression moves m_token on, perhaps to a later
        // line.
        const int line = m_token.line;
        const std::int64_t v = expression();
        if (v < -32768 || v > 32767)
            fail(m_lexer.file(), line, std::string(what) + " out of range: " + std::to_string(v));
        return static_cast<std::int16_t>(v);
    }
    std::uint32_t dword(const char* what)
    {
        const int line = m_token.line;
        const std::int64_t v = expression();
        // Takes the signed and the unsigned 32-bit ranges together, so an id of -1 (IDC_STATIC)
        // and one of 0xFFFFFFFF are both accepted and give the same bits.
        if (v < -2147483648LL || v > 0xFFFFFFFFLL)
            fail(m_lexer.file(), line, std::string(what) + " out of range: " + std::to_string(v));
        return static_cast<std::uint32_t>(v);
    }
    // `most` must not exceed 0xFFFF, or the cast could lose bits; font() passes 0xFF for the
    // fields it narrows to a byte.
    std::uint16_t small(const char* what, std::int64_t most)
    {
        const int line = m_token.line;
        const std::int64_t v = expression();
        if (v < 0 || v > most)
            fail(m_lexer.file(), line, std::string(what) + " out of range: " + std::to_string(v));
        return static_cast<std::uint16_t>(v);
    }
    std::u16string quoted(const char* what)
    {
        if (m_token.kind != Kind::String)
            failHere(std::string(what) + " expected as a quoted string, not " + shown());
        // Moved out before advance() overwrites the token.
        std::u16string s = std::move(m_token.string);
        advance();
        return s;
    }

    void resource()
    {
        const int line = m_token.line;
        // An unsupported statement usually begins with a name where the id should be. Checking
        // here names that problem, where expression() would only report an unknown constant.
        if (m_token.kind == Kind::Name && !lookUp(m_token.text))
            failHere("'" + m_token.text + "' is neither a statement taken here nor a defined id");
        // The id may be a sum such as BASE + 1; it ends at the statement's keyword, which is no
        // operator.
        const std::int64_t id = expression();
        if (id < 1 || id > 0xFFFF)
            fail(m_lexer.file(), line, "resource id out of range: " + std::to_string(id));
        if (atKeyword("DIALOGEX")) {
            advance();
            dialog(static_cast<std::uint16_t>(id), line);
        } else if (atKeyword("ICON")) {
            advance();
            icon(static_cast<std::uint16_t>(id), line);
        } else {
            failHere("unknown resource statement " + shown() + " (DIALOGEX and ICON are taken)");
        }
    }

    void dialog(std::uint16_t id, int line)
    {
        // Compares with dialogs only, so an icon may carry the same id: the two are told apart by
        // resource type.
        for (const Dialog& d : m_out.dialogs)
            if (d.id == id)
                fail(m_lexer.file(), line, dialogName(id) + " is defined twice");
        Dialog d;
        d.id = id;
        d.x = coordinate("x");
        comma("x");
        d.y = coordinate("y");
        comma("y");
        d.cx = coordinate("width");
        comma("the width");
        d.cy = coordinate("height");
        if (atPunct(',')) {
            advance();
            d.helpId = dword("help id");
        }
        // Optional, so that an explicit STYLE 0 is kept apart from no STYLE at all, which gets the
        // default.
        std::optional<std::uint32_t> style;
        bool caption = false;
        for (;;) {
            if (atKeyword("STYLE")) {
                advance();
                // Needs `this->` because the local variable hides the method of the same name. A
                // repeated STYLE replaces the earlier one.
                style = this->style(0);
            } else if (atKeyword("EXSTYLE")) {
                advance();
                d.exStyle = this->style(0);
            } else if (atKeyword("CAPTION")) {
                advance();
                d.caption = quoted("the caption");
                caption = true;
            } else if (atKeyword("FONT")) {
                advance();
                font(d);
            } else if (atKeyword("BEGIN") || atPunct('{')) {
                break;
            } else if (m_token.kind == Kind::End) {
                failHere(dialogName(id) + ": BEGIN expected before the end of the file");
            } else {
                failHere(dialogName(id) + ": unknown statement " + shown()
                         + " (STYLE, EXSTYLE, CAPTION, FONT and BEGIN are taken)");
            }
        }
        // Settled after the loop because the statements come in any order: a STYLE after CAPTION
        // would otherwise wipe out WS_CAPTION.
        d.style = style ? *style : kDefaultDialogStyle;
        if (caption)
            d.style |= WS_CAPTION;
        // Makes the style bit and the font agree. dialogTemplate writes font fields by the bit
        // alone, so the bit without a FONT statement is refused.
        if (d.hasFont)
            d.style |= DS_SETFONT;
        else if (d.style & DS_SETFONT)
            fail(m_lexer.file(), line, dialogName(id) + ": style DS_SETFONT without a FONT statement");
        // The line of BEGIN, kept so that a missing END points to the block left open and not to
        // the end of the file.
        const int begin = m_token.line;
        advance();
        for (;;) {
            if (atKeyword("END") || atPunct('}')) {
                advance();
                break;
            }
            if (m_token.kind == Kind::End)
                fail(m_lexer.file(), begin, dialogName(id) + ": missing END for this BEGIN");
            d.controls.push_back(control());
        }
        // The dialog and its `true` in `order` are added together, and only once END is read;
        // resources() relies on one flag for each stored item.
        m_out.dialogs.push_back(std::move(d));
        m_out.order.push_back(true);
    }

    // Size and typeface are required. Weight, italic and charset may be left off from the right,
    // and those left off keep the values Dialog starts with.
    void font(Dialog& d)
    {
        d.hasFont = true;
        d.pointSize = small("point size", 0xFFFF);
        comma("the point size");
        d.typeface = quoted("the typeface");
        if (!atPunct(','))
            return;
        advance();
        d.weight = small("weight", 0xFFFF);
        if (!atPunct(','))
            return;
        advance();
        d.italic = static_cast<std::uint8_t>(small("italic", 0xFF));
        if (!atPunct(','))
            return;
        advance();
        d.charset = static_cast<std::uint8_t>(small("charset", 0xFF));
    }

    void position(Control& c)
    {
        c.x = coordinate("x");
        comma("x");
        c.y = coordinate("y");
        comma("y");
        c.cx = coordinate("width");
        comma("the width");
        c.cy = coordinate("height");
    }

    // Reads the optional tail by position: style, extended style, help id. None can be skipped by
    // an empty place, so a help id needs the extended style before it. CONTROL passes false
    // because its style stands before the position.
    void trailingStyles(Control& c, bool withStyle)
    {
        if (withStyle && atPunct(',')) {
            advance();
            c.style = style(c.style);
        }
        if (atPunct(',')) {
            advance();
            c.exStyle = style(0);
        }
        if (atPunct(',')) {
            advance();
            c.helpId = dword("help id");
        }
    }

    Control control()
    {
        Control c;
        if (atKeyword("CONTROL")) {
            advance();
            c.text = quoted("the control's text");
            comma("the text");
            c.id = dword("id");
            comma("the id");
            const std::u16string cls = quoted("the window class");
            // Sets the number for a predefined class in any letter case; a class not found leaves
            // it at 0 and is kept by name.
            for (const auto& [name, ordinal] : kPredefinedClasses)
                if (sameNoCase(cls, name))
                    c.classOrdinal = ordinal;
            if (c.classOrdinal == 0)
                c.className = cls;
            comma("the class");
            // CONTROL adds nothing for the class, so even a Button gets WS_TABSTOP only if the
            // script names it.
            c.style = style(WS_CHILD | WS_VISIBLE);
            comma("the style");
            position(c);
            trailingStyles(c, false);
            return c;
        }
        for (const ControlStatement& s : kControlStatements) {
            if (!atKeyword(s.keyword))
                continue;
            advance();
            // EDITTEXT has no text, so its id follows the keyword directly.
            if (s.hasText) {
                c.text = quoted("the control's text");
                comma("the text");
            }
            c.id = dword("id");
            comma("the id");
            c.classOrdinal = s.classOrdinal;
            c.style = WS_CHILD | WS_VISIBLE | s.defaultStyle;
            position(c);
            trailingStyles(c, true);
            return c;
        }
        failHere(shown() + ": a control statement or END expected");
    }

    void icon(std::uint16_t id, int line)
    {
        for (const Icon& i : m_out.icons)
            if (i.id == id)
                fail(m_lexer.file(), line, "icon " + std::to_string(id) + " is defined twice");
        const std::u16string name = quoted("the icon's file name");
        std::string utf8;
        for (char16_t c : name) {
            if (c >= 0x80)
                fail(m_lexer.file(), line, "an icon's file name must be ASCII");
            // The platform's scripts write folders with backslashes.
            utf8.push_back(c == u'\\' ? '/' : static_cast<char>(c));
        }
        const fs::path path = (fs::path(m_lexer.file()).parent_path() / utf8).lexically_normal();
        std::string bytes;
        if (!readFile(path, bytes))
            fail(m_lexer.file(), line, "cannot read icon file " + path.string());
        // Recorded once the file has been read, so that the depfile makes the build watch the icon
        // as well.
        m_out.inputs.push_back(path.string());
        Icon icon;
        icon.id = id;
        std::string why;
        // Filled in a local Icon, so an icon file that fails halfway leaves no entry in the
        // Script.
        if (!readIconFile(bytes, icon, why))
            fail(m_lexer.file(), line, path.string() + " is no icon file: " + why);
        m_out.icons.push_back(std::move(icon));
        m_out.order.push_back(false);
    }

    // An .ico file: a directory (reserved 0, type 1, count) of 16-byte
    // entries, each giving an image's size and offset in the file.
    static bool readIconFile(const std::string& file, Icon& icon, std::string& why)
    {
        // Goes through an unsigned byte because char may be signed. None of these three readers
        // checks bounds, so the size tests below must come before each use.
        auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(file[at]); };
        auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(byte(at) | (byte(at + 1) << 8)); };
        auto dword = [&](std::size_t at) { return word(at) | (static_cast<std::uint32_t>(word(at + 2)) << 16); };
        // The length is tested first; the words are read only when all six bytes are there.
        if (file.size() < 6 || word(0) != 0 || word(2) != 1) {
            why = "no icon directory";
            return false;
        }
        const std::size_t count = word(4);
        // One image needs at least 22 bytes: 6 for the header and 16 for its entry. Past this
        // test, each entry can be read without further checks.
        if (count == 0 || file.size() < 6 + 16 * count) {
            why = count == 0 ? "no images" : "the directory ends early";
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t e = 6 + 16 * i;
            IconImage image;
            image.width = byte(e);
            image.height = byte(e + 1);
            image.colorCount = byte(e + 2);
            image.reserved = byte(e + 3);
            image.planes = word(e + 4);
            image.bitCount = word(e + 6);
            // Held in 64 bits so that the sum below cannot wrap: offset 0xFFFFFFF0 plus size 0x20
            // is 0x100000010, which in 32 bits would be 0x10 and pass.
            const std::uint64_t size = dword(e + 8);
            const std::uint64_t offset = dword(e + 12);
            // Refusing a size of 0 also keeps cppSource from writing an empty array for an image.
            if (size == 0 || offset + size > file.size()) {
                why = "image " + std::to_string(i + 1) + " lies outside the file";
                return false;
            }
            image.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                               file.begin() + static_cast<std::ptrdiff_t>(offset + size));
            icon.images.push_back(std::move(image));
        }
        return true;
    }

    Lexer& m_lexer;
    Defines& m_defines;
    Script& m_out;
    // The one token of lookahead: read from the lexer but not yet consumed.
    Token m_token;
};

} // namespace

bool readScript(const std::string& path, Script& out, Diagnostic& error)
{
    // Clears what an earlier call left. After a fault `out` may hold the resources read so far, so
    // it is a result only when this returns true.
    out = Script{};
    std::string text;
    if (!readFile(path, text)) {
        error = {path, 0, "cannot read the script"};
        return false;
    }
    // The script itself heads the inputs; headers and icon files follow as they are read.
    out.inputs.push_back(path);
    try {
        // Declared before the lexer and the parser, which keep references to it.
        Defines defines;
        Lexer lexer(path, std::move(text), defines, out.inputs, 0);
        Parser parser(lexer, defines, out);
        parser.script();
    } catch (const Fault& f) {
        error = f.diagnostic;
        return false;
    }
    return true;
}

} // namespace arxrc
