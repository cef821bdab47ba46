// The one table of DXF reading problems: each error code with its kind (the
// entity layer turns a kind into the status a read answers) and its message, each repair warning with its message. A
// message's {} are filled with its arguments in order.
#include "dxf/tags.h"

#include <array>
#include <cstddef>

namespace arx::dxf {
namespace {

// Turns error and warning codes into message text, and error codes into their kind. Two constant
// tables hold one row per code at the index of its enum value, so a lookup is a plain array
// access; static_asserts check that order and the table sizes at compile time. dxfMessage picks
// the row and fill puts the caller's arguments into its {} marks. placeText words a position
// separately, and DxfError::text puts it before the message.
struct ErrorEntry {
    DxfErrorCode code;
    DxfErrorKind kind;
    std::string_view text;
};

// A new code needs its row at the same position as in the enum. None sits at index 0 with an empty
// text, so its message is an empty string.
constexpr ErrorEntry kErrors[] = {
    {DxfErrorCode::None, DxfErrorKind::None, ""},
    {DxfErrorCode::NoSuchFile, DxfErrorKind::FileNotFound, "no such file: '{}'"},
    {DxfErrorCode::CannotRead, DxfErrorKind::FileAccess, "cannot read '{}'"},
    {DxfErrorCode::IsAFolder, DxfErrorKind::FileAccess, "'{}' is a folder, not a drawing"},
    {DxfErrorCode::NotARegularFile, DxfErrorKind::FileAccess, "'{}' is not a regular file, not a drawing"},
    {DxfErrorCode::UnknownCodePageOption, DxfErrorKind::BadOption, "unknown code page '{}'"},
    {DxfErrorCode::GroupCodeExpected, DxfErrorKind::BadGroupCode, "group code expected, found '{}'"},
    {DxfErrorCode::InvalidGroupCode, DxfErrorKind::BadGroupCode, "invalid group code {}"},
    {DxfErrorCode::ValueMissing, DxfErrorKind::EndOfFile, "unexpected end of file: group code {} has no value"},
    {DxfErrorCode::CutInBinaryTag, DxfErrorKind::EndOfFile, "unexpected end of file in a binary tag"},
    {DxfErrorCode::CutInString, DxfErrorKind::EndOfFile, "unexpected end of file in a string value"},
    {DxfErrorCode::NotANumber, DxfErrorKind::BadValue, "value '{}' of group code {} is not a number or out of range"},
    {DxfErrorCode::NotAnInteger, DxfErrorKind::BadValue,
     "value '{}' of group code {} is not an integer or out of range"},
    {DxfErrorCode::NotFinite, DxfErrorKind::BadValue, "value of group code {} is not a finite number"},
    {DxfErrorCode::CutInSection, DxfErrorKind::EndOfFile, "unexpected end of file in section {} (begun at line {})"},
    {DxfErrorCode::NoSection, DxfErrorKind::BadSequence, "no SECTION found: this is not a DXF file"},
    {DxfErrorCode::SectionExpected, DxfErrorKind::BadSequence, "0/SECTION expected, found group code {} '{}'"},
    {DxfErrorCode::SectionWithoutName, DxfErrorKind::BadSequence, "SECTION without its name (group code 2)"},
    {DxfErrorCode::TableWithoutName, DxfErrorKind::BadSequence, "TABLE without its name (group code 2)"},
    {DxfErrorCode::RecordOutsideTable, DxfErrorKind::BadSequence, "record {} outside a TABLE"},
    {DxfErrorCode::HeaderVariableExpected, DxfErrorKind::BadSequence,
     "header variable (group code 9) expected, found 0/{}"},
};

// Has no kind, unlike an error: dxfErrorKind answers for error codes only.
struct WarningEntry {
    DxfWarningCode code;
    std::string_view text;
};

// The {} marks have no numbers, so a reworded text must keep their order or its callers must
// change too. VertexCount takes the stated count first and the real one second: "5" and "4" give
// "LWPOLYLINE says it has 5 vertices and has 4; read as it has them".
constexpr WarningEntry kWarnings[] = {
    {DxfWarningCode::NoEof, "the file ends without 0/EOF"},
    {DxfWarningCode::UnknownCodePage, "unknown code page '{}'; texts read as {}"},
    {DxfWarningCode::NoEndtab, "table {} has no ENDTAB"},
    {DxfWarningCode::HeaderAfterEndsec, "header variables follow the header's ENDSEC; read as part of the header"},
    {DxfWarningCode::NoEndsec, "section {} (begun at {}) has no ENDSEC; it ends here"},
    {DxfWarningCode::EndtabWithoutTable, "ENDTAB without TABLE"},
    {DxfWarningCode::FollowersWithoutSeqend, "{} without SEQEND"},
    {DxfWarningCode::UnknownVersion, "$ACADVER '{}' is no version this program knows; read and saved as {}"},
    {DxfWarningCode::HandseedNoHandle, "$HANDSEED '{}' is no handle; handles are counted from the objects"},
    {DxfWarningCode::HeaderVariableTwice, "header variable {} appears twice; the last one holds"},
    {DxfWarningCode::CurrentLayerMissing, "$CLAYER names layer '{}', which is missing; layer 0 is current"},
    {DxfWarningCode::UnknownTable, "unknown table {} kept as read"},
    {DxfWarningCode::TableTwice, "table {} appears twice; its second copy is merged into the first"},
    {DxfWarningCode::RecordInOtherTable, "{} in table {} left out"},
    {DxfWarningCode::RecordWithoutName, "{} without a name left out"},
    {DxfWarningCode::RecordTwice, "{} '{}' appears twice in its table; the second one is left out"},
    {DxfWarningCode::BlockWithoutName, "BLOCK without a name; its entities are kept in a block named *U"},
    {DxfWarningCode::BlockInsideBlock, "BLOCK inside a BLOCK: the first one ends here"},
    {DxfWarningCode::BlockWithoutEndblk, "the last BLOCK has no ENDBLK"},
    {DxfWarningCode::EndblkWithoutBlock, "ENDBLK without BLOCK"},
    {DxfWarningCode::EntityOutsideBlock, "{} outside a BLOCK; put into model space"},
    {DxfWarningCode::TableCountOutOfRange,
     "table {} gives {} as its record count, which does not fit a 16-bit value; the count is advisory, all "
     "records are read, and it is saved as 32767"},
    {DxfWarningCode::VertexCount, "LWPOLYLINE says it has {} vertices and has {}; read as it has them"},
    {DxfWarningCode::ZeroZScale, "INSERT has a z scale of 0; read as 1"},
    {DxfWarningCode::VertexRefused, "VERTEX refused by its POLYLINE; left out"},
    {DxfWarningCode::PolylineWithoutSeqend, "POLYLINE without SEQEND; one is added when saving"},
    {DxfWarningCode::ValueNotModelled, "{} holds a value the drawing cannot model (a radius or scale of 0, an "
                                       "alignment out of range, a layer or colour refused); kept as read"},
    {DxfWarningCode::BlockMissing,
     "INSERT {} refers to block '{}', which the drawing does not define; it shows nothing"},
    {DxfWarningCode::BlockInsideItself,
     "INSERT {} places block '{}' inside itself; the reference is kept but not followed"},
    {DxfWarningCode::EntryWithoutName, "dictionary entry without a name (group code 3) left out"},
    {DxfWarningCode::EntryNamesNothing, "dictionary entry '{}' names no object; left out"},
    {DxfWarningCode::EntryRefused, "dictionary entry '{}' refused; left out"},
    {DxfWarningCode::EntryDangling,
     "dictionary entry '{}' points to handle {}, which is not in the drawing; it is left out when saving"},
    {DxfWarningCode::DataTableKeptAsRead, "DATATABLE: {}; kept as read"},
    {DxfWarningCode::PointerDangling, "pointer to handle {}, which is not in the drawing"},
    {DxfWarningCode::R12MarkersLeftOut,
     "subclass markers and owners (group codes 100 and 330) have no place in an R12 file; they are left out"},
    {DxfWarningCode::NoValidHandle, "{} has no valid handle; given handle {}"},
    {DxfWarningCode::HandleTaken, "{} has handle {}, which another object has already; given handle {}"},
    {DxfWarningCode::ObjectRefused, "{} could not be added ({}); left out"},
    {DxfWarningCode::BadCharacters, "texts hold {} bytes that are no characters of the code page; shown as U+FFFD "
                                    "(name the code page to fix)"},
    {DxfWarningCode::NulCharacters, "{} string values hold a NUL (^@ or \\U+0000), which the drawing's texts and names "
                                    "cannot hold; left out of them (kept where a value is kept as read)"},
};

// Each table lists every code once, in the order of its enum.
template <typename Entry, std::size_t N>
constexpr bool inEnumOrder(const Entry (&entries)[N])
{
    // A swapped, doubled or skipped row puts some code at an index other than its own value: a
    // second row for code 2 at index 3 fails, as 2 is not 3.
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(entries[i].code) != i)
            return false;
    return true;
}
// These checks let the lookups below index by code without a search; a misplaced row stops the
// build instead of giving another code's message.
static_assert(inEnumOrder(kErrors));
static_assert(inEnumOrder(kWarnings));
// The order check alone would pass a table that lacks its last rows. Comparing the size with the
// named code plus one catches that; when a code is added after it in the enum, the name here must
// move along with the new row.
static_assert(std::size(kErrors) == static_cast<std::size_t>(DxfErrorCode::HeaderVariableExpected) + 1);
static_assert(std::size(kWarnings) == static_cast<std::size_t>(DxfWarningCode::NulCharacters) + 1);

// Works in one pass over the text. Inserted arguments are not scanned again, so a file name that
// itself holds {} appears as it is. A mark without an argument left vanishes, surplus arguments
// are ignored, and a brace without its partner right after it is copied.
std::string fill(std::string_view text, MessageArgs args)
{
    std::string out;
    // Only saves reallocations; longer arguments still make the string grow.
    out.reserve(text.size() + 32);
    auto arg = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // With "abc" and "40", "value '{}' of group code {} is not a number or out of range"
        // becomes "value 'abc' of group code 40 is not a number or out of range".
        if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}') {
            if (arg != args.end())
                out += *arg++;
            // Steps over '{' here and over '}' by the loop's own increment.
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

// The code must be one of the enum's values, since the index is not checked at run time; the same
// holds for both dxfMessage functions.
DxfErrorKind dxfErrorKind(DxfErrorCode code) noexcept { return kErrors[static_cast<std::size_t>(code)].kind; }

// The result owns its text, so the arguments need to live only as long as the call.
std::string dxfMessage(DxfErrorCode code, MessageArgs args)
{
    return fill(kErrors[static_cast<std::size_t>(code)].text, args);
}

// Chosen by the type of the code: warnings and errors are both numbered from 0, so the same number
// means a different row in each table.
std::string dxfMessage(DxfWarningCode code, MessageArgs args)
{
    return fill(kWarnings[static_cast<std::size_t>(code)].text, args);
}

std::string placeText(std::uint64_t where, bool binary)
{
    return (binary ? "byte offset " : "line ") + std::to_string(where);
}

} // namespace arx::dxf
