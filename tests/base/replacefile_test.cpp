// Replacing a file safely: the new content lands whole or not at all, the
// old file and its folder stay as they were on any failure, and the new file
// is made under a name of its own that passes over whatever is already there.
#include "base/replacefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "support/failingio.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string read(const fs::path& p)
{
    std::ostringstream text;
    text << std::ifstream(p, std::ios::binary).rdbuf();
    return text.str();
}

// The folder's names and what each holds ("<folder>" for a folder).
std::map<std::string, std::string> listing(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string& content = out[e.path().filename().string()];
        if (e.is_directory()) {
            content = "<folder>";
            continue;
        }
        std::ostringstream text;
        text << std::ifstream(e.path(), std::ios::binary).rdbuf();
        content = text.str();
    }
    return out;
}

using arx::test::FailingIo;

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
              / ("arx-replace-" + std::to_string(::getpid()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "notes.txt";
        backup = dir / "notes.txt.bak";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, target, backup;
};

TEST_F(ReplaceFile, WritesTheNewContentAndKeepsThePreviousAsAsked)
{
    struct Case {
        const char* what;
        const char* before; // null: no file yet
        bool keepBackup;
        std::map<std::string, std::string> after;
    };
    for (const Case& k : {
             Case{"a new file", nullptr, false, {{"notes.txt", "new"}}},
             Case{"a new file, no previous to keep", nullptr, true, {{"notes.txt", "new"}}},
             Case{"over the old file", "old", false, {{"notes.txt", "new"}}},
             Case{"over the old file, kept", "old", true, {{"notes.txt", "new"}, {"notes.txt.bak", "old"}}},
         }) {
        SCOPED_TRACE(k.what);
        fs::remove(target);
        fs::remove(backup);
        if (k.before)
            put(target, k.before);
        const arx::FileReplaceResult r = arx::replaceFile(target, "new", k.keepBackup ? backup : fs::path());
        EXPECT_EQ(r.failed, arx::FileReplaceResult::Step::Done);
        EXPECT_TRUE(r.replaced());
        EXPECT_EQ(r.reasonText(), L"");
        EXPECT_EQ(listing(dir), k.after);
    }
}

// Every operation fails in turn: before the rename the folder is exactly as
// it was; after it the new content is in place; never a temporary file left.
TEST_F(ReplaceFile, AFailureAtAnyStepLeavesTargetAndFolderAsTheyWere)
{
    using Step = arx::FileReplaceResult::Step;
    for (bool previous : {false, true}) {
        for (int n = 0;; ++n) {
            SCOPED_TRACE(std::string(previous ? "over a file" : "no file yet") + ", operation " + std::to_string(n));
            fs::remove_all(dir);
            fs::create_directories(dir);
            if (previous) {
                put(target, "old");
                put(backup, "older");
            }
            const auto before = listing(dir);
            FailingIo io(n, ENOSPC);
            const arx::FileReplaceResult r = arx::replaceFile(target, "new content", backup, &io);
            if (io.calls <= n) {
                EXPECT_EQ(r.failed, Step::Done); // no operation left to fail
                break;
            }
            EXPECT_NE(r.failed, Step::Done);
            EXPECT_EQ(r.error, ENOSPC);
            EXPECT_EQ(r.reasonText(), L"the disk is full");
            auto after = listing(dir);
            if (!r.replaced()) {
                EXPECT_EQ(after, before);
                continue;
            }
            EXPECT_EQ(after["notes.txt"], "new content");
            after.erase("notes.txt");
            if (previous) {
                EXPECT_EQ(after["notes.txt.bak"], r.failed == Step::KeepBackup ? "older" : "old");
            }
            after.erase("notes.txt.bak");
            EXPECT_TRUE(after.empty()) << after.begin()->first;
        }
    }
}

TEST_F(ReplaceFile, RefusesWhatCannotBeReplacedAndLeavesNothing)
{
    using Step = arx::FileReplaceResult::Step;
    struct Case {
        const char* what;
        fs::path target;
        Step failed;
        int error;
    };
    fs::create_directories(dir / "folder");
    put(dir / "afile", "x");
    for (const Case& k : {Case{"no such folder", dir / "missing" / "notes.txt", Step::WriteNew, ENOENT},
                          Case{"a file where a folder should be", dir / "afile" / "notes.txt", Step::WriteNew, ENOTDIR},
                          Case{"a folder has the name", dir / "folder", Step::Rename, EISDIR}}) {
        SCOPED_TRACE(k.what);
        const auto before = listing(dir);
        const arx::FileReplaceResult r = arx::replaceFile(k.target, "new", k.target.string() + ".bak");
        EXPECT_EQ(r.failed, k.failed);
        EXPECT_EQ(r.error, k.error);
        EXPECT_FALSE(r.replaced());
        EXPECT_EQ(listing(dir), before);
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
    }
}

// The new file's name is one no other replacement uses, beside the target;
// a name already taken (another writer's file, a folder) is passed over and
// what holds it is left alone.
TEST_F(ReplaceFile, MakesItsNewFileUnderANameOfItsOwn)
{
    class SquattingIo : public FailingIo {
    public:
        SquattingIo() : FailingIo(-1, 0) {}
        bool writeNewFile(const fs::path& path, std::string_view bytes) override
        {
            if (made.size() == 0)
                put(path, "another writer's");
            else if (made.size() == 1)
                fs::create_directory(path);
            return FailingIo::writeNewFile(path, bytes);
        }
    };
    put(target, "old");
    SquattingIo io;
    ASSERT_EQ(arx::replaceFile(target, "new", {}, &io).failed, arx::FileReplaceResult::Step::Done);
    ASSERT_TRUE(arx::replaceFile(target, "newer", {}, &io).replaced());
    ASSERT_EQ(io.made.size(), 4u);
    for (std::size_t i = 0; i < io.made.size(); ++i) {
        EXPECT_EQ(io.made[i].parent_path(), dir);
        EXPECT_EQ(io.made[i].filename().string().rfind("notes.txt.", 0), 0u) << io.made[i];
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(io.made[i], io.made[j]);
    }
    auto after = listing(dir);
    EXPECT_EQ(after.size(), 3u);
    EXPECT_EQ(after["notes.txt"], "newer");
    EXPECT_EQ(after[io.made[0].filename().string()], "another writer's");
    EXPECT_EQ(after[io.made[1].filename().string()], "<folder>");
}

// What a rename alone would lose is kept: a symbolic link stays a link to
// the replaced file, the old file's mode stays, hard links stay one file.
TEST_F(ReplaceFile, KeepsWhatARenameWouldLose)
{
    struct Case {
        const char* what;
        void (*make)(const fs::path& dir, const fs::path& target);
        void (*check)(const fs::path& dir, const fs::path& target);
    };
    const Case cases[] = {
        {"a symbolic link",
         [](const fs::path& dir, const fs::path& target) {
             fs::create_directories(dir / "elsewhere");
             put(dir / "elsewhere" / "real.txt", "old");
             fs::create_symlink("elsewhere/real.txt", target);
         },
         [](const fs::path& dir, const fs::path& target) {
             EXPECT_TRUE(fs::is_symlink(target));
             EXPECT_EQ(read(dir / "elsewhere" / "real.txt"), "new");
             EXPECT_EQ(fs::directory_iterator(dir / "elsewhere")->path().filename(), "real.txt");
         }},
        {"a link to a file not there yet",
         [](const fs::path& dir, const fs::path& target) {
             fs::create_directories(dir / "elsewhere");
             fs::create_symlink(dir / "elsewhere" / "real.txt", target);
         },
         [](const fs::path& dir, const fs::path& target) {
             EXPECT_TRUE(fs::is_symlink(target));
             EXPECT_EQ(read(dir / "elsewhere" / "real.txt"), "new");
         }},
        {"a private file",
         [](const fs::path&, const fs::path& target) {
             put(target, "old");
             fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
         },
         [](const fs::path&, const fs::path& target) {
             EXPECT_EQ(read(target), "new");
             EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"a file with another hard link",
         [](const fs::path& dir, const fs::path& target) {
             put(target, "old, and longer than the new");
             fs::create_hard_link(target, dir / "other name");
         },
         [](const fs::path& dir, const fs::path& target) {
             EXPECT_EQ(read(target), "new");
             EXPECT_EQ(read(dir / "other name"), "new");
             EXPECT_EQ(fs::hard_link_count(target), 2u);
         }},
    };
    for (bool move : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (move ? ", moved over" : ", replaced"));
            fs::remove_all(dir);
            fs::create_directories(dir);
            k.make(dir, target);
            arx::FileReplaceResult r;
            if (move) {
                put(dir / "finished", "new");
                r = arx::moveOver(dir / "finished", target);
                EXPECT_FALSE(fs::exists(dir / "finished"));
            } else {
                r = arx::replaceFile(target, "new");
            }
            EXPECT_EQ(r.failed, arx::FileReplaceResult::Step::Done) << r.error;
            k.check(dir, target);
        }
    }
}

