// What reading a DXF file reports: the code of the error that stopped it and
// of each repair it made. Each code has one status and one message (see
// dxfErrorStatus and dxfMessage in the tag layer); callers decide by the
// code, never by the words of the message.
#pragma once

#include <cstdint>

namespace arx {

enum class DxfErrorCode : std::uint8_t {
    None,
    // The file itself.
    NoSuchFile,
    CannotRead,
    IsAFolder,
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
};

} // namespace arx
