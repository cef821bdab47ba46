// Advisory locks on drawing files: taking them, finding the ones this
// process holds by inode, and the save's file operations that keep them.
#include "drawinglock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace arx::editor {

namespace {

struct Holding {
    Held held;
    int holder = 0;
};

struct Locks {
    // Every file this process holds, whoever owns it, found by inode.
    std::vector<std::weak_ptr<HeldFile>> files;
    std::map<const AcApDocument*, Holding> documents;
};

Locks& locks()
{
    static Locks l;
    return l;
}

void remember(const Held& held)
{
    auto& files = locks().files;
    files.erase(std::remove_if(files.begin(), files.end(), [](const auto& w) { return w.expired(); }), files.end());
    files.push_back(held);
}

Held heldWith(dev_t device, ino_t inode)
{
    for (const auto& weak : locks().files)
        if (Held held = weak.lock(); held && held->device() == device && held->inode() == inode)
            return held;
    return nullptr;
}

struct flock wholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however the file grows
    return lock;
}

// The process whose lock keeps `fd`'s file from a lock of `type`; 0: none.
int blockerOf(int fd, short type)
{
    struct flock probe = wholeFile(type);
    if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK)
        return 0;
    return static_cast<int>(probe.l_pid);
}

[[nodiscard]] bool writeAll(int fd, std::string_view bytes, off_t at)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

[[nodiscard]] bool readAll(int fd, std::string& bytes)
{
    bytes.clear();
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// Closes `fd` keeping errno as it was; false, for the caller's failure.
[[nodiscard]] bool closeFailing(int fd)
{
    const int e = errno;
    ::close(fd);
    errno = e;
    return false;
}

} // namespace

HeldFile::HeldFile(int fd, dev_t device, ino_t inode, bool writable)
    : m_fd(fd), m_device(device), m_inode(inode), m_writable(writable)
{}

HeldFile::~HeldFile() { ::close(m_fd); }

int HeldFile::retake() const
{
    struct flock lock = wholeFile(m_writable ? F_WRLCK : F_RDLCK);
    if (::fcntl(m_fd, F_SETLK, &lock) == 0)
        return 0;
    if (errno != EAGAIN && errno != EACCES)
        return -1;
    const int holder = blockerOf(m_fd, lock.l_type);
    return holder != 0 ? holder : -1;
}

LockAttempt lockFile(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    if (Held held = heldWith(info.st_dev, info.st_ino)) {
        // Taken again: something in the process may have dropped it.
        if (const int holder = held->retake(); holder > 0)
            return {nullptr, holder};
        return {held, 0};
    }
    // A write lock needs a descriptor open for writing; a file the user may
    // only read is held with a read lock, which keeps others' write locks
    // off it as well.
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0)
        return {};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return {};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct flock lock = wholeFile(writable ? F_WRLCK : F_RDLCK);
    if (::fcntl(fd, F_SETLK, &lock) == 0) {
        auto held = std::make_shared<HeldFile>(fd, opened.st_dev, opened.st_ino, writable);
        remember(held);
        return {held, 0};
    }
    const bool taken = errno == EAGAIN || errno == EACCES;
    // A read-only holder of ours blocks no other reader: ask who would stop
    // a writer.
    const int holder = taken ? blockerOf(fd, F_WRLCK) : 0;
    // This process held no lock on the file (it would have been found
    // above), so closing the descriptor drops nothing of ours.
    ::close(fd);
    return {nullptr, holder};
}

void setHolding(const AcApDocument* doc, Held held, int holder)
{
    locks().documents[doc] = Holding{std::move(held), holder};
}

Held heldBy(const AcApDocument* doc)
{
    const auto it = locks().documents.find(doc);
    return it == locks().documents.end() ? nullptr : it->second.held;
}

int holderOf(const AcApDocument* doc)
{
    const auto it = locks().documents.find(doc);
    return it == locks().documents.end() ? 0 : it->second.holder;
}

void releaseHolding(const AcApDocument* doc) { locks().documents.erase(doc); }

void releaseAllHoldings() { locks().documents.clear(); }

Held heldAt(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return nullptr;
    return heldWith(info.st_dev, info.st_ino);
}

// ---- the save's file operations ---------------------------------------------

bool HoldingIo::writeNewFile(const std::filesystem::path& path, std::string_view bytes)
{
    if (!inner().writeNewFile(path, bytes))
        return false;
    // Locked before its rename makes it the drawing; a file no other process
    // knows the name of yet, so the lock is there to be had.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    struct flock lock = wholeFile(F_WRLCK);
    if (fd < 0 || ::fstat(fd, &info) != 0 || ::fcntl(fd, F_SETLK, &lock) != 0) {
        if (fd >= 0)
            ::close(fd);
        return true; // written; only unlocked
    }
    auto held = std::make_shared<HeldFile>(fd, info.st_dev, info.st_ino, true);
    remember(held);
    m_made.push_back(std::move(held));
    return true;
}

bool HoldingIo::copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const Held held = heldAt(from);
    if (!held)
        return inner().copyToNewFile(from, to);
    std::string bytes;
    struct stat info {};
    if (::fstat(held->fd(), &info) != 0 || !readAll(held->fd(), bytes))
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0)
        return false;
    if (!writeAll(out, bytes, 0) || ::fsync(out) != 0)
        return closeFailing(out);
    return ::close(out) == 0;
}

bool HoldingIo::renameFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return inner().renameFile(from, to);
}

bool HoldingIo::removeFile(const std::filesystem::path& path) { return inner().removeFile(path); }

bool HoldingIo::syncFolderOf(const std::filesystem::path& path) { return inner().syncFolderOf(path); }

bool HoldingIo::keepAttributes(const std::filesystem::path& path, const struct stat& like)
{
    return inner().keepAttributes(path, like);
}

bool HoldingIo::readFile(const std::filesystem::path& path, std::string& bytes)
{
    const Held held = heldAt(path);
    return held ? readAll(held->fd(), bytes) : inner().readFile(path, bytes);
}

bool HoldingIo::writeInPlace(const std::filesystem::path& path, std::string_view bytes)
{
    const Held held = heldAt(path);
    if (!held || !held->writable())
        return inner().writeInPlace(path, bytes);
    return writeAll(held->fd(), bytes, 0) && ::ftruncate(held->fd(), static_cast<off_t>(bytes.size())) == 0
           && ::fsync(held->fd()) == 0;
}

Held HoldingIo::lockAt(const std::filesystem::path& path) const { return heldAt(path); }

} // namespace arx::editor