// A folder that takes no new file (its new file refused with EACCES):
// the target is written in place, its backup first; a write that fails
// there puts the old content back, and only when that fails too is the
// target reported damaged.
TEST_F(ReplaceFile, WritesInPlaceWhereNoNewFileCanBeMade)
{
    using Step = arx::FileReplaceResult::Step;
    class NoNewFiles : public FailingIo {
    public:
        NoNewFiles(int failAt, int failTimes) : FailingIo(failAt, ENOSPC), m_times(failTimes) {}
        bool writeNewFile(const fs::path& path, std::string_view) override
        {
            made.push_back(path);
            errno = EACCES;
            return false;
        }
        bool writeInPlace(const fs::path& path, std::string_view bytes) override
        {
            if (m_times > 0 && inPlace++ >= 1 && inPlace <= 1 + m_times) {
                (void)FileReplaceIo::writeInPlace(path, bytes.substr(0, bytes.size() / 2));
                errno = ENOSPC;
                return false;
            }
            return FileReplaceIo::writeInPlace(path, bytes);
        }
        int inPlace = 0;

    private:
        int m_times;
    };
    struct Case {
        const char* what;
        int failTimes; // in-place writes of the target that fail (the backup's comes first)
        Step failed;
        const char* target;
        const char* backup;
    };
    for (const Case& k : {Case{"written in place", 0, Step::Done, "new content", "old"},
                          Case{"a failed write put back", 1, Step::WriteNew, "old", "old"},
                          Case{"put back failing too", 2, Step::Damaged, nullptr, "old"}}) {
        SCOPED_TRACE(k.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        put(target, "old");
        put(backup, "older");
        NoNewFiles io(-1, k.failTimes);
        const arx::FileReplaceResult r = arx::replaceFile(target, "new content", backup, &io);
        EXPECT_EQ(r.failed, k.failed);
        auto after = listing(dir);
        if (k.target) {
            EXPECT_EQ(after["notes.txt"], k.target);
        }
        EXPECT_EQ(after["notes.txt.bak"], k.backup);
        EXPECT_EQ(after.size(), 2u);
    }
    // Every operation of the in-place road failing in turn: the target holds
    // the old content or the new, never a part.
    for (int n = 0;; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n));
        put(target, "old");
        NoNewFiles io(n, 0);
        const arx::FileReplaceResult r = arx::replaceFile(target, "new content", {}, &io);
        if (io.calls <= n)
            break;
        EXPECT_EQ(listing(dir)["notes.txt"], r.replaced() ? "new content" : "old");
    }
}

