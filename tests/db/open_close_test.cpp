// The open/close protocol: readers and writers, erased objects, class
// filters, the open count, the write-access hook and change observers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

// Gives each test a new database with one closed line in model space. The write hook belongs to no
// single database, so TearDown clears it even after a failed ASSERT; otherwise it would reach the
// next test and call into captured locals that are gone.
class OpenCloseTest : public ::testing::Test {
protected:
    void SetUp() override { lineId = addToModelSpace(db, new AcDbLine({0, 0, 0}, {1, 1, 0})); }
    void TearDown() override { arx::setWriteAccessHook(nullptr); }

    AcDbDatabase db;
    AcDbObjectId lineId;
};

TEST_F(OpenCloseTest, NewDrawingLeavesNothingOpen)
{
    // Building the drawing and appending the line in SetUp both open objects. The later tests
    // compare exact open counts and so need to start from 0.
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
    EXPECT_FALSE(lineId.isNull());
    EXPECT_EQ(lineId.database(), &db);
}

// The second open is tried while the first is still held; expected is what the second one answers.
struct ConflictCase {
    AcDb::OpenMode first;
    AcDb::OpenMode second;
    Acad::ErrorStatus expected;
};

TEST_F(OpenCloseTest, SeveralReadersOrOneWriter)
{
    // Readers share, and a writer excludes readers and other writers. The error names the open
    // already held, not the one asked for. An open for notify stands beside a writer in either
    // order.
    const ConflictCase cases[] = {
        {AcDb::kForRead, AcDb::kForRead, Acad::eOk},
        {AcDb::kForRead, AcDb::kForWrite, Acad::eWasOpenForRead},
        {AcDb::kForWrite, AcDb::kForRead, Acad::eWasOpenForWrite},
        {AcDb::kForWrite, AcDb::kForWrite, Acad::eWasOpenForWrite},
        {AcDb::kForWrite, AcDb::kForNotify, Acad::eOk},
        {AcDb::kForNotify, AcDb::kForWrite, Acad::eOk},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        AcDbObject* a = nullptr;
        AcDbObject* b = nullptr;
        ASSERT_EQ(acdbOpenObject(a, lineId, c.first), Acad::eOk);
        EXPECT_EQ(acdbOpenObject(b, lineId, c.second), c.expected);
        // A granted second open counts separately, which makes 2. A refused one must leave no
        // trace, or the object could not be brought back to 0 by its holder's close.
        EXPECT_EQ(arx::test::openObjectCount(db), c.expected == Acad::eOk ? 2 : 1);
        if (b) {
            // Both opens answer the same object, not a copy, yet each of them needs its own close.
            EXPECT_EQ(b, a);
            b->close();
        } else {
            EXPECT_EQ(b, nullptr);
        }
        a->close();
        EXPECT_EQ(arx::test::openObjectCount(db), 0);
    }
}

