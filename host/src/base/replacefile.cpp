// Replacing a file safely, on the POSIX calls: the target judged first (may
// it be written, where does a link lead, must it be written in place), then
// an exclusive new file beside it, fsync, rename, fsync of the folder; or
// the old content read, the new written in place, the old put back on
// failure.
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

// Removes a file the replacement made itself, on a path whose outcome is
// already decided (a failure being reported, or the content already in
// place): a leftover that cannot be removed changes nothing the caller could
// act on, so its own failure is not reported over the one that counts.
void removeLeftover(FileReplaceIo& io, const fs::path& path) { static_cast<void>(io.removeFile(path)); }

// Writes all of `bytes` to `fd`; false with errno set.
[[nodiscard]] bool writeAll(int fd, const char* bytes, std::size_t size)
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
[[nodiscard]] bool syncAndClose(int fd)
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
[[nodiscard]] bool closeKeepingErrno(int fd)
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
        removeLeftover(io, name);
        errno = e;
        return {};
    }
    errno = EEXIST;
    return {};
}

FileReplaceIo gRealIo;

// What is at a target: the file its symbolic links lead to, and that file's
// state when there is one.
struct Target {
    fs::path real;
    bool exists = false;
    struct stat info {};
    int error = 0; // ELOOP for links that never end, EACCES for a file that may not be written

    bool regular() const { return exists && S_ISREG(info.st_mode); }
    // Renaming a new file over it would split it from its other names.
    bool linked() const { return regular() && info.st_nlink > 1; }
};

Target judge(const fs::path& target)
{
    Target t;
    t.real = target;
    // The kernel's own limit on links in a row.
    for (int hops = 0;; ++hops) {
        struct stat link {};
        if (::lstat(t.real.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            break;
        if (hops == 40) {
            t.error = ELOOP;
            return t;
        }
        std::string to(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(t.real.c_str(), to.data(), to.size());
        if (n < 0) {
            t.error = errno;
            return t;
        }
        to.resize(static_cast<std::size_t>(n));
        const fs::path next(to);
        t.real = next.is_absolute() ? next : t.real.parent_path() / next;
    }
    t.exists = ::stat(t.real.c_str(), &t.info) == 0;
    if (t.exists && !S_ISDIR(t.info.st_mode) && ::access(t.real.c_str(), W_OK) != 0)
        t.error = errno;
    return t;
}

// A new file could not stand in for the target, though the target itself
// may be written: the folder takes no new file, or the owner cannot be kept.
bool writeInstead(const Target& t, int error) { return t.regular() && (error == EACCES || error == EPERM); }

// Writes `bytes` into the target in place: the old content read first,
// the backup (if asked for) written from it, and put back when writing fails.
FileReplaceResult replaceInPlace(const Target& t, std::string_view bytes, const fs::path& backup, FileReplaceIo& ops)
{
    using Step = FileReplaceResult::Step;
    std::string old;
    if (!ops.readFile(t.real, old))
        return {Step::WriteNew, errno};
    FileReplaceResult result;
    if (!backup.empty()) {
        const FileReplaceResult kept = replaceFile(backup, old, {}, &ops);
        if (!kept.replaced())
            result = {Step::KeepBackup, kept.error};
    }
    if (!ops.writeInPlace(t.real, bytes)) {
        const int e = errno;
        return {ops.writeInPlace(t.real, old) ? Step::WriteNew : Step::Damaged, e};
    }
    return result;
}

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
            (void)closeKeepingErrno(in); // the read's or write's errno is the one answered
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

bool FileReplaceIo::keepAttributes(const fs::path& path, const struct stat& like)
{
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0)
        return false;
    // The owner first: a change of owner clears the set-id bits the mode may hold.
    if ((now.st_uid != like.st_uid || now.st_gid != like.st_gid)
        && ::chown(path.c_str(), like.st_uid, like.st_gid) != 0)
        return false;
    return ::chmod(path.c_str(), like.st_mode & 07777) == 0;
}

bool FileReplaceIo::readFile(const fs::path& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return closeKeepingErrno(fd);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return ::close(fd) == 0;
}

bool FileReplaceIo::writeInPlace(const fs::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!writeAll(fd, bytes.data(), bytes.size()) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return closeKeepingErrno(fd);
    return syncAndClose(fd);
}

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
    using Step = FileReplaceResult::Step;
    auto failed = [](Step step, int error) { return FileReplaceResult{step, error}; };
    const Target t = judge(target);
    if (t.error != 0)
        return failed(Step::Refused, t.error);
    if (t.linked())
        return replaceInPlace(t, bytes, backup, ops);
    const fs::path fresh = makeBeside(t.real, "tmp", ops, [&](const fs::path& name) {
        return ops.writeNewFile(name, bytes) && (!t.regular() || ops.keepAttributes(name, t.info));
    });
    if (fresh.empty()) {
        const int e = errno;
        if (writeInstead(t, e))
            return replaceInPlace(t, bytes, backup, ops);
        return failed(Step::WriteNew, e);
    }
    fs::path previous;
    if (!backup.empty() && t.exists && !S_ISDIR(t.info.st_mode)) {
        // Made beside the backup, which it becomes: a link may lead to another
        // file system.
        previous =
            makeBeside(backup, "bak", ops, [&](const fs::path& name) { return ops.copyToNewFile(t.real, name); });
        if (previous.empty()) {
            const int e = errno;
            removeLeftover(ops, fresh);
            return failed(Step::CopyBackup, e);
        }
    }
    if (!ops.renameFile(fresh, t.real)) {
        const int e = errno;
        removeLeftover(ops, fresh);
        if (!previous.empty())
            removeLeftover(ops, previous);
        return failed(Step::Rename, e);
    }
    FileReplaceResult result;
    if (!previous.empty() && !ops.renameFile(previous, backup)) {
        result = failed(Step::KeepBackup, errno);
        removeLeftover(ops, previous);
    }
    if (!ops.syncFolderOf(t.real) && result.failed == Step::Done)
        result = failed(Step::SyncFolder, errno);
    return result;
}

FileReplaceResult moveOver(const fs::path& from, const fs::path& target, FileReplaceIo* io)
{
    FileReplaceIo& ops = io ? *io : gRealIo;
    using Step = FileReplaceResult::Step;
    const Target t = judge(target);
    if (t.error != 0)
        return {Step::Refused, t.error};
    auto inPlace = [&]() -> FileReplaceResult {
        std::string bytes;
        if (!ops.readFile(from, bytes))
            return {Step::WriteNew, errno};
        FileReplaceResult r = replaceInPlace(t, bytes, {}, ops);
        if (r.replaced())
            removeLeftover(ops, from);
        return r;
    };
    if (t.linked())
        return inPlace();
    if (t.regular() && !ops.keepAttributes(from, t.info)) {
        if (writeInstead(t, errno))
            return inPlace();
        return {Step::WriteNew, errno};
    }
    if (!ops.renameFile(from, t.real))
        return {Step::Rename, errno};
    if (!ops.syncFolderOf(t.real))
        return {Step::SyncFolder, errno};
    return {};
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
