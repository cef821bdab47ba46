// The document write lock around store writes, the dialog openers' store
// preamble, and the cleanup command, in an editor with open documents.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/openers.h"
#include "arx/database.h"
#include "arx/winuser.h"
#include "editor/editorsys.h"
#include "store/docwritelock.h"
#include "store/projectstore.h"
#include "support/dbaccess.h"
#include "support/scriptedfrontend.h"
#include "ui/dialogs/itemsdlg.h"

namespace {

// Runs each test in a freshly started editor with one new document, and judges locking by the
// document's own lock mode rather than by what DocWriteLock says of itself. Before the editor
// shuts down, the database is checked for objects a test or the code under test left open.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::editor::start();
        doc = arx::editor::newDocument();
        db = doc->database();
    }
    void TearDown() override
    {
        // Tests that make the editor refuse locks do not undo it themselves; eOk puts it back
        // here.
        arx::editor::refuseLocks(Acad::eOk);
        // A test that closes the document sets db to null, because the database goes with it and
        // can no longer be asked.
        if (db != nullptr) {
            EXPECT_EQ(arx::test::openObjectCount(*db), 0);
        }
        arx::editor::shutdown();
    }

    // Looks at the write bit alone. Tests that must prove nothing at all is held compare the mode
    // with kNotLocked instead.
    bool writeLocked() const { return (doc->myLockMode() & AcAp::kWrite) != 0; }

    std::vector<std::wstring> boxTexts() const
    {
        std::vector<std::wstring> texts;
        for (const auto& box : frontEnd.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives the
    // editor session.
    arx::test::ScriptedFrontEnd frontEnd;
    AcApDocument* doc = nullptr;
    AcDbDatabase* db = nullptr;
};

TEST_F(Editor, LockIsTakenOnceAndReleasedOnce)
{
    {
        DocWriteLock lock(db);
        EXPECT_FALSE(writeLocked()) << "constructing takes nothing";
        EXPECT_EQ(lock.lock(), Acad::eOk);
        EXPECT_TRUE(writeLocked());
        EXPECT_EQ(lock.lock(), Acad::eOk);
        // One unlock() after two successful lock() calls must free the document, so the object may
        // not count its calls.
        lock.unlock();
        EXPECT_FALSE(writeLocked()) << "a second lock() took nothing more";
        // Unlocking with nothing held changes nothing, and the object can still lock again
        // afterwards.
        lock.unlock();
        EXPECT_EQ(doc->myLockMode(), AcAp::kNotLocked);
        // Left held on purpose, so that the destructor has a lock to release at the closing brace.
        EXPECT_EQ(lock.lock(), Acad::eOk);
    }
    EXPECT_EQ(doc->myLockMode(), AcAp::kNotLocked) << "the end of the scope releases";
}

TEST_F(Editor, LockAlreadyHeldByTheApplicationIsLeftToItsOwner)
{
    // The outer lock belongs to the test. The DocWriteLock inside must answer eOk, yet neither add
    // a lock nor drop this one when it goes out of scope.
    ASSERT_EQ(acDocManagerPtr()->lockDocument(doc, AcAp::kWrite), Acad::eOk);
    {
        DocWriteLock lock(db);
        EXPECT_EQ(lock.lock(), Acad::eOk);
    }
    EXPECT_TRUE(writeLocked()) << "the outer lock is still held";
    EXPECT_EQ(acDocManagerPtr()->unlockDocument(doc), Acad::eOk);
    EXPECT_EQ(acDocManagerPtr()->unlockDocument(doc), Acad::eNotApplicable) << "exactly one lock was held";
}

TEST_F(Editor, DatabaseOfNoDocumentNeedsNoLock)
{
    // Built directly, so no document owns it: lock() has nothing to take and createStore works
    // without a lock.
    AcDbDatabase loose;
    DocWriteLock lock(&loose);
    EXPECT_EQ(lock.lock(), Acad::eOk);
    EXPECT_TRUE(createStore(&loose));
    lock.unlock();
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(Editor, RefusedLockIsShownAndAnswered)
{
    arx::editor::refuseLocks(Acad::eLockViolation);
    frontEnd.answer(IDOK);
    DocWriteLock lock(db);
    EXPECT_EQ(lock.lock(), Acad::eLockViolation);
    EXPECT_EQ(boxTexts(),
              std::vector<std::wstring>{std::wstring(L"ARX 错误: ") + acadErrorStatusText(Acad::eLockViolation)});
    // The mask keeps the icon bits of the style and drops the button bits.
    EXPECT_EQ(frontEnd.boxes[0].style & 0xF0, static_cast<unsigned>(MB_ICONEXCLAMATION));
    // After a refusal there is nothing to give back, so this must leave the mode alone.
    lock.unlock();
    EXPECT_EQ(doc->myLockMode(), AcAp::kNotLocked);
}

TEST_F(Editor, OpenersCreateAMissingStoreUnderTheLock)
{
    ASSERT_FALSE(storeExists(db));
    openProjectDialog(nullptr);
    EXPECT_TRUE(storeExists(db));
    EXPECT_EQ(doc->myLockMode(), AcAp::kNotLocked) << "the lock is released again";

    // A store that is there is not touched: its rows survive another opening.
    {
        DocWriteLock lock(db);
        lock.lock();
        ProjectInfo info;
        info.code = L"C";
        ASSERT_EQ(writeProjectInfo(db, info), Acad::eOk);
    }
    openBuildingDialog(nullptr);
    ProjectInfo read;
    EXPECT_TRUE(readProjectInfo(db, read));
    EXPECT_EQ(read.code, L"C");
    EXPECT_TRUE(frontEnd.boxes.empty());
    // No module resources here: the dialog's template is missing, so its
    // window cannot be made, and the opener frees the dialog again.
    EXPECT_EQ(frontEnd.printed, L"窗口创建失败\n");
    EXPECT_EQ(arxUIItemsDlg::liveDialogs(), 0);
}

TEST_F(Editor, OpenerStopsWhenTheStoreCannotBeMade)
{
    // The lock is refused and reported; creation is still tried, fails on the
    // unlocked drawing, and the opener says so.
    arx::editor::refuseLocks(Acad::eLockViolation);
    // Two answers are queued because two boxes come: first the lock's, then the opener's.
    frontEnd.answer(IDOK);
    frontEnd.answer(IDOK);
    openProjectDialog(nullptr);
    EXPECT_EQ(boxTexts(),
              (std::vector<std::wstring>{std::wstring(L"ARX 错误: ") + acadErrorStatusText(Acad::eLockViolation),
                                         L"空间数据初始化失败"}));
    // The lock's message also goes to the command line, led by a newline; the opener's own text
    // appears in its box alone.
    EXPECT_EQ(frontEnd.printed, std::wstring(L"\nARX 错误: ") + acadErrorStatusText(Acad::eLockViolation));
    EXPECT_FALSE(storeExists(db));
}

TEST_F(Editor, CleanupRemovesTheStoreInsideTheCommandsLock)
{
    {
        DocWriteLock lock(db);
        lock.lock();
        ASSERT_TRUE(createStore(db));
    }
    registerCommands();
    ASSERT_EQ(arx::editor::runCommand(L"voraCleanup"), Acad::eOk);
    EXPECT_FALSE(storeExists(db));
    // A save after the cleanup (from a dialog still open) has nowhere to go,
    // and says so.
    {
        DocWriteLock lock(db);
        lock.lock();
        // The lock is held here, so eKeyNotFound can be put down to the absent store and not to
        // the locking.
        EXPECT_EQ(writeBuildingItems(db, BoundaryItemArray()), Acad::eKeyNotFound);
        EXPECT_EQ(writeProjectInfo(db, ProjectInfo()), Acad::eKeyNotFound);
    }
    EXPECT_FALSE(storeExists(db));
    // The command itself still returns eOk with no store to remove; the failure shows in the
    // printed text.
    ASSERT_EQ(arx::editor::runCommand(L"voraCleanup"), Acad::eOk);
    // Cuts off whatever was printed before the first cleanup message, leaving the two outcomes in
    // order.
    EXPECT_EQ(frontEnd.printed.substr(frontEnd.printed.find(L"清理")), L"清理成功.\n清理失败.\n");
    unregisterCommands();
}

TEST_F(Editor, NoDrawingOpenChangesNothing)
{
    ASSERT_EQ(arx::editor::closeDocument(doc), Acad::eOk);
    db = nullptr; // closed with its document
    ASSERT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
    openProjectDialog(nullptr);
    openBuildingDialog(nullptr);
    // Called directly, since no document is left to run a command in.
    voraCleanup();
    EXPECT_TRUE(frontEnd.boxes.empty());
    EXPECT_EQ(frontEnd.printed, L"清理失败.\n");
}

} // namespace
