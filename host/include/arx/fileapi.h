// Files by wide path: moving one over another, and deleting one.
//
// Paths are passed on to the system as UTF-8. Failures answer FALSE and set
// the last error (GetLastError) to one of the codes below.
#pragma once

#include "arx/wintypes.h"
#include "arx/wstr.h"

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_WRITE_FAULT 29u
#define ERROR_FILE_EXISTS 80u
#define ERROR_DISK_FULL 112u
#define ERROR_ALREADY_EXISTS 183u

// Renames `existing` to `target`. Without MOVEFILE_REPLACE_EXISTING an
// existing target is refused (ERROR_ALREADY_EXISTS); with it, a target file is
// replaced in one step, so a reader sees either the old or the new file. A
// folder is never replaced (ERROR_ACCESS_DENIED). MOVEFILE_WRITE_THROUGH
// returns only once the file's contents and the rename are on the disk.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);

// Deletes a file (not a folder).
BOOL DeleteFileW(LPCWSTR path);
