// Tag layer: ASCII and binary tags, value checks with line numbers, code
// pages and escapes, number text that round-trips.
#include "dxf/tags.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <random>

using namespace arx::dxf;

namespace {

struct ReadResult {
    std::vector<std::pair<int, std::string>> tags;
    std::optional<DxfError> error;
};

ReadResult readAll(std::string_view data, TagReaderOptions opt = {})
{
    ReadResult r;
    TagReader reader(data, opt);
    Tag t;
    while (reader.next(t)) {
        r.tags.emplace_back(t.code, std::string(t.text));
        if (t.code == 9 && t.text == "$ACADVER" && reader.next(t)) {
            r.tags.emplace_back(t.code, std::string(t.text));
            reader.setVersion(t.text);
        }
    }
    r.error = reader.error();
    return r;
}

using Tags = std::vector<std::pair<int, std::string>>;

} // namespace

TEST(DxfTagReader, AsciiForms)
{
    struct Case {
        const char* name;
        std::string input;
        Tags expected;
    };
    const Case cases[] = {
        {"plain", "0\nSECTION\n2\nHEADER\n", {{0, "SECTION"}, {2, "HEADER"}}},
        {"crlf and padded codes", "  0\r\nSECTION\r\n 10\r\n1.5\r\n", {{0, "SECTION"}, {10, "1.5"}}},
        {"bom",
         "\xEF\xBB\xBF"
         "0\nEOF\n",
         {{0, "EOF"}}},
        {"comment skipped", "999\nmade by hand\n0\nEOF\n", {{0, "EOF"}}},
        {"nothing read after EOF", "0\nEOF\ngarbage\n", {{0, "EOF"}}},
        {"string keeps its spaces", "1\n  two words  \n", {{1, "  two words  "}}},
        {"number trimmed", " 70\n     6 \n", {{70, "6"}}},
        {"trailing blank lines", "0\nEOF\n\n\n", {{0, "EOF"}}},
        {"last line without newline", "0\nEOF", {{0, "EOF"}}},
    };
    for (const auto& c : cases) {
        auto r = readAll(c.input);
        EXPECT_FALSE(r.error) << c.name << ": " << r.error->text();
        EXPECT_EQ(r.tags, c.expected) << c.name;
    }
}

// Lines are scanned sixteen bytes at a time: values of every length up
// to beyond several such runs, with a NUL anywhere in them (the rest of the line is
// dropped) and either line end, come out whole, and the next tag too.
TEST(DxfTagReader, LinesOfEveryLengthAndNul)
{
    for (const char* eol : {"\n", "\r\n"})
        for (std::size_t len = 0; len <= 140; ++len)
            for (std::size_t nul = 0; nul <= len; ++nul) {
                std::string value;
                for (std::size_t k = 0; k < len; ++k)
                    value.push_back(static_cast<char>('a' + k % 26));
                std::string expected = value;
                if (nul < len) {
                    value[nul] = '\0';
                    if (nul + 7 < len)
                        value[nul + 7] = '\0';
                    expected.resize(nul);
                }
                const std::string input =
                    std::string("1") + eol + value + eol + "  8" + eol + "L" + eol + "0" + eol + "EOF";
                auto r = readAll(input);
                ASSERT_FALSE(r.error) << len << " " << nul << ": " << r.error->text();
                EXPECT_EQ(r.tags, (Tags{{1, expected}, {8, "L"}, {0, "EOF"}})) << len << " " << nul;
            }
}

