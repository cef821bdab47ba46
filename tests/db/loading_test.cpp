// What a reader and a writer rely on: objects under their own handles and
// owners, forward references, the handseed, roots, handle text, kept tags
// and the modified flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "helpers.h"

namespace arx {
// The DXF layer's kept tags; any type will do for the database.
struct KeptTags {
    std::vector<std::wstring> tags;
};
} // namespace arx

namespace {

// Runs each pair both ways, value to text and text to value, so writing and parsing are checked
// against each other.
TEST(Handles, AsciiFormIsUpperCaseHexadecimal)
{
    struct Case {
        Adesk::UInt64 value;
        const wchar_t* text;
    };
    for (const Case& c : {Case{0, L"0"}, Case{0x1F, L"1F"}, Case{0xABCDEF0123456789ull, L"ABCDEF0123456789"}}) {
        // Room for the longest handle: a 64-bit value takes up to 16 hexadecimal digits, and the
        // terminator makes 17. 0xABCDEF0123456789 fills the buffer to the end.
        ACHAR buf[17];
        ASSERT_EQ(AcDbHandle(c.value).getIntoAsciiBuffer(buf, 17), Acad::eOk);
        EXPECT_EQ(std::wstring(buf), c.text);
        EXPECT_EQ(AcDbHandle(c.text).value(), c.value);
    }
    // Parsing takes lower case too, though writing gives upper case. Text that is no hexadecimal
    // number answers the null handle.
    EXPECT_EQ(AcDbHandle(L"1f").value(), 0x1Fu);
    EXPECT_TRUE(AcDbHandle(L"XYZ").isNull());
    // 0x100 needs three digits and a terminator, so two characters cannot hold it. The '?' filling
    // shows that the refused call still writes a terminator at the start, which leaves the caller
    // an empty string and not stale text.
    ACHAR small[2] = {L'?', L'?'};
    EXPECT_EQ(AcDbHandle(0x100).getIntoAsciiBuffer(small, 2), Acad::eBufferTooSmall);
    EXPECT_EQ(small[0], 0);
}

// Loads a small drawing by hand, the way a reader does, then adds the missing defaults and one new
// line on top. The later steps lean on the handles given here.
TEST(Loading, ObjectsTakeTheirHandlesOwnersAndOrder)
{
    // With false the database starts bare, without even a block table, so what the checks find
    // below was put there by the test.
    AcDbDatabase db(false);
    EXPECT_TRUE(db.blockTableId().isNull());

    AcDbObjectId blocksId, msId, lineA, lineB, nodId, layerTableId;
    // An ASSERT inside a lambda leaves the lambda and not the test, so after a failed add the test
    // runs on with a null id. The added object comes back open; without the close here the open
    // count at the end would not be 0.
    auto add = [&](AcDbObject* obj, Adesk::UInt64 h, AcDbObjectId owner, AcDbObjectId& id) {
        ASSERT_EQ(arx::db::DatabaseAccess::addObjectWithHandle(db, obj, AcDbHandle(h), owner, id), Acad::eOk);
        obj->close();
    };
    // The tables and the dictionary have no owner, hence the null id. The database takes them as
    // its roots from what they are, as blockTableId() and its fellows show below.
    add(new AcDbBlockTable, 0x1, AcDbObjectId(), blocksId);
    add(new AcDbLayerTable, 0x2, AcDbObjectId(), layerTableId);
    auto* ms = new AcDbBlockTableRecord;
    // The name is set before the record goes in under the block table. It is what lets
    // modelSpaceId() answer this record.
    ms->setName(ACDB_MODEL_SPACE);
    add(ms, 0x1F, blocksId, msId);
    // Entities in file order, their handles out of order.
    add(new AcDbLine({0, 0, 0}, {1, 0, 0}), 0x90, msId, lineB);
    // The smaller handle goes in second, so the order of adding (0x90, 0x40) differs from handle
    // order (0x40, 0x90) and the two checks below cannot be mistaken for one another.
    add(new AcDbLine({0, 0, 0}, {2, 0, 0}), 0x40, msId, lineA);
    add(new AcDbDictionary, 0xC, AcDbObjectId(), nodId);

    EXPECT_EQ(db.blockTableId(), blocksId);
    EXPECT_EQ(db.layerTableId(), layerTableId);
    EXPECT_EQ(db.namedObjectsDictionaryId(), nodId);
    EXPECT_EQ(db.modelSpaceId(), msId);
    EXPECT_EQ(lineA.handle(), AcDbHandle(0x40));
    // The largest loaded handle is 0x90, so the next free one is 0x91 at the least.
    EXPECT_GE(db.handseed(), AcDbHandle(0x91));

    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, msId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(arx::db::SymbolTableAccess::entityIds(*rec), (std::vector<AcDbObjectId>{lineB, lineA}))
        << "file order, not handle order";
    rec->close();

    std::vector<AcDbObjectId> all = arx::db::DatabaseAccess::objectIds(db);
    std::vector<Adesk::UInt64> handles;
    for (AcDbObjectId id : all)
        handles.push_back(id.handle().value());
    // The database lists by handle whatever the order of adding: 0xC went in last and comes third.
    EXPECT_EQ(handles, (std::vector<Adesk::UInt64>{0x1, 0x2, 0xC, 0x1F, 0x40, 0x90}));

    AcDbObjectId dup;
    // One line serves both refusals, since a refused object stays with its caller. That is also
    // why the test deletes it afterwards. 0x40 already belongs to lineA, and a null handle cannot
    // name an object.
    auto* extra = new AcDbLine;
    EXPECT_EQ(arx::db::DatabaseAccess::addObjectWithHandle(db, extra, AcDbHandle(0x40), msId, dup),
              Acad::eHandleExists);
    EXPECT_EQ(arx::db::DatabaseAccess::addObjectWithHandle(db, extra, AcDbHandle(), msId, dup), Acad::eNullHandle);
    delete extra;

    // What a new drawing has and this one lacks is added; what it has stays.
    ASSERT_EQ(arx::db::DatabaseAccess::addMissingDefaults(db), Acad::eOk);
    EXPECT_EQ(db.blockTableId(), blocksId);
    EXPECT_EQ(db.modelSpaceId(), msId);
    // None of these three was loaded above, so they come from the defaults.
    EXPECT_FALSE(db.paperSpaceId().isNull());
    EXPECT_FALSE(db.layerZero().isNull());
    EXPECT_FALSE(db.viewTableId().isNull());
    EXPECT_EQ(arx::test::openObjectCount(db), 0);

    // New objects never reuse a loaded handle.
    AcDbObjectId fresh = addToModelSpace(db, new AcDbLine);
    EXPECT_GT(fresh.handle(), AcDbHandle(0x90));
}

// Thousands of objects under scattered handles, a third of them then moved
// to other handles (the reader moves its own objects out of the file's
// way): every id keeps its object and answers its new handle, the handle
// finds the id again and the old one nothing, the ids come in handle order,
// and a seed below the largest handle is not taken.
TEST(Handles, ManyObjectsMovedKeepTheirIdsAndHandleOrder)
{
    AcDbDatabase db(false);
    constexpr Adesk::UInt64 kCount = 3000;
    std::vector<std::pair<AcDbObjectId, Adesk::UInt64>> objects; // id, handle now
    for (Adesk::UInt64 i = 0; i < kCount; ++i) {
        // 7919 and 10007 are primes and i stays below 10007, so no handle comes twice. They run
        // from 1 to 10007 in scattered order: i = 0, 1, 2 give 1, 7920 and 5832.
        const Adesk::UInt64 h = (i * 7919) % 10007 + 1;
        AcDbObjectId id;
        auto* line = new AcDbLine;
        ASSERT_EQ(arx::db::DatabaseAccess::addObjectWithHandle(db, line, AcDbHandle(h), AcDbObjectId(), id), Acad::eOk);
        line->close();
        objects.push_back({id, h});
    }
    // Moves entries 0, 3, 6 and so on, 1000 of the 3000. Entries 1 and 2 keep their handles, which
    // the refused move below relies on.
    for (std::size_t k = 0; k < objects.size(); k += 3) {
        auto& [id, h] = objects[k];
        // The targets lie between 20001 and 30007, above the first range, so a move cannot meet a
        // handle in use.
        const Adesk::UInt64 to = h + 20000;
        ASSERT_EQ(arx::db::DatabaseAccess::moveHandle(db, AcDbHandle(h), AcDbHandle(to)), Acad::eOk);
        AcDbObjectId gone;
        // With false the lookup makes no id for an unknown handle. With true it would create a
        // placeholder for the old handle, and the count below would no longer be certain.
        EXPECT_EQ(db.getAcDbObjectId(gone, false, AcDbHandle(h)), Acad::eUnknownHandle) << h;
        // h is a reference into objects, so the list now holds the new handle for the checks that
        // follow.
        h = to;
    }
    // Neither entry was moved, so this asks for 7920 to become 5832, which is taken. The loop
    // below then shows that the refusal left both as they were.
    EXPECT_EQ(arx::db::DatabaseAccess::moveHandle(db, AcDbHandle(objects[1].second), AcDbHandle(objects[2].second)),
              Acad::eHandleExists);
    Adesk::UInt64 largest = 0;
    for (const auto& [id, h] : objects) {
        EXPECT_EQ(id.handle().value(), h);
        EXPECT_TRUE(id.isValid());
        AcDbObjectId found;
        ASSERT_EQ(db.getAcDbObjectId(found, false, AcDbHandle(h)), Acad::eOk) << h;
        EXPECT_EQ(found, id) << h;
        largest = std::max(largest, h);
    }
    std::vector<Adesk::UInt64> handles;
    for (AcDbObjectId id : arx::db::DatabaseAccess::objectIds(db))
        handles.push_back(id.handle().value());
    // A moved object must be listed once, under its new handle; a leftover under the old one would
    // raise the count above 3000.
    EXPECT_EQ(handles.size(), kCount);
    EXPECT_TRUE(std::is_sorted(handles.begin(), handles.end()));
    // A seed of 2 would hand out handles already in use, so the database keeps the one past the
    // largest.
    db.setHandseed(AcDbHandle(2));
    EXPECT_EQ(db.handseed(), AcDbHandle(largest + 1));
}

TEST(Loading, LoadedRecordsAreFoundByNameAndStayFoundWhenRenamed)
{
    AcDbDatabase db(false);
    AcDbObjectId tableId, pred, mnmr, stray;
    auto add = [&](AcDbObject* obj, Adesk::UInt64 h, AcDbObjectId owner, AcDbObjectId& id) {
        ASSERT_EQ(arx::db::DatabaseAccess::addObjectWithHandle(db, obj, AcDbHandle(h), owner, id), Acad::eOk);
        obj->close();
    };
    // Names the record before it has an owner, so there is no table yet to compare the name with.
    auto record = [](AcDbSymbolTableRecord* rec, const ACHAR* name) {
        rec->setName(name);
        return rec;
    };
    add(new AcDbLayerTable, 0x2, AcDbObjectId(), tableId);
    add(record(new AcDbLayerTableRecord, L"PREDLINE"), 0x20, tableId, pred);
    // A record of another kind under the table is not one of its records.
    add(record(new AcDbViewTableRecord, L"VIEW"), 0x21, tableId, stray);
    add(record(new AcDbLayerTableRecord, L"mnmrline"), 0x22, tableId, mnmr);

    // The status of getAt is dropped, so a missing name shows as the null id. EXPECT stands here
    // because ASSERT returns without a value, which a lambda that answers an id cannot do.
    auto find = [&](const ACHAR* name) {
        AcDbLayerTable* layers = nullptr;
        EXPECT_EQ(acdbOpenObject(layers, tableId, AcDb::kForRead), Acad::eOk);
        AcDbObjectId id;
        layers->getAt(name, id);
        layers->close();
        return id;
    };
    // Lookup ignores case in both directions: PREDLINE is found as predline and mnmrline as
    // MNMRLINE.
    EXPECT_EQ(find(L"predline"), pred);
    EXPECT_EQ(find(L"MNMRLINE"), mnmr);
    EXPECT_EQ(find(L"VIEW"), AcDbObjectId());

    AcDbLayerTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, mnmr, AcDb::kForWrite), Acad::eOk);
    // PredLine differs from the other layer's PREDLINE by case alone, so it counts as a duplicate.
    // The next call shows the record can still be renamed after the refusal.
    EXPECT_EQ(rec->setName(L"PredLine"), Acad::eDuplicateRecordName);
    EXPECT_EQ(rec->setName(L"Building"), Acad::eOk);
    rec->close();
    // The rename went through the record, with the table closed. The table must follow it all the
    // same: the new name finds the record and the old one nothing.
    EXPECT_EQ(find(L"BUILDING"), mnmr);
    EXPECT_EQ(find(L"mnmrline"), AcDbObjectId());

    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(acdbOpenObject(layers, tableId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(arx::db::SymbolTableAccess::recordIds(*layers), (std::vector<AcDbObjectId>{pred, mnmr}));
    EXPECT_FALSE(layers->has(stray));
    layers->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST(Loading, ForwardReferencesAreFilledLater)
{
    AcDbDatabase db;
    AcDbObjectId forward;
    ASSERT_EQ(db.getAcDbObjectId(forward, false, AcDbHandle(0x500)), Acad::eUnknownHandle);
    // With true an unknown handle gets an id at once, before there is an object. Such an id is not
    // null but not valid either.
    ASSERT_EQ(db.getAcDbObjectId(forward, true, AcDbHandle(0x500)), Acad::eOk);
    EXPECT_FALSE(forward.isValid());
    // The placeholder already claims its handle. If the seed stayed below it, a new object could
    // be given 0x500 before the real one is loaded.
    EXPECT_GT(db.handseed(), AcDbHandle(0x500));

    // A dictionary entry may name it before it is loaded.
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(arx::db::DictionaryAccess::setAtId(*nod, L"LATER", forward), Acad::eOk);
    nod->close();

    AcDbObjectId loaded;
    auto* table = new AcDbDataTable;
    // A handle with an object behind it would answer eHandleExists. Here just the placeholder
    // exists, so the object fills it, and the id stored in the dictionary needs no correction.
    ASSERT_EQ(arx::db::DatabaseAccess::addObjectWithHandle(db, table, AcDbHandle(0x500), db.namedObjectsDictionaryId(),
                                                           loaded),
              Acad::eOk);
    table->close();
    EXPECT_EQ(loaded, forward) << "the forward id now names the object";
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(nod->getAt(L"LATER", id), Acad::eOk);
    EXPECT_EQ(id, forward);
    nod->close();
}

TEST(Loading, HandseedNeverGoesBackAndHandlesCanBeReserved)
{
    AcDbDatabase db;
    AcDbHandle seed = db.handseed();
    // Going back to 1 would give out handles of objects the new drawing already has, so the
    // smaller seed is ignored.
    db.setHandseed(AcDbHandle(1));
    EXPECT_EQ(db.handseed(), seed);
    // Reserving puts the seed one past the given handle. Allocating then uses up 0x2001 without
    // any object, and the line appended next gets 0x2002.
    arx::db::DatabaseAccess::reserveHandle(db, AcDbHandle(0x2000));
    EXPECT_EQ(db.handseed(), AcDbHandle(0x2001));
    AcDbHandle taken = arx::db::DatabaseAccess::allocateHandle(db);
    EXPECT_EQ(taken, AcDbHandle(0x2001));
    AcDbObjectId next = addToModelSpace(db, new AcDbLine);
    EXPECT_EQ(next.handle(), AcDbHandle(0x2002));
}

TEST(Loading, KeptTagsTravelWithClonesAndTheModifiedFlagFollowsWrites)
{
    AcDbDatabase db;
    AcDbObjectId id = addToModelSpace(db, new AcDbLine);
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForRead), Acad::eOk);
    // A line made in the program counts as modified from the start. The test clears the flag by
    // hand, to stand for an object fresh from a file.
    EXPECT_TRUE(arx::db::ObjectAccess::isModifiedSinceLoad(*line));
    arx::db::ObjectAccess::setModifiedSinceLoad(*line, false);
    // Both setters work on an object open for read and do not mark it as modified.
    arx::db::ObjectAccess::setKeptTags(*line, std::make_shared<arx::KeptTags>(arx::KeptTags{{L"999", L"comment"}}));
    line->close();
    EXPECT_FALSE(arx::db::ObjectAccess::isModifiedSinceLoad(*line)) << "a read open changes nothing";

    // No setter is called during this open: opening for write and closing again is enough to set
    // the flag.
    ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForWrite), Acad::eOk);
    // The clone belongs to the caller and to no database, so the unique_ptr frees it.
    std::unique_ptr<AcDbLine> copy(AcDbLine::cast(line->clone()));
    line->close();
    EXPECT_TRUE(arx::db::ObjectAccess::isModifiedSinceLoad(*line));
    ASSERT_TRUE(copy && arx::db::ObjectAccess::keptTags(*copy));
    EXPECT_EQ(arx::db::ObjectAccess::keptTags(*copy)->tags.back(), L"comment");
    // The database has a modified state of its own, which setSaved clears.
    EXPECT_TRUE(arx::db::DatabaseAccess::isModified(db));
    arx::db::DatabaseAccess::setSaved(db);
    EXPECT_FALSE(arx::db::DatabaseAccess::isModified(db));
}

