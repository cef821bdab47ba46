// Saving to a file: a new file beside the old one renamed over it, the old
// one kept as ".bak"; any failure is a clear error that leaves the old file
// and its backup as they were and no temporary file behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "base/utf8.h"
#include "io_helpers.h"
#include "support/failingio.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p)
{
    std::error_code ec;
    if (!fs::is_regular_file(p, ec))
        return "<none>";
    return dxftest::readFile(p.string());
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

using arx::test::FailingIo;

class DxfSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
              / ("arx-dxf-save-" + std::to_string(::getpid()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "plan.dxf";
        db = dxftest::newDrawing();
    }
    void TearDown() override
    {
        arx::setDxfSaveIo(nullptr);
        fs::remove_all(dir);
    }
    // Names in the folder other than the drawing and its backup.
    std::vector<std::string> strays() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n != "plan.dxf" && n != "plan.dxf.bak")
                out.push_back(n);
        }
        return out;
    }
    fs::path dir, file;
    std::unique_ptr<AcDbDatabase> db;
};

TEST_F(DxfSave, KeepsThePreviousVersionAsBackup)
{
    std::wstring error;
    ASSERT_EQ(arx::saveDxfFile(db.get(), file, &error), Acad::eOk) << arx::toUtf8(error);
    const std::string first = slurp(file);
    EXPECT_EQ(slurp(dir / "plan.dxf.bak"), "<none>");
    EXPECT_TRUE(dxftest::sameBytes(first, dxftest::write(db.get())));
    dxftest::appendEntity(db.get(), new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 5, 0)));
    ASSERT_EQ(arx::saveDxfFile(db.get(), file, &error), Acad::eOk) << arx::toUtf8(error);
    EXPECT_TRUE(dxftest::sameBytes(slurp(dir / "plan.dxf.bak"), first));
    EXPECT_TRUE(dxftest::sameBytes(slurp(file), dxftest::write(db.get())));
    EXPECT_TRUE(strays().empty());
    EXPECT_FALSE(arx::db::DatabaseAccess::isModified(*db));
    auto back = arx::readDxfFile(file);
    ASSERT_TRUE(back.database) << arx::toUtf8(back.errorText);
    EXPECT_EQ(dxftest::describeEntities(back.database.get()), dxftest::describeEntities(db.get()));
}

// Every file operation of a save fails in turn, with a full disk and with
// no permission: the old drawing and its backup survive each one.
TEST_F(DxfSave, AFailureAtAnyStepLeavesOldFileAndBackup)
{
    for (int error : {ENOSPC, EACCES}) {
        for (int n = 0;; ++n) {
            SCOPED_TRACE("operation " + std::to_string(n) + ", errno " + std::to_string(error));
            put(file, "old drawing");
            put(dir / "plan.dxf.bak", "older backup");
            FailingIo io(n, error);
            arx::setDxfSaveIo(&io);
            std::wstring text;
            const Acad::ErrorStatus es = arx::saveDxfFile(db.get(), file, &text);
            arx::setDxfSaveIo(nullptr);
            if (io.calls <= n) {
                EXPECT_EQ(es, Acad::eOk); // no operation left to fail
                break;
            }
            EXPECT_TRUE(strays().empty()) << strays().front();
            if (es == Acad::eOk && text.empty()) {
                // Only syncing the folder after the rename failed: the new drawing
                // is in place and the old one is the backup.
                EXPECT_TRUE(dxftest::sameBytes(slurp(file), dxftest::write(db.get())));
                EXPECT_EQ(slurp(dir / "plan.dxf.bak"), "old drawing");
                continue;
            }
            if (es == Acad::eOk) {
                // Only keeping the backup failed: the new drawing is in place, the
                // old backup too, and the text says what was not kept.
                EXPECT_TRUE(dxftest::sameBytes(slurp(file), dxftest::write(db.get())));
                EXPECT_EQ(slurp(dir / "plan.dxf.bak"), "older backup");
                EXPECT_NE(text.find(L"backup"), std::wstring::npos) << arx::toUtf8(text);
                continue;
            }
            EXPECT_EQ(es, Acad::eFileAccessErr);
            EXPECT_EQ(slurp(file), "old drawing");
            EXPECT_EQ(slurp(dir / "plan.dxf.bak"), "older backup");
            EXPECT_NE(text.find(file.wstring()), std::wstring::npos) << arx::toUtf8(text);
            EXPECT_NE(text.find(error == ENOSPC ? L"the disk is full" : L"no permission"), std::wstring::npos)
                << arx::toUtf8(text);
        }
    }
}

