// Drawings held against other processes: another process (a forked child)
// sees this one's lock and its process id, a drawing the child holds opens
// read-only, and the lock survives what the process itself does to the file
// (reading it, saving it over itself with a backup, failing to save).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "arx/docman.h"
#include "base/utf8.h"
#include "dxf/dxf.h"
#include "editor/editorsys.h"
#include "support/failingio.h"
#include "support/otherhost.h"
#include "support/scriptedfrontend.h"

namespace fs = std::filesystem;
using arx::test::holderSeenFromAnotherProcess;
using arx::test::OtherHost;

namespace {

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

ino_t inodeOf(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class DrawingLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::editor::start();
        m_folder = fs::temp_directory_path() / ("arx_drawinglocks_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The fixture: a small drawing saved with locks off.
        std::wstring why;
        ASSERT_EQ(arx::editor::saveDrawing(arx::editor::newDocument(), at("图.dxf"), why), Acad::eOk)
            << arx::toUtf8(why);
        ASSERT_EQ(arx::editor::closeDocument(acDocManagerPtr()->curDocument()), Acad::eOk);
        arx::editor::useDrawingLocks(true);
    }
    void TearDown() override
    {
        arx::editor::useDrawingLocks(false);
        arx::setDxfSaveIo(nullptr);
        arx::editor::shutdown();
        fs::remove_all(m_folder);
    }

    fs::path file(const std::string& name) const { return m_folder / name; }
    std::wstring at(const std::string& name) const { return arx::fromUtf8(file(name).native()); }

    AcApDocument* open(const std::string& name)
    {
        std::wstring why;
        EXPECT_EQ(arx::editor::openDrawing(at(name), why), Acad::eOk) << arx::toUtf8(why);
        return acDocManagerPtr()->curDocument();
    }

    arx::test::ScriptedFrontEnd m_frontEnd;
    fs::path m_folder;
    const int m_self = static_cast<int>(::getpid());
};

TEST_F(DrawingLocks, AnOpenDrawingIsHeldUntilItsDocumentCloses)
{
    AcApDocument* doc = open("图.dxf");
    // Read through the held descriptor: one of its own, closed, would have
    // dropped the lock.
    EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), m_self);
    EXPECT_EQ(arx::editor::drawingHolder(doc), 0);
    EXPECT_EQ(arx::editor::readOnlyNotice(doc), L"");
    // A second document of the same file shares the lock: closing it leaves
    // the first one's.
    AcApDocument* twin = open("图.dxf");
    ASSERT_EQ(arx::editor::closeDocument(twin), Acad::eOk);
    EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), m_self);
    ASSERT_EQ(arx::editor::closeDocument(doc), Acad::eOk);
    EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), 0);
    // No file of its own beside the drawing.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

TEST_F(DrawingLocks, WithoutLocksInUseNoneIsTakenNorHonoured)
{
    arx::editor::useDrawingLocks(false);
    AcApDocument* doc = open("图.dxf");
    EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), 0);
    OtherHost other(file("图.dxf"));
    ASSERT_TRUE(other.locked());
    std::wstring why;
    EXPECT_EQ(arx::editor::saveDrawing(doc, L"", why), Acad::eOk) << arx::toUtf8(why);
    EXPECT_EQ(arx::editor::drawingHolder(open("图.dxf")), 0);
}

TEST_F(DrawingLocks, ADrawingAnotherProcessHoldsOpensReadOnlyAndSavesOnlyElsewhere)
{
    OtherHost other(file("图.dxf"));
    ASSERT_TRUE(other.locked());
    const std::string before = contents(file("图.dxf"));
    m_frontEnd.printed.clear();
    AcApDocument* doc = open("图.dxf");
    const std::wstring pid = std::to_wstring(other.pid());
    EXPECT_EQ(arx::editor::drawingHolder(doc), other.pid());
    EXPECT_EQ(arx::editor::readOnlyNotice(doc), L"图.dxf is open in process " + pid + L"; opened read-only.");
    EXPECT_NE(m_frontEnd.printed.find(L"图.dxf is open in process " + pid + L"; opened read-only.\n"),
              std::wstring::npos)
        << arx::toUtf8(m_frontEnd.printed);

    std::wstring why;
    EXPECT_EQ(arx::editor::saveDrawing(doc, L"", why), Acad::eLockConflict);
    EXPECT_EQ(why,
              L"图.dxf was opened read-only, as process " + pid + L" held it; save it under another name (Save As).");
    EXPECT_EQ(contents(file("图.dxf")), before);
    EXPECT_FALSE(fs::exists(file("图.dxf.bak")));

    // Over another file the other host holds: refused as well.
    std::ofstream(file("别的.dxf")) << before;
    {
        OtherHost second(file("别的.dxf"));
        ASSERT_TRUE(second.locked());
        EXPECT_EQ(arx::editor::saveDrawing(doc, at("别的.dxf"), why), Acad::eLockConflict);
        EXPECT_EQ(why,
                  L"cannot save '" + at("别的.dxf") + L"': it is open in process " + std::to_wstring(second.pid()));
    }

    // Elsewhere: saved, and the new file is this process's.
    ASSERT_EQ(arx::editor::saveDrawing(doc, at("副本.dxf"), why), Acad::eOk) << arx::toUtf8(why);
    EXPECT_EQ(holderSeenFromAnotherProcess(file("副本.dxf")), m_self);
    EXPECT_EQ(arx::editor::drawingHolder(doc), 0);
    EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), other.pid());
}

