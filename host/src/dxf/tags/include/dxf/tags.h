// DXF tag layer: group-code/value pairs read from and written to ASCII and
// binary DXF, with text decoded to UTF-8 and numbers parsed without the locale.
//
// This layer knows group codes and their value types, code pages, the caret
// notation of control characters, the \U+XXXX and \M+NXXXX escapes and the
// binary sentinel; it knows nothing of
// sections, entities or the drawing database. It holds the one table of
// reading problems (their statuses and messages) that the layers above
// report through as well.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/diagnostics.h"

namespace arx::dxf {

// The type of the value that a group code carries (DXF reference, "Group code
// value types"). Binary DXF stores each type in its own width.
enum class ValueType : std::uint8_t {
    String, // text, names, handles (ASCII hex)
    Double, // 8 bytes in binary
    Int16,  // 2 bytes in binary
    Int32,  // 4 bytes
    Int64,  // 8 bytes
    Bool,   // 290-299: 1 byte in binary, 0/1 in ASCII
    Binary, // 310-319, 1004: hex text in ASCII, length-prefixed bytes in binary
};

// Value type of a group code; codes the reference does not list are strings.
ValueType valueTypeOf(int code) noexcept;
inline bool isNumeric(ValueType t) noexcept { return t != ValueType::String && t != ValueType::Binary; }

// One group-code/value pair. `text` is the value as text: for strings UTF-8
// with carets and escapes decoded (see decodeText), for numbers as written in
// the file (binary numbers are turned into their shortest round-trip text).
// Numbers are parsed once by the reader into `real` or `integer`. The views
// stay valid until the reader's scratch is reset (see TagReader::resetScratch)
// and the input stays alive.
struct Tag {
    int code = 0;
    ValueType type = ValueType::String;
    // The string holds a caret or a control character, as written or once
    // decoded: keeping `text` and writing it again would not give the file's
    // value back (`^a` and `^ a` both read as "^a"), so what is kept is `raw`.
    // (Beside the type, so that a tag takes 64 bytes: a record's tags are
    // held together, a data table's in the hundred thousands.)
    bool keepRaw = false;
    std::string_view text;
    // A string as in the file, only decoded from its code page (carets and
    // escapes as written); empty for other types.
    std::string_view raw{};
    // The value to keep for writing back as read (TagWriter::tag).
    std::string_view kept() const { return keepRaw ? raw : text; }
    double real = 0.0;        // Double
    std::int64_t integer = 0; // Int16/Int32/Int64/Bool
    std::uint64_t where = 0;  // 1-based line of the group code (ASCII) or byte offset (binary)
};

// An owned tag, for content kept as read and for tags built in code.
struct OwnedTag {
    int code = 0;
    std::string text; // UTF-8 / number text as in Tag::text
    bool operator==(const OwnedTag&) const = default;
};

// ----- problems ------------------------------------------------------------

// The arguments put into a message's {} in order.
using MessageArgs = std::initializer_list<std::string_view>;
// What sort of failure an error is; DxfErrorKind::None for None.
DxfErrorKind dxfErrorKind(DxfErrorCode code) noexcept;
// The message of a code, with its arguments put in.
std::string dxfMessage(DxfErrorCode code, MessageArgs args = {});
std::string dxfMessage(DxfWarningCode code, MessageArgs args = {});
// "line 12" (ASCII) or "byte offset 345" (binary).
std::string placeText(std::uint64_t where, bool binary);

// Where and why reading stopped. `where` is a line (ASCII) or a byte offset
// (binary), as `binary` says; `message` is the code's message.
struct DxfError {
    DxfErrorCode code = DxfErrorCode::None;
    std::string message;
    std::uint64_t where = 0;
    bool binary = false;
    // "line 12: message" or "byte offset 345: message".
    std::string text() const;
};

// ----- numbers -------------------------------------------------------------

// Shortest text that reads back to the same double; integral values get ".0"
// so that other readers see a real. Non-finite values are written as 0.0.
std::string formatDouble(double value);
void appendDouble(std::string& out, double value);

// Strict parsers: the whole text (spaces around it allowed) must be the
// number. parseDouble refuses out-of-range values such as 1e999 and NaN/inf.
[[nodiscard]] bool parseDouble(std::string_view text, double& out) noexcept;
[[nodiscard]] bool parseInteger(std::string_view text, std::int64_t& out) noexcept;

// ----- text encodings ------------------------------------------------------

// Converts between UTF-8 and a drawing's code page. The code page is named as
// in $DWGCODEPAGE (ANSI_936, ANSI_1252, ...) or by the spellings found in the
// wild (GB2312, GBK, 8859_1, CP1252, UTF-8).
class TextCodec {
public:
    // UTF-8 codec: decode validates, encode copies.
    TextCodec();
    ~TextCodec();
    TextCodec(TextCodec&&) noexcept;
    TextCodec& operator=(TextCodec&&) noexcept;