// The check comes before anything is made: a link that never ends is
// refused, and so is a file access(W_OK) says may not be written; root may
// write any file and so replaces a read-only one.
TEST_F(ReplaceFile, JudgesTheTargetFirst)
{
    using Step = arx::FileReplaceResult::Step;
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    arx::FileReplaceResult r = arx::replaceFile(dir / "loop-a", "new");
    EXPECT_EQ(r.failed, Step::Refused);
    EXPECT_EQ(r.error, ELOOP);
    fs::remove(dir / "loop-a");
    fs::remove(dir / "loop-b");
    EXPECT_TRUE(fs::is_empty(dir));
    put(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    r = arx::replaceFile(target, "new");
    if (::geteuid() == 0) {
        EXPECT_EQ(r.failed, Step::Done);
        EXPECT_EQ(listing(dir)["notes.txt"], "new");
        EXPECT_EQ(fs::status(target).permissions(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    } else {
        EXPECT_EQ(r.failed, Step::Refused);
        EXPECT_EQ(r.error, EACCES);
        EXPECT_EQ(listing(dir)["notes.txt"], "old");
    }
    EXPECT_EQ(listing(dir).size(), 1u);
}

TEST_F(ReplaceFile, ThePiecesSyncWhatIsThereAndNameWhatIsNot)
{
    put(target, "x");
    EXPECT_EQ(arx::syncFile(target), 0);
    EXPECT_EQ(arx::syncFolderOf(target), 0);
    EXPECT_EQ(arx::syncFile(dir / "missing"), ENOENT);
    EXPECT_EQ(arx::syncFolderOf(dir / "missing" / "notes.txt"), ENOENT);
    EXPECT_EQ(arx::fileErrorText(ENOENT), L"the folder does not exist");
}

} // namespace