TEST_F(DxfSave, RefusesClearlyWhenSomethingIsInTheWay)
{
    struct Case {
        const char* what;
        fs::path target;
        const wchar_t* says;
    };
    fs::create_directories(dir / "folder.dxf");
    put(dir / "afile", "x");
    for (const Case& k : {Case{"a folder has the drawing's name", dir / "folder.dxf", L"a folder has that name"},
                          Case{"no such folder", dir / "missing" / "plan.dxf", L"the folder does not exist"},
                          Case{"a file where a folder should be", dir / "afile" / "plan.dxf", L"a file stands"}}) {
        SCOPED_TRACE(k.what);
        std::wstring text;
        EXPECT_EQ(arx::saveDxfFile(db.get(), k.target, &text), Acad::eFileAccessErr);
        EXPECT_NE(text.find(k.says), std::wstring::npos) << arx::toUtf8(text);
        EXPECT_NE(text.find(L"cannot save"), std::wstring::npos) << arx::toUtf8(text);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.dxf"));
}

// Whatever lies beside the drawing under names a save might pick (a folder,
// another program's file) is passed over and left as it was.
TEST_F(DxfSave, PassesOverNamesBesideTheDrawing)
{
    put(file, "old drawing");
    fs::create_directories(dir / "plan.dxf.~tmp");
    put(dir / "plan.dxf.~bak", "someone's file");
    std::wstring text;
    ASSERT_EQ(arx::saveDxfFile(db.get(), file, &text), Acad::eOk) << arx::toUtf8(text);
    EXPECT_TRUE(dxftest::sameBytes(slurp(file), dxftest::write(db.get())));
    EXPECT_EQ(slurp(dir / "plan.dxf.bak"), "old drawing");
    EXPECT_TRUE(fs::is_directory(dir / "plan.dxf.~tmp"));
    EXPECT_EQ(slurp(dir / "plan.dxf.~bak"), "someone's file");
    EXPECT_EQ(strays().size(), 2u);
}

// A folder where the backup goes: the drawing is saved, and the text says
// the backup was not kept.
TEST_F(DxfSave, AFolderInPlaceOfTheBackupOnlyCostsTheBackup)
{
    put(file, "old drawing");
    fs::create_directories(dir / "plan.dxf.bak");
    std::wstring text;
    EXPECT_EQ(arx::saveDxfFile(db.get(), file, &text), Acad::eOk);
    EXPECT_TRUE(dxftest::sameBytes(slurp(file), dxftest::write(db.get())));
    EXPECT_NE(text.find(L"backup"), std::wstring::npos) << arx::toUtf8(text);
    EXPECT_TRUE(fs::is_directory(dir / "plan.dxf.bak"));
    EXPECT_TRUE(strays().empty()) << strays().front();
}

// Two processes save one drawing: the second runs its whole save while the
// first stands between writing its new file and renaming it, at each of its
// steps there. Each save is whole and told it succeeded, the last rename
// wins, the backup is a whole earlier version, and nothing is left behind.
TEST_F(DxfSave, TwoProcessesSavingOneDrawingEachStayWhole)
{
    // Runs another process's save of `other` when the nth operation begins.
    class Interleaving : public FailingIo {
    public:
        Interleaving(int at, AcDbDatabase* other, fs::path file)
            : FailingIo(-1, 0), m_at(at), m_other(other), m_file(file)
        {}
        bool copyToNewFile(const fs::path& from, const fs::path& to) override
        {
            interleave();
            return FailingIo::copyToNewFile(from, to);
        }
        bool renameFile(const fs::path& from, const fs::path& to) override
        {
            interleave();
            return FailingIo::renameFile(from, to);
        }
        int otherSaved = -1; // the other process's exit: 0 saved without a word, 1 not

    private:
        void interleave()
        {
            if (m_step++ != m_at)
                return;
            const pid_t child = ::fork();
            if (child == 0) {
                arx::setDxfSaveIo(nullptr);
                std::wstring text;
                const bool ok = arx::saveDxfFile(m_other, m_file, &text) == Acad::eOk && text.empty();
                std::_Exit(ok ? 0 : 1);
            }
            int status = 0;
            if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
                otherSaved = WEXITSTATUS(status);
        }
        int m_step = 0;
        int m_at;
        AcDbDatabase* m_other;
        fs::path m_file;
    };
    auto other = dxftest::newDrawing();
    dxftest::appendEntity(other.get(), new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(7, 7, 0)));
    const std::string mine = dxftest::write(db.get()), theirs = dxftest::write(other.get());
    ASSERT_FALSE(dxftest::sameBytes(mine, theirs));
    struct Case {
        const char* when;
        int at; // 0: before copying the backup, 1: before renaming the new file
        const std::string* backup;
    };
    const std::string old = "old drawing";
    for (const Case& k : {Case{"after writing", 0, &theirs}, Case{"just before renaming", 1, &old}}) {
        SCOPED_TRACE(k.when);
        fs::remove_all(dir);
        fs::create_directories(dir);
        put(file, old);
        Interleaving io(k.at, other.get(), file);
        arx::setDxfSaveIo(&io);
        std::wstring text;
        const Acad::ErrorStatus es = arx::saveDxfFile(db.get(), file, &text);
        arx::setDxfSaveIo(nullptr);
        EXPECT_EQ(es, Acad::eOk);
        EXPECT_EQ(text, L"");
        EXPECT_EQ(io.otherSaved, 0);
        EXPECT_TRUE(dxftest::sameBytes(slurp(file), mine));
        const std::string backup = slurp(dir / "plan.dxf.bak");
        EXPECT_TRUE(backup == *k.backup || dxftest::sameBytes(backup, *k.backup));
        EXPECT_TRUE(strays().empty()) << strays().front();
    }
}

} // namespace