TEST(DxfTagReader, BadValuesNameTheLine)
{
    struct Case {
        std::string input;
        std::uint64_t line;
        const char* words;
    };
    const Case cases[] = {
        {"0\nLINE\n10\n1e999\n", 3, "not a number or out of range"},
        {"0\nLINE\n10\nabc\n", 3, "not a number"},
        {"0\nLINE\n10\nnan\n", 3, "not a number"},
        {"0\nLINE\n70\n70000\n", 3, "out of range"},
        {"0\nLINE\n90\n1.5\n", 3, "not an integer"},
        {"0\nLINE\nX1\n5\n", 3, "group code expected"},
        {"0\nLINE\n5000\n5\n", 3, "group code expected"},
        {"0\nLINE\n8\n", 3, "has no value"},
    };
    for (const auto& c : cases) {
        auto r = readAll(c.input);
        ASSERT_TRUE(r.error) << c.input;
        EXPECT_EQ(r.error->where, c.line) << c.input;
        EXPECT_NE(r.error->message.find(c.words), std::string::npos) << r.error->text();
        EXPECT_EQ(r.error->text().rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
    }
}

TEST(DxfTagReader, NumbersAreParsedOnce)
{
    TagReader reader("10\n-2.5e3\n70\n+12\n290\n1\n160\n-9000000000\n");
    Tag t;
    ASSERT_TRUE(reader.next(t));
    EXPECT_EQ(t.real, -2500.0);
    ASSERT_TRUE(reader.next(t));
    EXPECT_EQ(t.integer, 12);
    ASSERT_TRUE(reader.next(t));
    EXPECT_EQ(t.type, ValueType::Bool);
    EXPECT_EQ(t.integer, 1);
    ASSERT_TRUE(reader.next(t));
    EXPECT_EQ(t.integer, -9000000000LL);
}

TEST(DxfTagBinary, WriterAndReaderAgree)
{
    std::string out;
    auto codec = TextCodec::forCodePage("ANSI_936");
    ASSERT_TRUE(codec);
    {
        TagWriter w(out, true, &*codec);
        w.string(0, "SECTION");
        w.real(10, 0.1);
        w.integer(70, -3);
        w.integer(90, 123456789);
        w.integer(160, 1LL << 40);
        w.integer(290, 1);
        w.tag(310, "00FF10");
        w.string(1, "中文");
        w.tag(40, "2.5");
        w.string(0, "EOF");
    }
    TagReader reader(out, {.codePage = "ANSI_936"});
    EXPECT_TRUE(reader.binary());
    Tags got;
    Tag t;
    while (reader.next(t))
        got.emplace_back(t.code, std::string(t.text));
    ASSERT_FALSE(reader.error()) << reader.error()->text();
    const Tags expected = {{0, "SECTION"}, {10, "0.1"},     {70, "-3"},  {90, "123456789"}, {160, "1099511627776"},
                           {290, "1"},     {310, "00FF10"}, {1, "中文"}, {40, "2.5"},       {0, "EOF"}};
    EXPECT_EQ(got, expected);
}

TEST(DxfTagBinary, ShortCodesOfR12)
{
    std::string out;
    {
        TagWriter w(out, true, nullptr, true);
        w.string(0, "SECTION");
        w.integer(1071, 7);
        w.string(0, "EOF");
    }
    Tags got = readAll(out).tags;
    EXPECT_EQ(got, (Tags{{0, "SECTION"}, {1071, "7"}, {0, "EOF"}}));
}

TEST(DxfTagBinary, CutAtEveryByteStopsCleanly)
{
    std::string out;
    {
        TagWriter w(out, true, nullptr);
        w.string(0, "SECTION");
        w.real(10, 1.25);
        w.integer(90, 5);
        w.tag(310, "ABCD");
        w.string(0, "EOF");
    }
    for (std::size_t n = 22; n < out.size(); ++n) {
        auto r = readAll(std::string_view(out).substr(0, n));
        const bool complete = !r.tags.empty() && r.tags.back() == std::pair<int, std::string>{0, "EOF"};
        EXPECT_FALSE(complete) << n;
        if (r.error) {
            EXPECT_TRUE(r.error->binary);
            EXPECT_LE(r.error->where, n);
        }
    }
}

TEST(DxfTagText, CodePagesAndEscapes)
{
    struct Case {
        const char* codePage;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"ANSI_936", "\xD6\xD0\xCE\xC4", "中文"},
        {"GB2312", "\xD6\xD0\xCE\xC4", "中文"},
        {"ANSI_1252", "caf\xE9 \x80", "café €"},
        {"8859_1", "caf\xE9", "café"},
        {"ANSI_1251", "\xCF\xF0\xE8", "При"},
        {"ANSI_1252", "A\\U+4E2DB", "A中B"},
        {"ANSI_1252", "\\M+5D6D0", "中"},
        {"ANSI_1252", "\\U+12G4 stays", "\\U+12G4 stays"},
        // A double-byte character whose second byte is a backslash or a
        // caret in the file: neither is an escape nor a caret once decoded.
        {"ANSI_936", "\x95\\U+0041", "\xE6\x98\x9EU+0041"},
        {"ANSI_936", "\x95^J", "\xE6\x98\xA2J"},
        // A character past U+FFFF as the two halves of its UTF-16 form; a
        // half alone is no character.
        {"ANSI_1252", "a\\U+D83D\\U+DE00b",
         "a\xF0\x9F\x98\x80"
         "b"},
        {"ANSI_1252", "\\U+D83D x", "\xEF\xBF\xBD x"},
        {"ANSI_1252", "\\U+DE00\\U+D83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string input = "0\nSECTION\n1\n" + c.bytes + "\n";
        auto r = readAll(input, {.codePage = c.codePage});
        ASSERT_EQ(r.tags.size(), 2u) << c.codePage;
        EXPECT_EQ(r.tags[1].second, c.utf8) << c.codePage;
    }
}

TEST(DxfTagText, EncodeWritesEscapesForMissingCharacters)
{
    auto latin = TextCodec::forCodePage("ANSI_1252");
    auto gbk = TextCodec::forCodePage("ANSI_936");
    ASSERT_TRUE(latin && gbk);
    std::string out;
    latin->encode("café 中", out);
    EXPECT_EQ(out, "caf\xE9 \\U+4E2D");
    out.clear();
    // Past U+FFFF: two escapes, read back as the one character.
    latin->encode("\xF0\x9F\x98\x80", out);
    EXPECT_EQ(out, "\\U+D83D\\U+DE00");
    std::string back;
    ASSERT_TRUE(decodeEscapes(out, back));
    EXPECT_EQ(back, "\xF0\x9F\x98\x80");
    out.clear();
    gbk->encode("中文", out);
    EXPECT_EQ(out, "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(gbk->name(), "ANSI_936");
    EXPECT_FALSE(TextCodec::forCodePage("NO_SUCH_PAGE"));
}

TEST(DxfTagText, Utf8FromAc1021AndU_FFFDForBadBytes)
{
    const std::string head = "9\n$ACADVER\n1\nAC1021\n";
    auto good = readAll(head + "1\n中文\n", {.codePage = "ANSI_936"});
    EXPECT_EQ(good.tags.back().second, "中文");
    // Bytes that are not UTF-8 in a UTF-8 file: U+FFFD each, whatever the
    // file's code page (a code page the user names wins: see below).
    auto bad = readAll(head + "1\n\xD6\xD0\n", {.codePage = "ANSI_936"});
    EXPECT_EQ(bad.tags.back().second, "\uFFFD\uFFFD");
    // Before AC1021 the code page holds.
    auto old = readAll("9\n$ACADVER\n1\nAC1015\n1\n\xD6\xD0\n", {.codePage = "ANSI_936"});
    EXPECT_EQ(old.tags.back().second, "中");
}

TEST(DxfTagText, ForcedCodePageWinsOverUtf8)
{
    TagReader reader("9\n$ACADVER\n1\nAC1027\n1\n\xD6\xD0\n");
    ASSERT_TRUE(reader.setCodePage("ANSI_936", true));
    Tag t;
    std::string last;
    while (reader.next(t)) {
        if (t.code == 1 && t.text.starts_with("AC"))
            reader.setVersion(t.text);
        last = std::string(t.text);
    }
    EXPECT_EQ(last, "中");
}

TEST(DxfNumbers, ShortestTextRoundTrips)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> dist(-1e7, 1e7);
    for (int i = 0; i < 2000; ++i) {
        const double v = dist(rng) / 3.0;
        double back = 0.0;
        ASSERT_TRUE(parseDouble(formatDouble(v), back));
        EXPECT_EQ(back, v);
    }
    EXPECT_EQ(formatDouble(0.1), "0.1");
    EXPECT_EQ(formatDouble(2.0), "2.0");
    EXPECT_EQ(formatDouble(-0.0), "0.0");
    EXPECT_EQ(formatDouble(1e300), "1e+300");
}

// parseDouble reads short decimals itself; whatever it reads must be what
// from_chars reads, bit for bit, and what from_chars refuses it refuses.
TEST(DxfNumbers, ParseAgreesWithFromChars)
{
    auto fromChars = [](std::string_view s, double& v) {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
    };
    auto check = [&](const std::string& text) {
        double ours = 0.0, theirs = 0.0;
        const bool a = parseDouble(text, ours);
        const bool b = fromChars(text, theirs);
        ASSERT_EQ(a, b) << "'" << text << "'";
        if (a) {
            ASSERT_EQ(std::signbit(ours), std::signbit(theirs)) << text;
            ASSERT_EQ(ours, theirs) << "'" << text << "'";
        }
    };
    for (const char* text : {"0",
                             "-0",
                             "-0.0",
                             "0.0",
                             "1.",
                             ".5",
                             "-.5",
                             "007.25",
                             "0.000123",
                             "123.456",
                             "9007199254740992",
                             "9007199254740993",
                             "9007199254740993.0",
                             "0.1",
                             "0.30000000000000004",
                             "1234567890123456789",
                             "12345678901234567890",
                             "1.0000000000000000000001",
                             "0.0000000000000000000001",
                             "0.00000000000000000000001",
                             "3.14159265358979323846264338327950288",
                             "1e5",
                             "1E-5",
                             "2.5e+3",
                             "-",
                             ".",
                             "",
                             "1..2",
                             "1.2.3",
                             "--1",
                             "1-",
                             "0x10",
                             "inf",
                             "nan",
                             "1,5",
                             "12a"})
        check(text);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> len(1, 20), digit(0, 9), at(0, 20);
    for (int i = 0; i < 20000; ++i) {
        std::string text = (rng() & 1) ? "-" : "";
        const int n = len(rng), point = at(rng);
        for (int k = 0; k < n; ++k) {
            if (k == point)
                text.push_back('.');
            text.push_back(static_cast<char>('0' + digit(rng)));
        }
        check(text);
    }
    // Shortest texts of random doubles, from tiny to huge.
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> exp(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        char buf[40];
        const double v = std::ldexp(mant(rng), exp(rng));
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        check(std::string(buf, r.ptr));
    }
}

// Values of a drawing's usual sizes and few decimals are written without
// to_chars; the text must be to_chars's own, character for character.
TEST(DxfNumbers, ShortTextsAreThoseOfToChars)
{
    auto reference = [](double v) {
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, v == 0.0 ? 0.0 : v);
        std::string s(buf, r.ptr);
        if (s.find_first_of(".e") == std::string::npos)
            s += ".0";
        return s;
    };
    std::vector<double> values = {0.1,      -0.1,     0.099999, 0.5,     1.0,         -1.0,   12.0,     99999.0,
                                  100000.0, 123456.0, 10000.0,  1e8,     999999999.0, 1e9,    1844.375, -2011.2085,
                                  0.0625,   0.3,      1.0001,   1.00001, 2.5e-5,      123.45, -0.0,     1e-300};
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<std::int64_t> whole(-2000000000, 2000000000);
    for (int i = 0; i < 50000; ++i) {
        const int k = static_cast<int>(rng() % 7);
        values.push_back(static_cast<double>(whole(rng)) / std::pow(10.0, k));
        std::uint64_t bits = rng();
        double any = 0.0;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
    }
    for (double v : values)
        ASSERT_EQ(formatDouble(v), reference(v)) << v;
}

