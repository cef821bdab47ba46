// Symbol tables: a new drawing's records, lookups with and without erased
// records, block record iteration, and view records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"

namespace {

// Adds a layer and returns its id with both the record and the table closed again. It opens the
// table for write, so the tests call it while they do not hold the table open. The checks are
// EXPECT because ASSERT needs a function returning void.
AcDbObjectId addLayer(AcDbDatabase& db, const ACHAR* name)
{
    AcDbLayerTable* layers = nullptr;
    EXPECT_EQ(db.getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(layers->add(id, rec), Acad::eOk);
    // Once added, the record belongs to the drawing: it is closed, not deleted.
    rec->close();
    layers->close();
    return id;
}

TEST(SymbolTables, ANewDrawingHasLayerZeroAndBothSpaces)
{
    AcDbDatabase db;
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getSymbolTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbObjectId zero;
    EXPECT_EQ(layers->getIdAt(L"0", zero), Acad::eOk);
    // The lookup by name and the drawing's own shortcut must lead to the same record; the two
    // spaces are checked the same way below.
    EXPECT_EQ(zero, db.layerZero());
    layers->close();

    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db.getSymbolTable(blocks, AcDb::kForRead), Acad::eOk);
    AcDbObjectId ms, ps;
    EXPECT_EQ(blocks->getAt(ACDB_MODEL_SPACE, ms), Acad::eOk);
    EXPECT_EQ(blocks->getAt(L"*PAPER_SPACE", ps), Acad::eOk);
    EXPECT_EQ(ms, db.modelSpaceId());
    EXPECT_EQ(ps, db.paperSpaceId());
    blocks->close();

    AcDbViewportTable* vports = nullptr;
    ASSERT_EQ(db.getSymbolTable(vports, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(vports->has(L"*Active"));
    vports->close();
    EXPECT_FALSE(db.namedObjectsDictionaryId().isNull());
    EXPECT_TRUE(db.tilemode());
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST(SymbolTables, WhatTheDrawingNeedsCannotBeErased)
{
    AcDbDatabase db;
    AcDbObjectId current = addLayer(db, L"PREDLINE");
    // Being current is what protects this layer. The spare one is made the same way but not set
    // current, so it shows that ordinary layers can still be erased.
    ASSERT_EQ(db.setClayer(current), Acad::eOk);
    AcDbObjectId spare = addLayer(db, L"MNMRLINE");
    struct Case {
        const char* name;
        AcDbObjectId id;
        Acad::ErrorStatus expected;
    };
    const Case cases[] = {
        {"layer table", db.layerTableId(), Acad::eCannotBeErasedByCaller},
        {"block table", db.blockTableId(), Acad::eCannotBeErasedByCaller},
        {"named-object dictionary", db.namedObjectsDictionaryId(), Acad::eCannotBeErasedByCaller},
        {"layer 0", db.layerZero(), Acad::eCannotBeErasedByCaller},
        {"current layer", current, Acad::eCannotBeErasedByCaller},
        {"model space", db.modelSpaceId(), Acad::eCannotBeErasedByCaller},
        {"paper space", db.paperSpaceId(), Acad::eCannotBeErasedByCaller},
        {"another layer", spare, Acad::eOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbObject* obj = nullptr;
        ASSERT_EQ(acdbOpenObject(obj, c.id, AcDb::kForWrite), Acad::eOk);
        EXPECT_EQ(obj->erase(), c.expected);
        // A refused erase must also leave the object unerased, not merely return the error.
        EXPECT_EQ(obj->isErased(), c.expected == Acad::eOk);
        obj->close();
    }
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST(SymbolTables, LookupsLeaveOutErasedRecordsUnlessAsked)
{
    AcDbDatabase db;
    AcDbObjectId mnmr = addLayer(db, L"MNMRLINE");
    AcDbLayerTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, mnmr, AcDb::kForWrite), Acad::eOk);
    rec->erase();
    rec->close();

    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getSymbolTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(layers->getIdAt(L"MNMRLINE", id), Acad::eKeyNotFound);
    // The third argument lets erased records answer. The lower-case spelling shows that this
    // lookup ignores case too.
    EXPECT_EQ(layers->getIdAt(L"mnmrline", id, true), Acad::eOk);
    EXPECT_EQ(id, mnmr);
    EXPECT_EQ(layers->getIdAt(L"PREDLINE", id), Acad::eKeyNotFound);
    layers->close();

    // A new record may take the erased one's name.
    AcDbObjectId again = addLayer(db, L"MNMRLINE");
    // The new layer is a separate record with its own id; the erased one is not brought back.
    EXPECT_NE(again, mnmr);
}

TEST(SymbolTables, AddRefusesDuplicatesNamelessAndForeignRecords)
{
    AcDbDatabase db;
    addLayer(db, L"PREDLINE");
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* dup = new AcDbLayerTableRecord;
    // Differs from the existing layer in case only, which is enough to count as a duplicate.
    dup->setName(L"predline");
    EXPECT_EQ(layers->add(dup), Acad::eDuplicateRecordName);
    auto* nameless = new AcDbLayerTableRecord;
    EXPECT_EQ(layers->add(nameless), Acad::eInvalidSymbolTableName);
    auto* view = new AcDbViewTableRecord;
    // The view gets a valid name so that its type is the only reason left to refuse it.
    view->setName(L"V");
    EXPECT_EQ(layers->add(view), Acad::eWrongObjectType);
    layers->close();
    // A refused record was not taken over by the table, so the test still owns it and deletes it.
    delete dup;
    delete nameless;
    delete view;

    AcDbLayerTableRecord* rec = nullptr;
    AcDbLayerTable* table = nullptr;
    db.getSymbolTable(table, AcDb::kForRead);
    // This overload opens the record itself, which stays open after the table is closed.
    ASSERT_EQ(table->getAt(L"PREDLINE", rec, AcDb::kForWrite), Acad::eOk);
    table->close();
    // Renaming obeys the same rule as adding: layer 0 already has this name.
    EXPECT_EQ(rec->setName(L"0"), Acad::eDuplicateRecordName);
    rec->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

// The layer of the name (erased ones when asked), or the null id.
AcDbObjectId layerNamed(AcDbDatabase& db, const ACHAR* name, bool getErased = false)
{
    AcDbLayerTable* layers = nullptr;
    EXPECT_EQ(db.getSymbolTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbObjectId id;
    const Acad::ErrorStatus es = layers->getAt(name, id, getErased);
    // The id starts out null, so this checks that it is filled in exactly when the status is eOk.
    // Callers can then compare ids alone.
    EXPECT_EQ(es == Acad::eOk, !id.isNull());
    layers->close();
    return id;
}

// Returns the status instead of asserting it, so that tests can also expect a refused rename.
Acad::ErrorStatus renameLayer(AcDbObjectId id, const ACHAR* name)
{
    AcDbLayerTableRecord* rec = nullptr;
    // The last argument opens erased records too, which renaming an erased layer needs.
    if (Acad::ErrorStatus es = acdbOpenObject(rec, id, AcDb::kForWrite, true); es != Acad::eOk)
        return es;
    const Acad::ErrorStatus es = rec->setName(name);
    rec->close();
    return es;
}

// Passing false for erasing brings an erased object back. That needs the open to accept erased
// objects, hence the last argument of acdbOpenObject.
void eraseObject(AcDbObjectId id, bool erasing = true)
{
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForWrite, true), Acad::eOk);
    EXPECT_EQ(obj->erase(erasing), Acad::eOk);
    obj->close();
}

// Collects the names in the order the iterator gives, which lets a test check the table's order as
// well as its contents.
std::vector<std::wstring> layerNames(AcDbDatabase& db)
{
    std::vector<std::wstring> names;
    AcDbLayerTable* layers = nullptr;
    EXPECT_EQ(db.getSymbolTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableIterator* it = nullptr;
    EXPECT_EQ(layers->newIterator(it), Acad::eOk);
    for (; !it->done(); it->step()) {
        AcDbSymbolTableRecord* rec = nullptr;
        EXPECT_EQ(it->getRecord(rec, AcDb::kForRead), Acad::eOk);
        names.push_back(rec->getName());
        rec->close();
    }
    // The caller owns the iterator, and it is deleted while the table it walks is still open.
    delete it;
    layers->close();
    return names;
}

TEST(SymbolTables, ARenamedRecordIsFoundUnderItsNewNameOnly)
{
    AcDbDatabase db;
    const AcDbObjectId pred = addLayer(db, L"PREDLINE");
    const AcDbObjectId mnmr = addLayer(db, L"MNMRLINE");
    ASSERT_EQ(renameLayer(pred, L"Boundary"), Acad::eOk);
    struct Case {
        const ACHAR* name;
        AcDbObjectId expected;
    };
    const Case after[] = {
        {L"Boundary", pred},           {L"BOUNDARY", pred},           {L"boundary", pred},
        {L"PREDLINE", AcDbObjectId()}, {L"predline", AcDbObjectId()}, {L"MNMRLINE", mnmr},
    };
    for (const Case& c : after) {
        SCOPED_TRACE(testing::Message() << "after the rename: " << c.name);
        EXPECT_EQ(layerNamed(db, c.name), c.expected);
        // Asking for erased records must give the same answers: a rename leaves no erased entry
        // behind under the old name.
        EXPECT_EQ(layerNamed(db, c.name, true), c.expected);
    }
    // The old name is free again; the new one is taken, in any case.
    const AcDbObjectId again = addLayer(db, L"PREDLINE");
    EXPECT_EQ(layerNamed(db, L"predline"), again);
    // The name is held by the first layer as "Boundary", so another spelling of it is refused, and
    // the layer keeps the name it had.
    EXPECT_EQ(renameLayer(mnmr, L"BOUNDARY"), Acad::eDuplicateRecordName);
    EXPECT_EQ(layerNamed(db, L"MNMRLINE"), mnmr);
    // A change of case only keeps the record where it is, under its new spelling.
    ASSERT_EQ(renameLayer(pred, L"BOUNDARY"), Acad::eOk);
    // The record already holds this name in another case, so it must not be refused as a duplicate
    // of itself.
    EXPECT_EQ(layerNamed(db, L"boundary"), pred);
    // Renaming keeps the table's order.
    EXPECT_EQ(layerNames(db), (std::vector<std::wstring>{L"0", L"BOUNDARY", L"MNMRLINE", L"PREDLINE"}));
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST(SymbolTables, RecordsSharingANameAnswerTheLiveOneThenTheFirstErased)
{
    AcDbDatabase db;
    const AcDbObjectId first = addLayer(db, L"A");
    eraseObject(first);
    // The name is free because its first holder is erased, so two records now share it apart from
    // case.
    const AcDbObjectId second = addLayer(db, L"a");
    EXPECT_EQ(layerNamed(db, L"A"), second);
    // Asking for erased records does not put them first: the live record wins although the erased
    // one comes earlier in the table.
    EXPECT_EQ(layerNamed(db, L"A", true), second);
    eraseObject(second);
    // With both erased, a plain lookup finds nothing; only the lookup that admits erased records
    // has to choose between them.
    EXPECT_EQ(layerNamed(db, L"A"), AcDbObjectId());
    EXPECT_EQ(layerNamed(db, L"A", true), first) << "the first in table order";

    // Renaming the erased first record away leaves the second under the name;
    // renaming it back puts it before the second again.
    ASSERT_EQ(renameLayer(first, L"B"), Acad::eOk);
    EXPECT_EQ(layerNamed(db, L"A", true), second);
    EXPECT_EQ(layerNamed(db, L"B", true), first);
    ASSERT_EQ(renameLayer(first, L"A"), Acad::eOk);
    EXPECT_EQ(layerNamed(db, L"A", true), first);
    EXPECT_EQ(layerNamed(db, L"B", true), AcDbObjectId());

    // Unerased, a record is found by name again.
    eraseObject(second, false);
    // The first record is still erased, so the second is the only live one and answers the plain
    // lookup.
    EXPECT_EQ(layerNamed(db, L"A"), second);
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST(SymbolTables, NamesFoldOnlyTheAsciiLetters)
{
    AcDbDatabase db;
    const AcDbObjectId accented = addLayer(db, L"ÄLTE");
    const AcDbObjectId chinese = addLayer(db, L"建筑Line");
    struct Case {
        const ACHAR* name;
        AcDbObjectId expected;
    };
    // "Älte" matches because only L, T and E change case, while "älte" fails because ä and Ä stay
    // different letters. Letters are not stripped of accents, a leading part of a name is not a
    // match, and an empty name finds nothing.
    const Case cases[] = {
        {L"ÄLTE", accented},    {L"Älte", accented},    {L"älte", AcDbObjectId()}, {L"ALTE", AcDbObjectId()},
        {L"建筑LINE", chinese}, {L"建筑line", chinese}, {L"建筑", AcDbObjectId()}, {L"", AcDbObjectId()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lookup " << c.name);
        EXPECT_EQ(layerNamed(db, c.name), c.expected);
    }
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getSymbolTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbObjectId id;
    // A null name is reported as a bad key, apart from the status for a name that is not in the
    // table.
    EXPECT_EQ(layers->getAt(nullptr, id), Acad::eInvalidKey);
    layers->close();
}

TEST(SymbolTables, HasAnIdOnlyForItsOwnLiveRecords)
{
    AcDbDatabase db;
    const AcDbObjectId layer = addLayer(db, L"PREDLINE");
    const AcDbObjectId gone = addLayer(db, L"GONE");
    eraseObject(gone);
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getSymbolTable(layers, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(layers->has(layer));
    EXPECT_TRUE(layers->has(db.layerZero()));
    // The id still refers to an object, but an erased record no longer counts as held.
    EXPECT_FALSE(layers->has(gone));
    EXPECT_FALSE(layers->has(db.modelSpaceId())) << "a record of another table";
    // The null id is answered with false, so callers need not test for it first.
    EXPECT_FALSE(layers->has(AcDbObjectId()));
    layers->close();
}

TEST(SymbolTables, ManyRecordsStayFoundThroughRenamesAndErasures)
{
    AcDbDatabase db;
    constexpr int kCount = 2000;
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < kCount; ++i)
        ids.push_back(addLayer(db, (L"L" + std::to_wstring(i)).c_str()));
    // Indices are split by their remainder: 0 is renamed, 1 is erased and 2 is left alone. That
    // gives 667, 667 and 666 layers, mixed throughout the table.
    for (int i = 0; i < kCount; i += 3)
        ASSERT_EQ(renameLayer(ids[i], (L"r" + std::to_wstring(i)).c_str()), Acad::eOk);
    for (int i = 1; i < kCount; i += 3)
        eraseObject(ids[i]);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        // Both names are looked up in the opposite case to the one stored, "l5" for "L5" and "R3"
        // for "r3", so each lookup also relies on case folding.
        const std::wstring old = L"l" + std::to_wstring(i), renamed = L"R" + std::to_wstring(i);
        switch (i % 3) {
        case 0:
            EXPECT_EQ(layerNamed(db, renamed.c_str()), ids[i]);
            // Even with erased records admitted, the old name must find nothing, since the record
            // was renamed and not replaced.
            EXPECT_EQ(layerNamed(db, old.c_str(), true), AcDbObjectId());
            break;
        case 1:
            EXPECT_EQ(layerNamed(db, old.c_str()), AcDbObjectId());
            // An erased layer keeps its name, so it is missing from the plain lookup but found
            // when erased ones are asked for.
            EXPECT_EQ(layerNamed(db, old.c_str(), true), ids[i]);
            break;
        default: EXPECT_EQ(layerNamed(db, old.c_str()), ids[i]); break;
        }
    }
}

TEST(SymbolTables, BlockRecordsIterateTheirEntitiesInOrderSkippingErased)
{
    AcDbDatabase db;
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(addToModelSpace(db, new AcDbLine({0, 0, 0}, {double(i), 0, 0})));
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, ids[1], AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();

    auto collect = [&](bool skipErased) {
        std::vector<AcDbObjectId> seen;
        AcDbBlockTableRecord* ms = nullptr;
        EXPECT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecordIterator* it = nullptr;
        EXPECT_EQ(ms->newIterator(it, true, skipErased), Acad::eOk);
        for (; !it->done(); it->step(true, skipErased)) {
            AcDbObjectId id;
            it->getEntityId(id);
            seen.push_back(id);
        }
        delete it;
        ms->close();
        return seen;
    };
    EXPECT_EQ(collect(true), (std::vector<AcDbObjectId>{ids[0], ids[2], ids[3]}));
    EXPECT_EQ(collect(false), ids);
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST(SymbolTables, AppendingNeedsTheRecordOpenForWrite)
{
    AcDbDatabase db;
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    auto* line = new AcDbLine;
    AcDbObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, line), Acad::eNotOpenForWrite);
    // Both faults are present, a null entity and a record open for read; the status shows that the
    // open mode is checked first.
    EXPECT_EQ(ms->appendAcDbEntity(id, nullptr), Acad::eNotOpenForWrite);
    ms->close();
    // The append was refused, so the line still belongs to the test.
    delete line;

    AcDbDatabase other;
    AcDbObjectId foreign = addToModelSpace(other, new AcDbLine);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, foreign, AcDb::kForWrite), Acad::eOk);
    // The record is open for write this time, which leaves the entity's own drawing as the reason
    // for refusal.
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eWrongDatabase);
    ms->close();
    // This line lives in the other drawing, so it is closed and not deleted.
    e->close();
}

// The record is used on its own, outside any drawing, so it needs no opening or closing. The
// values are read back exactly, with no tolerance.
TEST(SymbolTables, ViewRecordsKeepTheirView)
{
    AcDbViewTableRecord view;
    view.setCenterPoint({10, 20});
    view.setHeight(55);
    view.setWidth(110);
    view.setTarget({1, 2, 3});
    view.setViewDirection({0, 0, 1});
    view.setViewTwist(0.5);
    // The centre is a 2D point; it is widened to 3D only so that the point macro can compare it,
    // with z as 0.
    EXPECT_POINT_NEAR(AcGePoint3d(view.centerPoint()), 10, 20, 0, 0);
    EXPECT_EQ(view.height(), 55);
    EXPECT_EQ(view.width(), 110);
    EXPECT_POINT_NEAR(view.target(), 1, 2, 3, 0);
    EXPECT_EQ(view.viewTwist(), 0.5);
    EXPECT_TRUE(view.isKindOf(AcDbAbstractViewTableRecord::desc()));
}

} // namespace
