// Advisory locks on drawing files: what the editor's opening and saving of
// drawings share.
//
// A drawing is held with a POSIX record lock (fcntl F_SETLK over the whole
// file) through one descriptor kept open while a document holds it. Such a
// lock belongs to the process and the file (device and inode), and closing
// ANY descriptor of that file in the process drops it; so the file is read
// and its backup copied through the held descriptor, and each file of the
// process's holding is known by inode. A crash ends the process and with it
// the lock: no lock file is left beside the drawing. Classic POSIX locks,
// not open-file-description ones, because only they tell another process
// which process holds the file (F_GETLK's l_pid). Editor-internal.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "arx/docman.h"
#include "base/replacefile.h"

namespace arx::editor {

// A file this process holds: the descriptor the lock was taken through,
// closed (and the lock with it) when the last owner lets go.
class HeldFile {
public:
    HeldFile(int fd, dev_t device, ino_t inode, bool writable);
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

    int fd() const { return m_fd; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    bool writable() const { return m_writable; }
    // Takes the lock again through the kept descriptor (after something in
    // the process may have dropped it by closing another descriptor of the
    // file). 0 when it is held; else the process now holding it, or -1 when
    // the lock cannot be taken for another reason.
    [[nodiscard]] int retake() const;

private:
    int m_fd;
    dev_t m_device;
    ino_t m_inode;
    bool m_writable;
};
using Held = std::shared_ptr<HeldFile>;

struct LockAttempt {
    Held held;      // the lock, when this process has it (shared with a document already holding the file)
    int holder = 0; // else the process holding the file; 0 when nobody does (or the file cannot be locked)
};

// Locks the file at `path` (UTF-8 bytes) for this process. A file already
// held by one of this process's documents is shared, never opened again; a
// file that is missing, not regular, or on a file system without locks
// answers neither lock nor holder.
[[nodiscard]] LockAttempt lockFile(const std::filesystem::path& path);

// What a document holds: its file's lock, or the process that held the file
// when it was opened (or last saved to), which makes it read-only.
void setHolding(const AcApDocument* doc, Held held, int holder);
Held heldBy(const AcApDocument* doc);
int holderOf(const AcApDocument* doc);
// Lets go of the document's file (a closed document).
void releaseHolding(const AcApDocument* doc);
void releaseAllHoldings();
// The file this process holds with the device and inode `path` has now;
// null when none does.
Held heldAt(const std::filesystem::path& path);

// The file operations of a save while locks are in use: a held file is read
// and written through its held descriptor, and each new file is locked
// before it is renamed into place, so the drawing's new inode is never
// unlocked under the drawing's name. The rest goes to `inner` (null: the
// real operations).
class HoldingIo : public FileReplaceIo {
public:
    explicit HoldingIo(FileReplaceIo* inner) : m_inner(inner) {}

    bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) override;
    bool copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool removeFile(const std::filesystem::path& path) override;
    bool syncFolderOf(const std::filesystem::path& path) override;
    bool keepAttributes(const std::filesystem::path& path, const struct stat& like) override;
    bool readFile(const std::filesystem::path& path, std::string& bytes) override;
    bool writeInPlace(const std::filesystem::path& path, std::string_view bytes) override;

    // The lock on the file now at `path`: one of the new files this save
    // locked, or a file held already (a file written in place).
    Held lockAt(const std::filesystem::path& path) const;

private:
    FileReplaceIo& inner() { return m_inner ? *m_inner : m_real; }

    FileReplaceIo* m_inner;
    FileReplaceIo m_real;
    std::vector<Held> m_made;
};

} // namespace arx::editor