TEST_F(DrawingLocks, AReadOnlyDrawingIsNotSavedOverEvenOnceTheOtherHostLetsGo)
{
    OtherHost other(file("图.dxf"));
    ASSERT_TRUE(other.locked());
    AcApDocument* doc = open("图.dxf");
    // The other host saves its own work, then ends.
    std::ofstream(file("图.dxf"), std::ios::app) << "999\nthe other host's work\n";
    const std::string theirs = contents(file("图.dxf"));
    other.letGo();
    std::wstring why;
    EXPECT_EQ(arx::editor::saveDrawing(doc, L"", why), Acad::eLockConflict);
    EXPECT_EQ(contents(file("图.dxf")), theirs);
    EXPECT_EQ(arx::editor::drawingHolder(doc), other.pid());
}

struct SaveCase {
    const char* what;
    std::function<void(const fs::path& folder)> setUp; // after the drawing is open
    bool sameInode;                                    // the save writes the drawing in place
};

const SaveCase kSaves[] = {
    {"a file of its own, replaced by a new one", nullptr, false},
    {"a file with a second name, written in place",
     [](const fs::path& folder) { fs::create_hard_link(folder / "图.dxf", folder / "另名.dxf"); }, true},
};

TEST_F(DrawingLocks, SavingKeepsTheLockOnTheNewFileAndSaveAsMovesIt)
{
    for (const SaveCase& c : kSaves) {
        SCOPED_TRACE(c.what);
        AcApDocument* doc = open("图.dxf");
        if (c.setUp)
            c.setUp(m_folder);
        const ino_t before = inodeOf(file("图.dxf"));
        std::wstring why;
        // Twice: the second save's backup is copied from the first's new file.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(arx::editor::saveDrawing(doc, L"", why), Acad::eOk) << arx::toUtf8(why);
            EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), m_self) << "save " << round;
            if (round == 0) { // a later save may be given the freed number again
                EXPECT_EQ(inodeOf(file("图.dxf")) == before, c.sameInode);
            }
        }
        EXPECT_TRUE(fs::exists(file("图.dxf.bak")));
        EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf.bak")), 0);

        ASSERT_EQ(arx::editor::saveDrawing(doc, at("新.dxf"), why), Acad::eOk) << arx::toUtf8(why);
        EXPECT_EQ(holderSeenFromAnotherProcess(file("新.dxf")), m_self);
        EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), 0);
        ASSERT_EQ(arx::editor::closeDocument(doc), Acad::eOk);
        EXPECT_EQ(holderSeenFromAnotherProcess(file("新.dxf")), 0);
        fs::remove(file("新.dxf"));
        fs::remove(file("新.dxf.bak"));
        fs::remove(file("另名.dxf"));
        fs::remove(file("图.dxf.bak"));
    }
}

TEST_F(DrawingLocks, AFailedSaveLeavesTheDrawingHeld)
{
    AcApDocument* doc = open("图.dxf");
    for (int failAt = 0; failAt < 8; ++failAt) {
        SCOPED_TRACE("operation " + std::to_string(failAt) + " fails");
        arx::test::FailingIo io(failAt, EIO);
        arx::setDxfSaveIo(&io);
        std::wstring why;
        const Acad::ErrorStatus es = arx::editor::saveDrawing(doc, L"", why);
        arx::setDxfSaveIo(nullptr);
        EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), m_self) << (es == Acad::eOk ? "saved" : "failed");
    }
}

TEST_F(DrawingLocks, ALockDroppedInTheProcessIsTakenAgainOrTheDrawingBecomesReadOnly)
{
    AcApDocument* doc = open("图.dxf");
    // The POSIX rule: closing any descriptor of the file drops the lock.
    {
        std::ifstream(file("图.dxf")).close();
    }
    ASSERT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), 0);
    EXPECT_TRUE(arx::editor::keepDrawingLocks().empty());
    EXPECT_EQ(holderSeenFromAnotherProcess(file("图.dxf")), m_self);

    {
        std::ifstream(file("图.dxf")).close();
    }
    OtherHost other(file("图.dxf"));
    ASSERT_TRUE(other.locked());
    m_frontEnd.printed.clear();
    EXPECT_EQ(arx::editor::keepDrawingLocks(), std::vector<AcApDocument*>{doc});
    EXPECT_EQ(arx::editor::drawingHolder(doc), other.pid());
    EXPECT_NE(m_frontEnd.printed.find(L"The lock on 图.dxf was taken by process " + std::to_wstring(other.pid())
                                      + L"; the drawing is read-only now."),
              std::wstring::npos)
        << arx::toUtf8(m_frontEnd.printed);
    std::wstring why;
    EXPECT_EQ(arx::editor::saveDrawing(doc, L"", why), Acad::eLockConflict);
}

TEST_F(DrawingLocks, ASaveFindingItsLockTakenRefusesAndMakesTheDrawingReadOnly)
{
    AcApDocument* doc = open("图.dxf");
    {
        std::ifstream(file("图.dxf")).close();
    } // dropped, and not yet taken again
    OtherHost other(file("图.dxf"));
    ASSERT_TRUE(other.locked());
    const std::string theirs = contents(file("图.dxf"));
    std::wstring why;
    EXPECT_EQ(arx::editor::saveDrawing(doc, L"", why), Acad::eLockConflict);
    EXPECT_EQ(arx::editor::drawingHolder(doc), other.pid());
    EXPECT_EQ(contents(file("图.dxf")), theirs);
}

} // namespace
