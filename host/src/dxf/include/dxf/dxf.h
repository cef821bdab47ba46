// Opening and saving drawings as DXF: the host's one way in and out of files.
//
// Reading builds a database from ASCII or binary DXF (R12 to R2018). What the
// host models becomes its database objects under the handles of the file;
// everything else is kept as read and written back in place. A damaged file
// gives an error naming the line (ASCII) or byte offset (binary) where
// reading stopped, or loads with repairs listed in the result.
//
// Writing produces the version the drawing was read with (a new drawing:
// AC1032, ASCII, UTF-8), ASCII or binary as read. Saving to a path writes a
// new file next to it and renames it over the old one, which is kept as
// "<name>.bak"; on any failure the old file is left as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "arx/database.h"
#include "base/replacefile.h"
#include "dxf/diagnostics.h"

namespace arx {

struct DxfReadOptions {
    // Code page for texts, overriding the file's own $DWGCODEPAGE (and UTF-8
    // of files from AC1021 on), for a drawing whose code page is wrong:
    // "ANSI_936", "GBK", "ANSI_1252", ... Empty: the file's own.
    std::string codePage;
};

// A problem met while reading and how it was repaired.
struct DxfReadWarning {
    DxfWarningCode code = DxfWarningCode::NoEof;
    std::uint64_t where = 0;  // line (ASCII) or byte offset (binary); 0: the file as a whole
    std::uint64_t handle = 0; // of the object it concerns; 0: none
    // For the user, naming the line and the handle where there is one
    // ("line 15: LINE has no valid handle; given handle 2B").
    std::wstring text;
};

struct DxfReadResult {
    // The drawing; null when reading failed.
    std::unique_ptr<AcDbDatabase> database;
    // For a failure: what went wrong (the status follows from the code) and
    // where, for the user ("line 1234: value 'abc' of group code 10 is not a
    // number").
    Acad::ErrorStatus status = Acad::eOk;
    DxfErrorCode errorCode = DxfErrorCode::None;
    std::wstring errorText;
    std::uint64_t errorWhere = 0; // line (ASCII) or byte offset (binary)
    bool binary = false;
    // Problems met and how they were repaired, in file order (those of the
    // file as a whole last); empty for a sound file.
    std::vector<DxfReadWarning> warnings;
};

// Reads a drawing file. eFileNotFound / eFileAccessErr when it cannot be
// read, eBadDxfSequence / eInvalidDxfCode / eEndOfFile / eInvalidFieldValue
// for a damaged one (see errorText).
[[nodiscard]] DxfReadResult readDxfFile(const std::filesystem::path& path, const DxfReadOptions& options = {});
// The same from a descriptor open for reading, from its start; the
// descriptor stays open and its offset as it was, so a record lock the
// process holds on the file is kept (closing any descriptor of a file drops
// the process's locks on it). `path` names the file in messages.
[[nodiscard]] DxfReadResult readDxfDescriptor(int fd, const std::filesystem::path& path,
                                              const DxfReadOptions& options = {});
// The same from bytes in memory.
[[nodiscard]] DxfReadResult readDxfBytes(std::string_view bytes, const DxfReadOptions& options = {});

struct DxfWriteOptions {
    // "AC1009" (R12), "AC1015" (R2000) ... "AC1032" (R2018). Empty: the version
    // the drawing was read with. A drawing holding objects R12 cannot carry
    // (dictionaries, data tables) is written as AC1015 instead of AC1009.
    std::wstring version;
    // -1: as read (ASCII for a new drawing); 0: ASCII; 1: binary.
    int binary = -1;
};

// The drawing as DXF bytes. Objects get handles where they have none, and
// $HANDSEED is written past every handle used.
[[nodiscard]] Acad::ErrorStatus writeDxfBytes(AcDbDatabase* db, std::string& out, const DxfWriteOptions& options = {},
                                              std::wstring* errorText = nullptr);

// Writes the drawing to `path` through a new file beside it (a name of its
// own, created exclusively, synced) renamed over the old one, keeping the old
// one as `path` + ".bak"; the folder is synced last. eFileAccessErr (and errorText) when
// the folder cannot be written, the disk is full, a folder has the name or
// the name is not a regular file (a FIFO, a device); the old file and its
// backup are then as they were. eOk with errorText set: saved, but the backup
// could not be kept (a folder called `path` + ".bak", say), which the user is
// to be told.
[[nodiscard]] Acad::ErrorStatus saveDxfFile(AcDbDatabase* db, const std::filesystem::path& path,
                                            std::wstring* errorText = nullptr, const DxfWriteOptions& options = {});

// Sets the file operations saves go through (null: the real ones); answers
// the previous ones (null for the real ones). Tests put a failing one in place.
FileReplaceIo* setDxfSaveIo(FileReplaceIo* io);

} // namespace arx