TEST_F(OpenCloseTest, ClassFilterRefusesOtherKinds)
{
    // The type of the pointer is the filter: a line is no polyline, so the open is refused and the
    // pointer stays null. Asking for a base class such as AcDbCurve succeeds.
    AcDbPolyline* pl = nullptr;
    EXPECT_EQ(acdbOpenObject(pl, lineId, AcDb::kForRead), Acad::eNotThatKindOfClass);
    EXPECT_EQ(pl, nullptr);
    AcDbCurve* curve = nullptr;
    ASSERT_EQ(acdbOpenObject(curve, lineId, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(curve->isKindOf(AcDbLine::desc()));
    curve->close();

    AcDbObject* obj = nullptr;
    // The filter can also be given by hand, for a pointer type that would take any object. The
    // refused opens here leave nothing to close, as the count of 0 shows.
    EXPECT_EQ(acdbOpenObject(obj, lineId, AcDb::kForRead, false, AcDbText::desc()), Acad::eNotThatKindOfClass);
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(OpenCloseTest, ErasedObjectsOpenOnlyWhenAsked)
{
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, lineId, AcDb::kForRead), Acad::eOk);
    // Erasing is a write and is refused on a read open. The upgrade turns this same open into a
    // writer, so one close still ends it.
    EXPECT_EQ(e->erase(), Acad::eNotOpenForWrite);
    ASSERT_EQ(e->upgradeOpen(), Acad::eOk);
    ASSERT_EQ(e->erase(), Acad::eOk);
    EXPECT_EQ(e->erase(), Acad::eWasErased);
    e->close();

    EXPECT_TRUE(lineId.isErased());
    // An id keeps naming its object after the erase, but a plain open refuses it. The extra true
    // lets erased objects through, and that is the way to reach one and bring it back.
    EXPECT_EQ(acdbOpenObject(e, lineId, AcDb::kForRead), Acad::eWasErased);
    ASSERT_EQ(acdbOpenObject(e, lineId, AcDb::kForWrite, true), Acad::eOk);
    EXPECT_TRUE(e->isErased());
    // erase(false) takes the erase back, after which the plain open works again.
    ASSERT_EQ(e->erase(false), Acad::eOk);
    e->close();
    EXPECT_EQ(acdbOpenObject(e, lineId, AcDb::kForRead), Acad::eOk);
    e->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(OpenCloseTest, NullAndUnloadedIdsDoNotOpen)
{
    AcDbObject* obj = nullptr;
    // Two failures that a caller can tell apart: a null id names nothing, while the forward id has
    // a handle but no object has been loaded for it.
    EXPECT_EQ(acdbOpenObject(obj, AcDbObjectId(), AcDb::kForRead), Acad::eNullObjectId);
    AcDbObjectId forward;
    ASSERT_EQ(db.getAcDbObjectId(forward, true, AcDbHandle(0x7777)), Acad::eOk);
    EXPECT_FALSE(forward.isValid());
    EXPECT_EQ(acdbOpenObject(obj, forward, AcDb::kForRead), Acad::eUnknownHandle);
}

TEST_F(OpenCloseTest, UpgradeNeedsTheOnlyReader)
{
    AcDbObject* a = nullptr;
    AcDbObject* b = nullptr;
    ASSERT_EQ(acdbOpenObject(a, lineId, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(b, lineId, AcDb::kForRead), Acad::eOk);
    // With two readers an upgrade would change the object under the other one's eyes. The refusal
    // leaves the open as it was, still for read.
    EXPECT_EQ(a->upgradeOpen(), Acad::eHadMultipleReaders);
    EXPECT_FALSE(a->isWriteEnabled());
    // a and b point to the same object, so this lowers its readers from two to one, and the
    // upgrade of a can succeed.
    b->close();
    ASSERT_EQ(a->upgradeOpen(), Acad::eOk);
    EXPECT_TRUE(a->isWriteEnabled());
    EXPECT_EQ(a->upgradeOpen(), Acad::eWasOpenForWrite);
    // The upgrade replaces the read open and does not add to it: the count stays 1 and a single
    // close ends it.
    EXPECT_EQ(arx::test::openObjectCount(db), 1);
    a->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
    // One close more than there were opens is reported as an error and does not push the count
    // below 0.
    EXPECT_EQ(a->close(), Acad::eInvalidOpenState);
}

TEST_F(OpenCloseTest, WritesNeedAWriteOpen)
{
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, lineId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(line->setStartPoint({5, 5, 5}), Acad::eNotOpenForWrite);
    EXPECT_EQ(line->transformBy(AcGeMatrix3d::translation({1, 0, 0})), Acad::eNotOpenForWrite);
    // The tolerance is 0, since a refused write must not move the point at all.
    EXPECT_POINT_NEAR(line->startPoint(), 0, 0, 0, 0);
    line->close();
}

// Every setter checks the open first, then the value: on an object open for
// read even a bad value answers eNotOpenForWrite, and a refused value leaves
// the object as it was.
TEST_F(OpenCloseTest, SettersCheckTheOpenThenTheValue)
{
    // One setter with its reader. set takes the good or the bad value by the flag, get reads the
    // same property back, and before and after are what get answers for the new entity and once
    // the good value is in.
    struct Case {
        const char* what;
        AcDbEntity* entity;
        std::function<Acad::ErrorStatus(AcDbEntity*, bool good)> set;
        std::function<double(AcDbEntity*)> get;
        double before, after;
    };
    const Case cases[] = {
        {"line start", new AcDbLine({0, 0, 0}, {1, 1, 0}),
         [](AcDbEntity* e, bool) {
             // Takes any point, so the flag is ignored. The call with good = false already sets x
             // to 4, and the later one repeats it, which leaves after at 4.
             return static_cast<AcDbLine*>(e)->setStartPoint({4, 0, 0});
         },
         [](AcDbEntity* e) { return static_cast<AcDbLine*>(e)->startPoint().x; }, 0, 4},
        {"line normal", new AcDbLine({0, 0, 0}, {1, 1, 0}),
         [](AcDbEntity* e, bool good) {
             // A zero vector has no direction and is refused. (2, 0, 0) is stored at unit length,
             // so the x read back is 1 and not 2.
             return static_cast<AcDbLine*>(e)->setNormal(good ? AcGeVector3d(2, 0, 0) : AcGeVector3d(0, 0, 0));
         },
         [](AcDbEntity* e) { return static_cast<AcDbLine*>(e)->normal().x; }, 0, 1},
        {"circle radius", new AcDbCircle({0, 0, 0}, AcGeVector3d::kZAxis, 1),
         [](AcDbEntity* e, bool good) { return static_cast<AcDbCircle*>(e)->setRadius(good ? 5 : -1); },
         [](AcDbEntity* e) { return static_cast<AcDbCircle*>(e)->radius(); }, 1, 5},
        {"text height", new AcDbText({0, 0, 0}, L"t", AcDbObjectId(), 2, 0),
         [](AcDbEntity* e, bool good) { return static_cast<AcDbText*>(e)->setHeight(good ? 3 : 0); },
         [](AcDbEntity* e) { return static_cast<AcDbText*>(e)->height(); }, 2, 3},
        {"colour", new AcDbLine({0, 0, 0}, {1, 1, 0}),
         [](AcDbEntity* e, bool good) { return e->setColorIndex(good ? 5 : 300); },
         [](AcDbEntity* e) { return static_cast<double>(e->colorIndex()); }, 256, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The entity must be in the database before the checks: one of no database can be written
        // without any open and would not answer eNotOpenForWrite.
        const AcDbObjectId id = addToModelSpace(db, k.entity);
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(k.set(e, true), Acad::eNotOpenForWrite);
        // The bad value gets the same answer as the good one, which shows that the open is checked
        // before the value. In the other order this would be eInvalidInput.
        EXPECT_EQ(k.set(e, false), Acad::eNotOpenForWrite);
        EXPECT_EQ(k.get(e), k.before);
        ASSERT_EQ(e->upgradeOpen(), Acad::eOk);
        // A setter that takes every value has no bad one.
        if (const Acad::ErrorStatus bad = k.set(e, false); bad != Acad::eOk) {
            EXPECT_EQ(bad, Acad::eInvalidInput);
            EXPECT_EQ(k.get(e), k.before);
        }
        // The bad value was tried first, while before still held. The good one then shows that a
        // refusal does not block later writes.
        EXPECT_EQ(k.set(e, true), Acad::eOk);
        EXPECT_EQ(k.get(e), k.after);
        e->close();
    }
}

TEST_F(OpenCloseTest, WriteHookRefusesWritesAndUpgrades)
{
    std::vector<AcDbDatabase*> asked;
    // Notes which database was asked for and refuses. It holds asked by reference, so it must be
    // taken away again before another test writes.
    arx::setWriteAccessHook([&](AcDbDatabase* d) {
        asked.push_back(d);
        return Acad::eLockViolation;
    });
    AcDbObject* obj = nullptr;
    EXPECT_EQ(acdbOpenObject(obj, lineId, AcDb::kForWrite), Acad::eLockViolation);
    EXPECT_EQ(obj, nullptr);
    ASSERT_EQ(acdbOpenObject(obj, lineId, AcDb::kForRead), Acad::eOk);
    // A refused upgrade keeps the read open, so the object still needs its close.
    EXPECT_EQ(obj->upgradeOpen(), Acad::eLockViolation);
    EXPECT_TRUE(obj->isReadEnabled());
    obj->close();
    // Two entries, for the write open and the upgrade. The read open in between does not ask the
    // hook.
    EXPECT_EQ(asked, (std::vector<AcDbDatabase*>{&db, &db}));
    EXPECT_EQ(arx::test::openObjectCount(db), 0);

    // New objects of no database are the caller's own: no hook.
    AcDbLine loose;
    EXPECT_EQ(loose.setStartPoint({1, 2, 3}), Acad::eOk);
    EXPECT_EQ(asked.size(), 2u);

    arx::setWriteAccessHook(nullptr);
    ASSERT_EQ(acdbOpenObject(obj, lineId, AcDb::kForWrite), Acad::eOk);
    obj->close();
}

// Writes each notification to a log as a verb and the object's DXF name, so that a test can
// compare the whole sequence at once, order included.
class Recorder : public arx::DatabaseObserver {
public:
    void objectAppended(const AcDbDatabase*, const AcDbObject* obj) override { log.push_back(L"append " + name(obj)); }
    void objectModified(const AcDbDatabase*, const AcDbObject* obj) override { log.push_back(L"modify " + name(obj)); }
    void objectErased(const AcDbDatabase*, const AcDbObject* obj, bool erased) override
    {
        log.push_back((erased ? L"erase " : L"unerase ") + name(obj));
    }
    void databaseToBeDestroyed(const AcDbDatabase*) override { log.push_back(L"destroyed"); }

    static std::wstring name(const AcDbObject* obj) { return arx::dxfNameOf(obj); }
    std::vector<std::wstring> log;
};

TEST_F(OpenCloseTest, ObserversSeeAppendModifyEraseAndDestruction)
{
    // Declared outside the block because it must outlive the database: the destructor of other
    // still calls it to report the destruction.
    Recorder rec;
    {
        AcDbDatabase other;
        arx::db::DatabaseAccess::addObserver(other, &rec);
        AcDbObjectId id = addToModelSpace(other, new AcDbCircle({0, 0, 0}, AcGeVector3d::kZAxis, 2));
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForRead), Acad::eOk);
        e->close(); // a read open changes nothing
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
        // The erase is reported at once, the change when the object is closed, so "erase CIRCLE"
        // comes before "modify CIRCLE".
        e->erase();
        e->close();
    }
    // The order is part of the check. The read open leaves no entry, and the erase adds none for
    // model space, whose single entry comes from the append.
    const std::vector<std::wstring> expected = {
        L"append CIRCLE",       L"modify CIRCLE", // appended, closed by its adder
        L"modify BLOCK_RECORD",                   // model space closed after the append
        L"erase CIRCLE",        L"modify CIRCLE", L"destroyed",
    };
    EXPECT_EQ(rec.log, expected);
}

TEST_F(OpenCloseTest, ObjectsOfNoDatabaseAreWritableAndCloseHarmlessly)
{
    // Until it joins a database the object needs no open for writing and belongs to whoever made
    // it. close() answers eOk but frees nothing, so the delete below is needed. Erasing marks an
    // object within a database and has no meaning here.
    AcDbLine* line = new AcDbLine;
    EXPECT_TRUE(line->isNewObject());
    EXPECT_TRUE(line->isWriteEnabled());
    EXPECT_EQ(line->database(), nullptr);
    EXPECT_TRUE(line->objectId().isNull());
    EXPECT_EQ(line->close(), Acad::eOk);
    EXPECT_EQ(line->erase(), Acad::eNotInDatabase);
    delete line;
}

TEST_F(OpenCloseTest, DatabasesAreIndependent)
{
    AcDbDatabase other;
    EXPECT_NE(other.modelSpaceId(), db.modelSpaceId());
    // The serial tells databases apart and leads back to the right one.
    EXPECT_NE(arx::db::DatabaseAccess::serial(other), arx::db::DatabaseAccess::serial(db));
    EXPECT_EQ(arx::databaseBySerial(arx::db::DatabaseAccess::serial(other)), &other);
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, lineId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(arx::test::openObjectCount(db), 1);
    EXPECT_EQ(arx::test::openObjectCount(other), 0);
    obj->close();

    // Kept outside the block so that it can be looked up once temp is gone. The answer is then
    // null and not a pointer to a dead database.
    std::uint64_t gone = 0;
    {
        AcDbDatabase temp;
        gone = arx::db::DatabaseAccess::serial(temp);
    }
    EXPECT_EQ(arx::databaseBySerial(gone), nullptr);
}

} // namespace

namespace {

// An object that counts how many of its kind are alive, so that a test sees
// every object freed exactly once without a leak checker.
class CountedObject : public AcDbGenericObject {
public:
    CountedObject() : AcDbGenericObject(L"XRECORD") { ++alive; }
    // Copies must be counted here as well. The implicit copy constructor would skip the ++ while
    // the destructor still takes one off, and alive would come out too low after a clone.
    CountedObject(const CountedObject& other) : AcDbGenericObject(other) { ++alive; }
    ~CountedObject() override { --alive; }
    // Shared by the tests of this process, so each test has to end with its objects freed for the
    // exact counts in the next one to hold.
    static inline int alive = 0;

protected:
    // clone() comes through here; the copy is thereby a CountedObject too and shows in alive.
    AcDbObject* copyObject() const override { return new CountedObject(*this); }
};

// Puts a new counted object under key in the named-object dictionary.
AcDbObjectId addCounted(AcDbDatabase& db, const ACHAR* key)
{
    AcDbDictionary* nod = nullptr;
    EXPECT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    auto* obj = new CountedObject;
    AcDbObjectId id;
    // Success hands the object to the database, still open, so it is closed. On refusal it is
    // still ours and has to be deleted.
    if (nod->setAt(key, obj, id) == Acad::eOk)
        obj->close();
    else
        delete obj;
    nod->close();
    return id;
}

TEST(Lifetime, TheDatabaseFreesEachOfItsObjectsOnceWhateverTheirState)
{
    {
        AcDbDatabase db;
        addCounted(db, L"kept");
        addCounted(db, L"replaced");
        AcDbObjectId replacement = addCounted(db, L"replaced"); // erases the first
        AcDbObjectId detached = addCounted(db, L"detached");
        AcDbObjectId open = addCounted(db, L"open");
        // Five and not four: the object first stored under "replaced" is erased but still alive,
        // because its id may yet be opened or the erase taken back.
        EXPECT_EQ(CountedObject::alive, 5);

        AcDbDictionary* nod = nullptr;
        ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        // Takes the entry out of the dictionary and nothing more; the object itself is neither
        // erased nor freed.
        ASSERT_EQ(nod->remove(L"detached"), Acad::eOk);
        nod->close();
        AcDbObject* obj = nullptr;
        ASSERT_EQ(acdbOpenObject(obj, replacement, AcDb::kForWrite), Acad::eOk);
        ASSERT_EQ(obj->erase(), Acad::eOk);
        obj->close();
        EXPECT_TRUE(detached.isValid()) << "a detached object stays the database's";
        EXPECT_EQ(CountedObject::alive, 5) << "erasing frees nothing";

        // A copy is its maker's; one left open is still the database's.
        ASSERT_EQ(acdbOpenObject(obj, open, AcDb::kForRead), Acad::eOk);
        std::unique_ptr<AcRxObject> copy(obj->clone());
        EXPECT_EQ(CountedObject::alive, 6);
        // The copy goes while the database is alive, which brings the count from 6 back to 5; the
        // original is untouched.
        copy.reset();
        EXPECT_EQ(arx::test::openObjectCount(db), 1);
    }
    // Catches both mistakes: an object left behind gives more than 0, one freed twice less than 0.
    EXPECT_EQ(CountedObject::alive, 0);
}

TEST(Lifetime, ARefusedNewObjectStaysItsMakersAndCountsNothing)
{
    AcDbDatabase db;
    AcDbDatabase other;
    AcDbObjectId foreign = addCounted(other, L"x");
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    AcDbObject* obj = nullptr;
    // The object lives in other, and setAt is called on a dictionary of db. After the refusal it
    // is still open for read in other and is closed as usual.
    ASSERT_EQ(acdbOpenObject(obj, foreign, AcDb::kForRead), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(nod->setAt(L"x", obj, id), Acad::eWrongDatabase);
    obj->close();
    auto fresh = std::make_unique<CountedObject>();
    // The unique_ptr keeps the object, and get() merely lends it. Had setAt accepted it, the
    // database would own it as well and it would be freed twice.
    EXPECT_EQ(nod->setAt(L"", fresh.get(), id), Acad::eInvalidKey);
    EXPECT_TRUE(fresh->isNewObject()) << "refused: still of no database";
    // One in other and the refused one. Once fresh is reset, the one in other remains.
    EXPECT_EQ(CountedObject::alive, 2);
    nod->close();
    fresh.reset();
    EXPECT_EQ(CountedObject::alive, 1);
    // Neither refusal may leave an open behind, in the target database or in the one the object
    // came from.
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
    EXPECT_EQ(arx::test::openObjectCount(other), 0);
}

} // namespace
