// Files by wide path: rename-over and delete, on the POSIX calls. Moving a
// file over another keeps the rules of a file replacement
// (base/replacefile.h): a target that may not be written is refused, a
// symbolic link stays a link, the old file's mode and owner are kept, and a
// target that a rename would split from its hard links, or whose owner a
// new file cannot take, gets the new content written into it.
#include "arx/fileapi.h"
#include "base/utf8.h"

#include "base/replacefile.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

DWORD errorFromErrno(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    default: return ERROR_WRITE_FAULT;
    }
}

BOOL fail(int error)
{
    SetLastError(errorFromErrno(error));
    return FALSE;
}

} // namespace

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags)
{
    if (existing == nullptr || target == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string from = arx::toUtf8(existing);
    const std::string to = arx::toUtf8(target);
    struct stat info {};
    if (::stat(to.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return fail(EACCES);
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return fail(EEXIST);
    }
    const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
    if (writeThrough)
        if (const int e = arx::syncFile(from); e != 0)
            return fail(e);
    const arx::FileReplaceResult moved = arx::moveOver(from, to);
    // A folder that cannot be synced leaves the move as durable as the file
    // system makes it; the move is done and stays done.
    if (!moved.replaced())
        return fail(moved.error);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string file = arx::toUtf8(path);
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return fail(EISDIR);
    if (::unlink(file.c_str()) != 0)
        return fail(errno);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
