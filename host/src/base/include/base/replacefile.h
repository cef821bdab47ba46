// Replacing a file safely: the one way the host writes a file over another.
//
// The new content goes into a file beside the target under a name of its
// own, created exclusively (O_CREAT|O_EXCL, so nothing of anyone else's is
// written over), given the old file's mode and owner, synced, and renamed
// over the target; the folder is synced last, so the rename itself is on the
// disk. A failure before the rename leaves the target, the folder and any
// backup as they were, with no temporary file behind. Nothing here throws:
// each call answers a result.
//
// What a rename alone would get wrong is ruled out first:
// - a target the user could not open for writing (as access(W_OK) judges
//   it: root may) is refused, though the folder would allow the rename;
// - a symbolic link stays a link: the file it leads to is replaced, beside
//   itself;
// - the target is written in place (the old content read first and put back
//   if a write fails) where a new file would lose something: the target has
//   other hard links, the folder takes no new file, or the new file cannot
//   be given the old one's owner.
//
// Host-internal; the module writes files through the platform's calls.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace arx {

// The file operations a replacement goes through. Each answers true on
// success, else false with errno set. Tests put a failing one in place.
class FileReplaceIo {
public:
    virtual ~FileReplaceIo() = default;
    // Creates `path` exclusively (EEXIST when the name is taken), writes
    // `bytes`, syncs and closes it.
    [[nodiscard]] virtual bool writeNewFile(const std::filesystem::path& path, std::string_view bytes);
    // Copies `from` into a new file `to`, created exclusively and synced.
    [[nodiscard]] virtual bool copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to);
    [[nodiscard]] virtual bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
    [[nodiscard]] virtual bool removeFile(const std::filesystem::path& path);
    // Syncs the folder holding `path`, so renames in it are on the disk.
    [[nodiscard]] virtual bool syncFolderOf(const std::filesystem::path& path);
    // Gives the file at `path` the mode, owner and group of `like` (EPERM
    // when the owner or group cannot be given).
    [[nodiscard]] virtual bool keepAttributes(const std::filesystem::path& path, const struct stat& like);
    // Reads the whole file at `path` into `bytes`.
    [[nodiscard]] virtual bool readFile(const std::filesystem::path& path, std::string& bytes);
    // Writes `bytes` over the existing file at `path` (no new file is made),
    // cuts it to their length, syncs and closes it; every step checked.
    [[nodiscard]] virtual bool writeInPlace(const std::filesystem::path& path, std::string_view bytes);
};

struct FileReplaceResult {
    // The step that failed (Done: none did).
    enum class Step {
        Done,
        Refused,    // the target may not be written (EACCES), or a link loops (ELOOP)
        WriteNew,   // the new content could not be written (beside the target, or in place and put back)
        Damaged,    // written in place, failed, and the old content could not be put back
        CopyBackup, // the previous version could not be copied for the backup
        Rename,     // the new file could not replace the target
        KeepBackup, // replaced, but the backup could not be put in place
        SyncFolder, // replaced, but the folder could not be synced
    };
    Step failed = Step::Done;
    int error = 0; // errno of the failure

    // True when the target holds the new content (Done, KeepBackup, SyncFolder).
    bool replaced() const { return failed == Step::Done || failed == Step::KeepBackup || failed == Step::SyncFolder; }
    // What went wrong, for the user ("the disk is full"); empty when nothing did.
    std::wstring reasonText() const;
};

// Replaces `target` with `bytes`. With `backup` set and a previous version
// present, the previous version is kept under `backup` once the new one is in
// place (a failure to keep it is KeepBackup: the target is replaced, the old
// backup stays); written in place, the backup is written first, by the same
// rules. `io` null: the real file operations.
[[nodiscard]] FileReplaceResult replaceFile(const std::filesystem::path& target, std::string_view bytes,
                                            const std::filesystem::path& backup = {}, FileReplaceIo* io = nullptr);

// Puts the finished file `from` in the place of `target` by the same rules
// (a rename where one is sound, else `from`'s content written into the
// target in place and `from` removed). `from` stays on failure.
[[nodiscard]] FileReplaceResult moveOver(const std::filesystem::path& from, const std::filesystem::path& target,
                                         FileReplaceIo* io = nullptr);

// The pieces, for callers that rename on their own (0 or errno).
// Syncs the file at `path` (opened for reading).
[[nodiscard]] int syncFile(const std::filesystem::path& path);
// Syncs the folder holding `path`. A file system that cannot sync folders
// counts as done.
[[nodiscard]] int syncFolderOf(const std::filesystem::path& path);

// Says why a file operation failed, from its errno ("the disk is full").
std::wstring fileErrorText(int error);

} // namespace arx