    // Codec for a $DWGCODEPAGE name; none if the name is unknown to us or iconv.
    [[nodiscard]] static std::optional<TextCodec> forCodePage(std::string_view dwgCodePage);
    // The canonical $DWGCODEPAGE spelling ("ANSI_936"), "UTF-8" for UTF-8.
    const std::string& name() const { return m_name; }
    bool isUtf8() const { return m_iconvName.empty(); }

    // Bytes of the file -> UTF-8. Bytes that are not valid in the code page
    // become U+FFFD and count in `bad`. Escapes are not touched here.
    void decode(std::string_view bytes, std::string& out, std::size_t& bad) const;
    // UTF-8 -> bytes of the file; a character the code page lacks is written
    // as \U+XXXX. Invalid UTF-8 input bytes become '?'.
    void encode(std::string_view utf8, std::string& out) const;

private:
    struct Iconv;
    std::string m_name = "UTF-8";
    std::string m_iconvName;
    std::unique_ptr<Iconv> m_cv;
};

// The caret notation of ASCII control characters in string values (DXF
// reference, "Group code value types"): `^@` to `^_` stand for U+0000 to
// U+001F (`^J` a line feed, `^I` a tab), `^ ` for a caret itself. A caret
// before any other character, or at the end, is that caret. Answers false
// (out untouched) when the text holds no caret.
bool decodeCarets(std::string_view utf8, std::string& out);
// Appends the text in caret notation: with `all`, every control character
// below U+0020 and every caret; without, only the characters a value of the
// file cannot hold as they are (a NUL, and in ASCII a line feed or carriage
// return, which would end the line), so that a value kept as read goes out as
// it came in.
void appendCarets(std::string& out, std::string_view utf8, bool all, bool binary);
// True when the text holds a caret or a character below U+0020.
bool holdsCaretOrControl(std::string_view utf8) noexcept;
// A string value as the database holds it: carets decoded first, then
// \U+XXXX and \M+NXXXX escapes (so `\U+005EJ` is a caret and a J, and
// `^\` a control character before the letters that follow). Answers false
// (out untouched) when there is nothing to decode.
[[nodiscard]] bool decodeText(std::string_view utf8, std::string& out);

// Decodes \U+XXXX (a Unicode code point) and \M+NXXXX (a double-byte
// character of code page N: 1 Japanese 932, 2 Traditional Chinese 950,
// 3 Korean 949, 4 Johab 1361, 5 Simplified Chinese 936) in UTF-8 text.
// Answers false (out untouched) when the text holds no escape.
[[nodiscard]] bool decodeEscapes(std::string_view utf8, std::string& out);

// Cuts UTF-8 text into pieces whose written form holds at most `limit`
// characters each (MTEXT's 250-character chunks): a character of the code
// page counts one, one it lacks counts as its \U+XXXX escape, a control
// character or a caret two (its caret notation). No piece
// splits a character or an escape, so a reader decoding each piece alone
// reads the same text. One piece (maybe empty) when the text fits.
std::vector<std::string_view> splitForChunks(const TextCodec& codec, std::string_view utf8, std::size_t limit = 250);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);
bool isValidUtf8(std::string_view s) noexcept;

// ----- reading -------------------------------------------------------------

struct TagReaderOptions {
    // Code page of strings before $DWGCODEPAGE is known and for files older than
    // AC1021; setEncoding changes it while reading.
    std::string codePage = "ANSI_1252";
    // Decode carets and \U+ and \M+ escapes in string values (decodeText);
    // false: `text` is `raw`.
    bool decodeEscapes = true;
};

// Pulls tags from a whole file held in memory. ASCII or binary is detected
// from the sentinel; a UTF-8 byte order mark is skipped. Comments (999) are
// skipped. Reading stops after the tag 0/EOF.
class TagReader {
public:
    explicit TagReader(std::string_view data, TagReaderOptions options = {});
    ~TagReader();

    bool binary() const { return m_binary; }
    // Next tag; false at the end of input or on error (see error()).
    [[nodiscard]] bool next(Tag& tag);
    // Pushes one tag back; the next call to next() answers it again.
    void unread(const Tag& tag);
    // For a tag pushed back right after it was read: forgets it, so that the
    // next call to next() reads it from the file again, in the code page
    // set since (a header variable's name read while looking for the end of
    // $DWGCODEPAGE).
    void rereadPushed();
    const std::optional<DxfError>& error() const { return m_error; }
    // Sets an error at `where` unless there is one already (used by the
    // layers above for errors of sequence).
    void fail(DxfErrorCode code, std::uint64_t where, MessageArgs args = {});
    // Position of the next unread byte and the line it is on.
    std::uint64_t offset() const { return m_pos; }
    std::uint64_t line() const { return m_line; }
    bool atEof() const { return m_eofSeen; }

