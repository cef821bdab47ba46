// Documents, the working database and the document lock: a write to a
// document's database goes through only while the document is locked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arx/database.h"
#include "arx/dictionary.h"
#include "arx/docman.h"
#include "arx/editor.h"
#include "arx/symtab.h"
#include "arx/view.h"
#include "editor/editorsys.h"
#include "support/dbaccess.h"
#include "support/scriptedfrontend.h"

namespace {

// Opens the named-object dictionary of the working database for write and
// closes it again: the smallest write there is.
Acad::ErrorStatus tryWrite(AcDbDatabase* db)
{
    AcDbDictionary* dict = nullptr;
    const Acad::ErrorStatus es = db->getNamedObjectsDictionary(dict, AcDb::kForWrite);
    if (dict != nullptr)
        dict->close();
    return es;
}

class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override { arx::editor::start(); }
    void TearDown() override { arx::editor::shutdown(); }
    arx::test::ScriptedFrontEnd frontEnd;
};

TEST_F(DocumentsTest, AWriteWithoutALockFailsWithLockViolation)
{
    AcApDocument* doc = arx::editor::newDocument();
    EXPECT_EQ(doc->myLockMode(), AcAp::kNotLocked);
    EXPECT_EQ(tryWrite(doc->database()), Acad::eLockViolation);
    EXPECT_EQ(arx::test::openObjectCount(*doc->database()), 0);

    ASSERT_EQ(acDocManagerPtr()->lockDocument(doc, AcAp::kWrite), Acad::eOk);
    EXPECT_TRUE(doc->myLockMode() & AcAp::kWrite);
    EXPECT_EQ(tryWrite(doc->database()), Acad::eOk);
    ASSERT_EQ(acDocManagerPtr()->unlockDocument(doc), Acad::eOk);
    EXPECT_EQ(tryWrite(doc->database()), Acad::eLockViolation);
    EXPECT_EQ(acDocManagerPtr()->unlockDocument(doc), Acad::eNotApplicable);
}

TEST_F(DocumentsTest, LocksNestAndAReadLockDoesNotAllowWrites)
{
    AcApDocument* doc = arx::editor::newDocument();
    ASSERT_EQ(acDocManagerPtr()->lockDocument(doc, AcAp::kRead), Acad::eOk);
    EXPECT_EQ(tryWrite(doc->database()), Acad::eLockViolation);
    ASSERT_EQ(acDocManagerPtr()->lockDocument(doc, AcAp::kWrite), Acad::eOk);
    ASSERT_EQ(acDocManagerPtr()->lockDocument(doc, AcAp::kWrite), Acad::eOk);
    acDocManagerPtr()->unlockDocument(doc);
    EXPECT_EQ(tryWrite(doc->database()), Acad::eOk);
    acDocManagerPtr()->unlockDocument(doc);
    EXPECT_EQ(doc->lockMode(), AcAp::kRead);
    acDocManagerPtr()->unlockDocument(doc);
    EXPECT_EQ(doc->lockMode(), AcAp::kNotLocked);
}

TEST_F(DocumentsTest, ADatabaseOfNoDocumentIsNotGuarded)
{
    AcDbDatabase loose(true, true);
    EXPECT_EQ(acDocManagerPtr()->document(&loose), nullptr);
    EXPECT_EQ(tryWrite(&loose), Acad::eOk);
}

