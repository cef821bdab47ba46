// Documents, the working database and the document lock: a write to a
// document's database goes through only while the document is locked.
#include <gtest/gtest.h>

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

} // namespace