    // The file's version is known ($ACADVER): from AC1021 on strings are UTF-8
    // and the code page is ignored unless forced.
    void setVersion(std::string_view acadver);
    // $DWGCODEPAGE, or the user's choice when `forced` (which then also holds
    // for files from AC1021 on). Unknown names keep the current codec and answer false.
    [[nodiscard]] bool setCodePage(std::string_view name, bool forced = false);
    const TextCodec& codec() const { return *m_codec; }
    // Strings whose bytes did not decode (replaced by U+FFFD) so far.
    std::size_t badCharacters() const { return m_bad; }
    // String values that hold a NUL once decoded (^@, \U+0000) so far.
    std::size_t nulCharacters() const { return m_nuls; }

    // While set, values of 16-bit group codes read from an ASCII file may be
    // any integer (a TABLE head's record count, which programs write past
    // 16 bits); the layer above judges them.
    void acceptWideShorts(bool accept) { m_wideShorts = accept; }

    // Decoded strings live in a scratch the caller resets at a point where no
    // earlier Tag is used any more (the structure layer does it per record).
    void resetScratch() { m_scratchUsed = 0; }

private:
    [[nodiscard]] bool nextAscii(Tag& tag);
    [[nodiscard]] bool nextBinary(Tag& tag);
    std::string_view takeLine();
    std::string_view takeLineCarefully();
    [[nodiscard]] bool finishValue(Tag& tag, std::string_view raw);
    std::string& scratch();
    void setError(DxfErrorCode code, std::uint64_t where, MessageArgs args = {});

    std::string_view m_data;
    TagReaderOptions m_options;
    bool m_binary = false;
    bool m_binaryShortCodes = false; // R12 binary: one-byte group codes
    std::uint64_t m_pos = 0;
    std::uint64_t m_line = 1;
    std::uint64_t m_lastPos = 0; // where the last tag read from the file began
    std::uint64_t m_lastLine = 1;
    bool m_eofSeen = false;
    bool m_wideShorts = false;
    bool m_forcedCodePage = false;
    bool m_utf8Strings = false;
    std::optional<Tag> m_pushed;
    std::string m_pushedText;
    std::string m_pushedRaw;
    bool m_pushedOwn = false; // the pushed tag's strings are the copies above
    std::optional<DxfError> m_error;
    std::unique_ptr<TextCodec> m_codec;
    std::unique_ptr<TextCodec> m_utf8Codec;
    std::size_t m_bad = 0;
    std::size_t m_nuls = 0;
    std::deque<std::string> m_scratch;
    std::size_t m_scratchUsed = 0;
    std::string m_work;
};

// ----- writing -------------------------------------------------------------

// Appends tags to a byte buffer in ASCII (group code right-aligned in three
// columns, lines ending in \n) or binary DXF. Strings are given in UTF-8 and
// encoded with the codec; numbers in text form are checked and converted.
// Strings of the database go out in caret notation (string()); strings kept
// as read (tag()) as they came in.
class TagWriter {
public:
    // Starts the output (the binary sentinel). `shortCodes`: one-byte group
    // codes, as R12 binary files have them.
    TagWriter(std::string& out, bool binary, const TextCodec* codec, bool shortCodes = false);
    bool binary() const { return m_binary; }
    // The codec strings are encoded with; null: UTF-8 copied as given.
    const TextCodec* codec() const { return m_codec; }
    void setCodec(const TextCodec* codec) { m_codec = codec; }

    // A string as the database holds it: control characters and carets in
    // caret notation, then encoded with the codec.
    void string(int code, std::string_view utf8);
    void real(int code, double value);
    void integer(int code, std::int64_t value);
    void point(int code, double x, double y);
    void point(int code, double x, double y, double z);
    // A tag as text (kept tags, header values): numbers are parsed and written
    // by type; a number that does not parse is written as text in ASCII and
    // as 0 in binary. A string is written as kept (Tag::kept), carets as they
    // are, only a character the file cannot hold there put in caret notation.
    void tag(int code, std::string_view text);
    void tag(const OwnedTag& t) { tag(t.code, t.text); }
    // The largest handle written so far as an object's own (group code 5, and
    // 105 of DIMSTYLE); 0 for none.
    std::uint64_t largestHandle() const { return m_largestHandle; }

private:
    void code(int code);
    void raw(std::string_view bytes);
    void text(int code, std::string_view utf8, bool allCarets);
    std::string& m_out;
    bool m_binary;
    bool m_shortCodes;
    const TextCodec* m_codec;
    std::string m_work;
    std::string m_carets;
    std::uint64_t m_largestHandle = 0;
};

} // namespace arx::dxf