// The current view goes into a record the caller can write; one of the
// drawing open for read refuses it, and the call says so.
TEST_F(DocumentsTest, TheCurrentViewNeedsARecordOpenForWrite)
{
    AcApDocument* doc = arx::editor::newDocument();
    AcDbDatabase* db = doc->database();
    AcDbViewTableRecord loose;
    EXPECT_EQ(acedGetCurrentView(loose), Acad::eOk);

    ASSERT_EQ(acDocManagerPtr()->lockDocument(doc, AcAp::kWrite), Acad::eOk);
    AcDbViewTable* views = nullptr;
    ASSERT_EQ(db->getSymbolTable(views, AcDb::kForWrite), Acad::eOk);
    auto* record = new AcDbViewTableRecord;
    ASSERT_EQ(record->setName(L"SITE"), Acad::eOk);
    AcDbObjectId id;
    ASSERT_EQ(views->add(id, record), Acad::eOk);
    record->close();
    views->close();
    ASSERT_EQ(acdbOpenObject(record, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(acedGetCurrentView(*record), Acad::eNotOpenForWrite);
    record->close();
    acDocManagerPtr()->unlockDocument(doc);
    EXPECT_EQ(arx::test::openObjectCount(*db), 0);
}

TEST_F(DocumentsTest, TheWorkingDatabaseFollowsTheCurrentDocument)
{
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
    AcApDocument* first = arx::editor::newDocument();
    AcApDocument* second = arx::editor::newDocument();
    EXPECT_EQ(acDocManagerPtr()->curDocument(), second);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), second->database());
    EXPECT_STREQ(first->docTitle(), L"Drawing1.dwg");
    EXPECT_STREQ(second->docTitle(), L"Drawing2.dwg");
    EXPECT_EQ(acDocManagerPtr()->document(first->database()), first);

    acDocManagerPtr()->setCurDocument(first);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), first->database());
    EXPECT_EQ(arx::editor::closeDocument(first), Acad::eOk);
    EXPECT_EQ(acDocManagerPtr()->curDocument(), second);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), second->database());
    EXPECT_EQ(acDocManagerPtr()->documentCount(), 1);
}

TEST_F(DocumentsTest, ClosingTheCurrentDocumentGoesBackToTheOneUsedBeforeIt)
{
    // Opened in the order a, b, c; used c, a, b: closing b goes back to a,
    // not to the newest (c); closing a then goes to c.
    AcApDocument* a = arx::editor::newDocument();
    AcApDocument* b = arx::editor::newDocument();
    AcApDocument* c = arx::editor::newDocument();
    acDocManagerPtr()->setCurDocument(a);
    acDocManagerPtr()->setCurDocument(b);
    EXPECT_EQ(arx::editor::closeDocument(b), Acad::eOk);
    EXPECT_EQ(acDocManagerPtr()->curDocument(), a);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), a->database());
    // Closing another than the current one leaves the current alone.
    AcApDocument* d = arx::editor::newDocument();
    acDocManagerPtr()->setCurDocument(a);
    EXPECT_EQ(arx::editor::closeDocument(d), Acad::eOk);
    EXPECT_EQ(acDocManagerPtr()->curDocument(), a);
    EXPECT_EQ(arx::editor::closeDocument(a), Acad::eOk);
    EXPECT_EQ(acDocManagerPtr()->curDocument(), c);
    EXPECT_EQ(arx::editor::closeDocument(c), Acad::eOk);
    EXPECT_EQ(acDocManagerPtr()->curDocument(), nullptr);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
}

TEST_F(DocumentsTest, ALockedDocumentDoesNotClose)
{
    AcApDocument* doc = arx::editor::newDocument();
    acDocManagerPtr()->lockDocument(doc);
    EXPECT_EQ(arx::editor::closeDocument(doc), Acad::eLockConflict);
    acDocManagerPtr()->unlockDocument(doc);
    EXPECT_EQ(arx::editor::closeDocument(doc), Acad::eOk);
}

TEST_F(DocumentsTest, ARefusedLockAnswersTheStatusAndTakesNothing)
{
    AcApDocument* doc = arx::editor::newDocument();
    arx::editor::refuseLocks(Acad::eLockConflict);
    EXPECT_EQ(acDocManagerPtr()->lockDocument(doc), Acad::eLockConflict);
    arx::editor::refuseLocks(Acad::eOk);
    EXPECT_EQ(doc->lockMode(), AcAp::kNotLocked);
}

// ----- commands and locks ---------------------------------------------------

Acad::ErrorStatus seenInCommand = Acad::eNotApplicable;
bool lockItself = false;

void writingCommand()
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcApDocument* doc = acDocManagerPtr()->document(db);
    if (lockItself)
        acDocManagerPtr()->lockDocument(doc);
    seenInCommand = tryWrite(db);
    if (lockItself)
        acDocManagerPtr()->unlockDocument(doc);
}