TEST(DxfNumbers, CommaLocaleChangesNothing)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    double v = 0.0;
    EXPECT_TRUE(parseDouble("1.5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(formatDouble(1.5), "1.5");
    std::setlocale(LC_ALL, saved.c_str());
}

namespace {

// What one string value comes back as from an ASCII or binary file: the
// decoded text and the value kept for writing back as read.
template <typename Take>
auto readTag(std::string_view file, Take take) -> decltype(take(Tag{}))
{
    TagReader reader(file, {.codePage = "UTF-8"});
    Tag t;
    while (reader.next(t))
        if (t.code == 1)
            return take(t);
    ADD_FAILURE() << "no value read" << (reader.error() ? ": " + reader.error()->text() : std::string());
    return {};
}

std::string readText(std::string_view file)
{
    return readTag(file, [](const Tag& t) { return std::string(t.text); });
}

std::pair<std::string, std::string> readValue(std::string_view file)
{
    return readTag(file, [](const Tag& t) { return std::pair(std::string(t.text), std::string(t.kept())); });
}

std::string writeValue(bool binary, bool kept, std::string_view value)
{
    std::string out;
    TagWriter w(out, binary, nullptr);
    if (kept)
        w.tag(1, value);
    else
        w.string(1, value);
    w.string(0, "EOF");
    return out;
}

// The written value of writeValue in ASCII, without its group code line.
std::string asciiValue(const std::string& file) { return file.substr(4, file.find('\n', 4) - 4); }

} // namespace

// Strings of the database go out in caret notation, in ASCII and binary
// alike (ezdxf reads both the same way), and read back as they were.
TEST(DxfTagText, ControlCharactersAndCaretsInCaretNotation)
{
    using namespace std::string_literals;
    struct Case {
        std::string text;    // as the database holds it
        std::string written; // the value in the file
    };
    const Case cases[] = {
        {"a\nb", "a^Jb"},
        {"a\tb", "a^Ib"},
        {"a\rb", "a^Mb"},
        {"a\0b"s, "a^@b"},
        {"\x1f", "^_"},
        {"\x1b[0m", "^[[0m"},
        {"a^b", "a^ b"},
        {"^", "^ "},
        {"x^Jy", "x^ Jy"},
        {"^^", "^ ^ "},
        {"\\S1^2;", "\\S1^ 2;"}, // MTEXT's stacking, as AutoCAD writes it
        {"中^\n文", "中^ ^J文"},
        {"a\x7f"
         "b",
         "a\x7f"
         "b"}, // DEL is no control character of the notation
    };
    for (const auto& c : cases) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(c.written + (binary ? " (binary)" : " (ASCII)"));
            const std::string file = writeValue(binary, false, c.text);
            if (binary)
                EXPECT_NE(file.find(c.written + '\0'), std::string::npos);
            else
                EXPECT_EQ(asciiValue(file), c.written);
            EXPECT_EQ(readText(file), c.text);
        }
    }
}

