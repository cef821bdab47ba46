// Replacing a file safely, on the POSIX calls: an exclusive new file beside
// the target, fsync, rename, fsync of the folder.
#include "base/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "arx/wstr.h"
#include "base/utf8.h"

namespace arx {
namespace {

namespace fs = std::filesystem;

// Writes all of `bytes` to `fd`; false with errno set.
bool writeAll(int fd, const char* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Syncs and closes `fd`; false with errno set (the first failure's).
bool syncAndClose(int fd)
{
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    return ::close(fd) == 0;
}

// Closes `fd` keeping errno as it was.
bool closeKeepingErrno(int fd)
{
    const int e = errno;
    ::close(fd);
    errno = e;
    return false;
}

// A name beside `target` that no other replacement of this process uses
// (the process id and a counter); another process's or a user's file under
// it is passed over by the exclusive create.
fs::path candidate(const fs::path& target, const char* kind)
{
    static std::atomic<unsigned> counter{0};
    char tag[48];
    std::snprintf(tag, sizeof tag, ".~%x-%x.%s", static_cast<unsigned>(::getpid()), counter++, kind);
    fs::path out = target;
    out += tag;
    return out;
}

constexpr int kAttempts = 100;

// Makes a new file beside `target` through `make` (writing or copying),
// trying fresh names while the name is taken. The name made, or empty with
// errno set; a file left by a failed attempt is removed.
template <class Make>
fs::path makeBeside(const fs::path& target, const char* kind, FileReplaceIo& io, Make make)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path name = candidate(target, kind);
        if (make(name))
            return name;
        const int e = errno;
        if (e == EEXIST)
            continue; // someone else's file: not ours to remove
        io.removeFile(name);
        errno = e;
        return {};
    }
    errno = EEXIST;
    return {};
}

bool isFile(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

FileReplaceIo gRealIo;

} // namespace

bool FileReplaceIo::writeNewFile(const fs::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (!writeAll(fd, bytes.data(), bytes.size()))
        return closeKeepingErrno(fd);
    return syncAndClose(fd);
}

bool FileReplaceIo::copyToNewFile(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    if (::fstat(in, &info) != 0)
        return closeKeepingErrno(in);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0)
        return closeKeepingErrno(in);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || !writeAll(out, buffer, static_cast<std::size_t>(n))) {
            closeKeepingErrno(in);
            return closeKeepingErrno(out);
        }
    }
    ::close(in);
    return syncAndClose(out);
}

bool FileReplaceIo::renameFile(const fs::path& from, const fs::path& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileReplaceIo::removeFile(const fs::path& path) { return ::unlink(path.c_str()) == 0; }

bool FileReplaceIo::syncFolderOf(const fs::path& path)
{
    const int e = arx::syncFolderOf(path);
    errno = e;
    return e == 0;
}

int syncFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return syncAndClose(fd) ? 0 : errno;
}

int syncFolderOf(const fs::path& path)
{
    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (syncAndClose(fd))
        return 0;
    // Some file systems cannot sync a folder; their renames are as durable as
    // they get.
    return errno == EINVAL || errno == ENOTSUP ? 0 : errno;
}

FileReplaceResult replaceFile(const fs::path& target, std::string_view bytes, const fs::path& backup, FileReplaceIo* io)
{
    FileReplaceIo& ops = io ? *io : gRealIo;
    auto failed = [](FileReplaceResult::Step step, int error) { return FileReplaceResult{step, error}; };
    const fs::path fresh =
        makeBeside(target, "tmp", ops, [&](const fs::path& name) { return ops.writeNewFile(name, bytes); });
    if (fresh.empty())
        return failed(FileReplaceResult::Step::WriteNew, errno);
    fs::path previous;
    if (!backup.empty() && isFile(target)) {
        previous =
            makeBeside(target, "bak", ops, [&](const fs::path& name) { return ops.copyToNewFile(target, name); });
        if (previous.empty()) {
            const int e = errno;
            ops.removeFile(fresh);
            return failed(FileReplaceResult::Step::CopyBackup, e);
        }
    }
    if (!ops.renameFile(fresh, target)) {
        const int e = errno;
        ops.removeFile(fresh);
        if (!previous.empty())
            ops.removeFile(previous);
        return failed(FileReplaceResult::Step::Rename, e);
    }
    FileReplaceResult result;
    if (!previous.empty() && !ops.renameFile(previous, backup)) {
        result = failed(FileReplaceResult::Step::KeepBackup, errno);
        ops.removeFile(previous);
    }
    if (!ops.syncFolderOf(target) && result.failed == FileReplaceResult::Step::Done)
        result = failed(FileReplaceResult::Step::SyncFolder, errno);
    return result;
}

std::wstring FileReplaceResult::reasonText() const { return failed == Step::Done ? L"" : fileErrorText(error); }

std::wstring fileErrorText(int error)
{
    switch (error) {
    case ENOSPC: return L"the disk is full";
    case EDQUOT: return L"the disk quota is used up";
    case EACCES:
    case EPERM: return L"no permission to write there";
    case EROFS: return L"the disk is read-only";
    case EISDIR: return L"a folder has that name";
    case ENOENT: return L"the folder does not exist";
    case ENOTDIR: return L"a file stands where a folder should be";
    // A full disk shows as EIO on some file systems (network and FUSE ones,
    // or when the data is only written out at the sync).
    case EIO: return L"the disk could not be written: it may be full, removed or failing";
    case EFBIG: return L"the file is too large for the disk";
    case ENAMETOOLONG: return L"the name is too long";
    default: return arx::fromUtf8(std::strerror(error));
    }
}

} // namespace arx