TEST_F(DocumentsTest, ADocumentCommandRunsWithTheDocumentLocked)
{
    AcApDocument* doc = arx::editor::newDocument();
    arx::editor::commandStack()->addCommand(L"test", L"docWrite", L"docWrite", ACRX_CMD_MODAL, &writingCommand);
    lockItself = false;
    ASSERT_EQ(arx::editor::runCommand(L"docWrite"), Acad::eOk);
    EXPECT_EQ(seenInCommand, Acad::eOk);
    // The lock ends with the command.
    EXPECT_EQ(doc->lockMode(), AcAp::kNotLocked);
}

TEST_F(DocumentsTest, AnApplicationContextCommandMustLockItself)
{
    arx::editor::newDocument();
    arx::editor::commandStack()->addCommand(L"test", L"appWrite", L"appWrite", ACRX_CMD_SESSION, &writingCommand);
    lockItself = false;
    ASSERT_EQ(arx::editor::runCommand(L"appWrite"), Acad::eOk);
    EXPECT_EQ(seenInCommand, Acad::eLockViolation);
    lockItself = true;
    ASSERT_EQ(arx::editor::runCommand(L"appWrite"), Acad::eOk);
    EXPECT_EQ(seenInCommand, Acad::eOk);
}

TEST_F(DocumentsTest, ADocumentCommandNeedsADrawing)
{
    arx::editor::commandStack()->addCommand(L"test", L"docWrite", L"docWrite", ACRX_CMD_MODAL, &writingCommand);
    EXPECT_EQ(arx::editor::runCommand(L"docWrite"), Acad::eNoDocument);
}

// ----- document reactors

// Logs each notification as "<what> <title>", optionally running a step
// when told that a document is about to be closed.
class LoggingReactor : public AcApDocManagerReactor {
public:
    LoggingReactor(std::vector<std::wstring>& log, std::wstring name) : m_log(log), m_name(std::move(name)) {}
    void documentCreated(AcApDocument* doc) override { note(L"created", doc); }
    void documentToBeDestroyed(AcApDocument* doc) override
    {
        note(L"closing", doc);
        // The database is still there to be read.
        if (doc->database() == nullptr)
            m_log.push_back(m_name + L" closing without a database");
        if (onClosing)
            onClosing();
    }
    void documentBecameCurrent(AcApDocument* doc) override { note(L"current", doc); }
    void documentActivated(AcApDocument* doc) override { note(L"active", doc); }
    std::function<void()> onClosing;

private:
    void note(const wchar_t* what, AcApDocument* doc)
    {
        m_log.push_back((m_name.empty() ? L"" : m_name + L" ") + what + L" " + doc->docTitle());
    }
    std::vector<std::wstring>& m_log;
    std::wstring m_name;
};

using Log = std::vector<std::wstring>;

