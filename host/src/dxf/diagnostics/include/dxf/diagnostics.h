// What reading a DXF file reports: the code of the error that stopped it and
// of each repair it made. Each code has one kind and one message (see
// dxfErrorKind and dxfMessage in the tag layer), and each kind one status (the
// entity layer's); callers decide by the code, never by the words of the
// message.
#pragma once

#include <cstdint>

namespace arx {

// The sorts of failure, as a caller tells them apart; the entity layer gives
// each the status a read answers.
enum class DxfErrorKind : std::uint8_t {
    None,
    FileNotFound,
    FileAccess,
    BadOption,
    BadGroupCode,
    BadValue,
    EndOfFile,
    BadSequence,
};

enum class DxfErrorCode : std::uint8_t {
    None,
    // The file itself.
    NoSuchFile,
    CannotRead,
    IsAFolder,
    NotARegularFile,       // a FIFO, a device or a socket: opening it could wait for ever
    UnknownCodePageOption, // the code page the caller named
    // Tags.
    GroupCodeExpected,
    InvalidGroupCode,
    ValueMissing,
    CutInBinaryTag,
    CutInString,
    NotANumber,
    NotAnInteger,
    NotFinite,
    // Structure.
    CutInSection,
    NoSection,
    SectionExpected,
    SectionWithoutName,
    TableWithoutName,
    RecordOutsideTable,
    HeaderVariableExpected,
};

enum class DxfWarningCode : std::uint8_t {
    // Structure.
    NoEof,
    UnknownCodePage,
    NoEndtab,
    HeaderAfterEndsec,
    NoEndsec,
    EndtabWithoutTable,
    FollowersWithoutSeqend,
    // Header.
    UnknownVersion,
    HandseedNoHandle,
    HeaderVariableTwice,
    CurrentLayerMissing,
    // Tables and blocks.
    UnknownTable,
    TableTwice,
    RecordInOtherTable,
    RecordWithoutName,
    RecordTwice,
    BlockWithoutName,
    BlockInsideBlock,
    BlockWithoutEndblk,
    EndblkWithoutBlock,
    EntityOutsideBlock,
    TableCountOutOfRange,
    // Entities.
    VertexCount,
    ZeroZScale,
    VertexRefused,
    PolylineWithoutSeqend,
    ValueNotModelled,
    BlockMissing,
    BlockInsideItself,
    // Objects.
    EntryWithoutName,
    EntryNamesNothing,
    EntryRefused,
    EntryDangling,
    DataTableKeptAsRead,
    PointerDangling,
    // Any record.
    R12MarkersLeftOut,
    NoValidHandle,
    HandleTaken,
    ObjectRefused,
    // The whole file.
    BadCharacters,
    NulCharacters,
};

} // namespace arx