// A file is read in place, the part behind the reader let go as it goes:
// a drawing of several megabytes reads from its file as from its bytes,
// and so does an empty file (which cannot be mapped).
TEST_F(DxfSave, ReadingFromTheFileIsReadingItsBytes)
{
    for (int k = 0; k < 25000; ++k) {
        auto* t =
            new AcDbText(AcGePoint3d(k * 0.5, k % 97 * 1.25, 0), L"text 文字", AcDbObjectId(), 2.5, k % 360 * 0.01);
        dxftest::appendEntity(db.get(), t);
        dxftest::appendEntity(db.get(), new AcDbLine(AcGePoint3d(k, 0, 0), AcGePoint3d(0, k * 1e-3, 1)));
    }
    const std::string bytes = dxftest::write(db.get());
    ASSERT_GT(bytes.size(), 6u << 20);
    put(file, bytes);
    auto fromFile = arx::readDxfFile(file);
    auto fromBytes = dxftest::read(bytes);
    ASSERT_TRUE(fromFile.database) << arx::toUtf8(fromFile.errorText);
    ASSERT_TRUE(fromBytes.database);
    EXPECT_EQ(dxftest::describeEntities(fromFile.database.get()), dxftest::describeEntities(fromBytes.database.get()));
    EXPECT_TRUE(dxftest::sameBytes(dxftest::write(fromFile.database.get()), bytes));
    put(file, "");
    auto empty = arx::readDxfFile(file);
    EXPECT_FALSE(empty.database);
    EXPECT_EQ(empty.status, arx::readDxfBytes("").status);
}