TEST_F(DocumentsTest, ReactorsHearOfOpeningSwitchingAndClosing)
{
    Log log;
    LoggingReactor reactor(log, L"");
    acDocManagerPtr()->addReactor(&reactor);
    acDocManagerPtr()->addReactor(&reactor); // told once all the same
    struct Step {
        const char* name;
        std::function<void()> run;
        Log heard;
    };
    AcApDocument* first = nullptr;
    AcApDocument* second = nullptr;
    const std::vector<Step> steps = {
        {"new drawing",
         [&] { first = arx::editor::newDocument(); },
         {L"created Drawing1.dwg", L"current Drawing1.dwg", L"active Drawing1.dwg"}},
        {"another",
         [&] { second = arx::editor::newDocument(); },
         {L"created Drawing2.dwg", L"current Drawing2.dwg", L"active Drawing2.dwg"}},
        {"switch",
         [&] { EXPECT_EQ(acDocManagerPtr()->setCurDocument(first), Acad::eOk); },
         {L"current Drawing1.dwg", L"active Drawing1.dwg"}},
        {"switch to the current one", [&] { EXPECT_EQ(acDocManagerPtr()->activateDocument(first), Acad::eOk); }, {}},
        {"locked: not closed, nothing told",
         [&] {
             ASSERT_EQ(acDocManagerPtr()->lockDocument(second), Acad::eOk);
             EXPECT_EQ(arx::editor::closeDocument(second), Acad::eLockConflict);
             ASSERT_EQ(acDocManagerPtr()->unlockDocument(second), Acad::eOk);
         },
         {}},
        {"close the other one",
         [&] { EXPECT_EQ(arx::editor::closeDocument(second), Acad::eOk); },
         {L"closing Drawing2.dwg"}},
        {"close the current one",
         [&] {
             second = arx::editor::newDocument();
             log.clear();
             acDocManagerPtr()->setCurDocument(first);
             log.clear();
             EXPECT_EQ(arx::editor::closeDocument(first), Acad::eOk);
         },
         {L"closing Drawing1.dwg", L"current Drawing3.dwg", L"active Drawing3.dwg"}},
        {"removed: told nothing more",
         [&] {
             acDocManagerPtr()->removeReactor(&reactor);
             arx::editor::newDocument();
         },
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        log.clear();
        step.run();
        EXPECT_EQ(log, step.heard);
    }
}

TEST_F(DocumentsTest, AReactorRemovedWhileReactorsAreToldIsNotToldAgain)
{
    Log log;
    LoggingReactor a(log, L"a"), b(log, L"b"), c(log, L"c");
    AcApDocument* doc = arx::editor::newDocument();
    for (LoggingReactor* r : {&a, &b, &c})
        acDocManagerPtr()->addReactor(r);
    // a removes itself and c; b, added again meanwhile, stays once.
    a.onClosing = [&] {
        acDocManagerPtr()->removeReactor(&a);
        acDocManagerPtr()->removeReactor(&c);
        acDocManagerPtr()->addReactor(&b);
    };
    EXPECT_EQ(arx::editor::closeDocument(doc), Acad::eOk);
    EXPECT_EQ(log, (Log{L"a closing Drawing1.dwg", L"b closing Drawing1.dwg"}));
    log.clear();
    arx::editor::newDocument();
    EXPECT_EQ(log, (Log{L"b created Drawing2.dwg", L"b current Drawing2.dwg", L"b active Drawing2.dwg"}));
    acDocManagerPtr()->removeReactor(&b);
    acDocManagerPtr()->removeReactor(nullptr); // not registered: nothing
}

TEST_F(DocumentsTest, AReactorMayCloseTheDocumentItIsToldAbout)
{
    Log log;
    LoggingReactor reactor(log, L"");
    AcApDocument* doc = arx::editor::newDocument();
    acDocManagerPtr()->addReactor(&reactor);
    // Another document made current while the first one closes.
    AcApDocument* other = nullptr;
    reactor.onClosing = [&] {
        if (other != nullptr)
            return;
        other = arx::editor::newDocument();
        EXPECT_EQ(arx::editor::closeDocument(doc), Acad::eOk);
    };
    EXPECT_EQ(arx::editor::closeDocument(doc), Acad::eOk);
    EXPECT_EQ(acDocManagerPtr()->documentCount(), 1);
    EXPECT_EQ(acDocManagerPtr()->curDocument(), other);
    EXPECT_EQ(log, (Log{L"closing Drawing1.dwg", L"created Drawing2.dwg", L"current Drawing2.dwg",
                        L"active Drawing2.dwg", L"closing Drawing1.dwg"}));
    acDocManagerPtr()->removeReactor(&reactor);
}

TEST_F(DocumentsTest, ShuttingDownTellsOfEveryDocumentStillOpen)
{
    Log log;
    LoggingReactor reactor(log, L"");
    arx::editor::newDocument();
    arx::editor::newDocument();
    acDocManagerPtr()->addReactor(&reactor);
    arx::editor::shutdown();
    EXPECT_EQ(log, (Log{L"closing Drawing1.dwg", L"closing Drawing2.dwg"}));
    acDocManagerPtr()->removeReactor(&reactor);
    arx::editor::start();
}

} // namespace