TEST(Loading, HeaderVariablesAndExtents)
{
    AcDbDatabase db;
    EXPECT_EQ(arx::db::DatabaseAccess::dxfVersion(db), L"AC1032");
    // Empty extents are inverted, with the minimum above the maximum, so the first entity can
    // replace both.
    EXPECT_GT(db.extmin().x, db.extmax().x) << "a new drawing has empty extents";
    addToModelSpace(db, new AcDbCircle({10, 10, 0}, AcGeVector3d::kZAxis, 5));
    addToModelSpace(db, new AcDbLine({-3, 0, 0}, {0, 1, 0}));
    ASSERT_EQ(db.updateExt(), Acad::eOk);
    // The circle spans 5 to 15 in x and y, the line -3 to 0 in x and 0 to 1 in y. Together they
    // give (-3, 0) and (15, 15).
    EXPECT_POINT_NEAR(db.extmin(), -3, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(db.extmax(), 15, 15, 0, 1e-12);
    // Both entities went to model space, so the paper space extents stay inverted.
    EXPECT_GT(db.pextmin().x, db.pextmax().x);

    EXPECT_TRUE(db.paperSpaceVportId().isNull());
    AcDbBlockTableRecord* ps = nullptr;
    ASSERT_EQ(acdbOpenObject(ps, db.paperSpaceId(), AcDb::kForWrite), Acad::eOk);
    // A generic entity with the name VIEWPORT is enough for paperSpaceVportId() to answer it. Both
    // it and paper space are open after the append and need their own close.
    auto* vp = new AcDbGenericEntity(L"VIEWPORT");
    AcDbObjectId vpId;
    ps->appendAcDbEntity(vpId, vp);
    vp->close();
    ps->close();
    EXPECT_EQ(db.paperSpaceVportId(), vpId);
    db.setTilemode(false);
    EXPECT_FALSE(db.tilemode());
}

} // namespace
