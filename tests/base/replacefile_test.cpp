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