// Values as other programs write them: carets decoded before escapes, a
// caret before any other character kept as it is, and what is kept goes
// out as it came in, not encoded again.
TEST(DxfTagText, CaretsReadBeforeEscapesAndKeptAsRead)
{
    using namespace std::string_literals;
    struct Case {
        std::string file; // the value in an ASCII file
        std::string text; // decoded
    };
    const Case cases[] = {
        {"^a", "^a"},
        {"a^", "a^"},
        {"^ a", "^a"},
        {"^j", "^j"},
        {"^^", "\x1e"},
        {"\\U+005EJ", "^J"},
        {"\\U+000A", "\n"},
        {"a\\U+0000b", "a\0b"s},
        {"^\\U+0041", "\x1cU+0041"},
        {"^J\\U+4E2D", "\n中"},
        {"a\tb", "a\tb"},
        {"plain \\U+4E2D", "plain 中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = "  1\n" + c.file + "\n  0\nEOF\n";
        const auto [text, kept] = readValue(file);
        EXPECT_EQ(text, c.text);
        if (holdsCaretOrControl(text) || holdsCaretOrControl(c.file)) {
            EXPECT_EQ(kept, c.file);
            EXPECT_EQ(writeValue(false, true, kept), file);
        } else {
            EXPECT_EQ(kept, text); // nothing to keep apart: kept decoded, as ever
        }
    }
    // Kept from a binary file, where a line feed can stand as it is: in
    // ASCII it goes out in caret notation, so that the line does not end.
    const std::string bin = writeValue(true, true, "a\nb^c");
    EXPECT_NE(bin.find("a\nb^c"s + '\0'), std::string::npos);
    const auto [text, kept] = readValue(bin);
    EXPECT_EQ(text, "a\nb^c");
    EXPECT_EQ(asciiValue(writeValue(false, true, kept)), "a^Jb^c");
}

// A caret stays with its letter when MTEXT is cut into chunks.
TEST(DxfTagText, ChunksCountAndKeepCaretNotation)
{
    const TextCodec utf8;
    const std::string text = std::string(249, 'x') + "\t" + "y";
    const auto pieces = splitForChunks(utf8, text, 250);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], std::string(249, 'x'));
    EXPECT_EQ(pieces[1], "\ty");
    EXPECT_EQ(splitForChunks(utf8, std::string(248, 'x') + "^", 250).size(), 1u);
    EXPECT_EQ(splitForChunks(utf8, std::string(249, 'x') + "^", 250).size(), 2u);
}

// Whether a value needs caret notation is decided a word at a time: a
// control character or a caret is found wherever it stands, and bytes next
// to them in value (a space, the letters around a caret, UTF-8 bytes whose
// bits differ from a caret's in the top bit alone) are not taken for one.
TEST(DxfTagText, CaretsAndControlsFoundWhereverTheyStand)
{
    const unsigned char hits[] = {0x00, 0x01, 0x0A, 0x1F, '^'};
    const unsigned char misses[] = {' ', ']', '_', 'a', 0x7F, 0x80, 0x9F, 0xA0, 0xDE, 0xFF};
    for (std::size_t length = 0; length <= 19; ++length) {
        for (unsigned char filler : misses) {
            const std::string plain(length, static_cast<char>(filler));
            EXPECT_FALSE(holdsCaretOrControl(plain)) << length << " x " << int(filler);
            for (std::size_t at = 0; at < length; ++at) {
                for (unsigned char hit : hits) {
                    std::string s = plain;
                    s[at] = static_cast<char>(hit);
                    EXPECT_TRUE(holdsCaretOrControl(s)) << int(hit) << " at " << at << " of " << length;
                }
            }
        }
    }
}
