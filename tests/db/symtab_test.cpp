// Symbol tables: a new drawing's records, lookups with and without erased
// records, block record iteration, and view records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"

namespace {

AcDbObjectId addLayer(AcDbDatabase& db, const ACHAR* name)
{
    AcDbLayerTable* layers = nullptr;
    EXPECT_EQ(db.getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    rec->setName(name);
    AcDbObjectId id;
    EXPECT_EQ(layers->add(id, rec), Acad::eOk);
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
    EXPECT_EQ(layers->getIdAt(L"mnmrline", id, true), Acad::eOk);
    EXPECT_EQ(id, mnmr);
    EXPECT_EQ(layers->getIdAt(L"PREDLINE", id), Acad::eKeyNotFound);
    layers->close();

    // A new record may take the erased one's name.
    AcDbObjectId again = addLayer(db, L"MNMRLINE");
    EXPECT_NE(again, mnmr);
}

TEST(SymbolTables, AddRefusesDuplicatesNamelessAndForeignRecords)
{
    AcDbDatabase db;
    addLayer(db, L"PREDLINE");
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db.getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* dup = new AcDbLayerTableRecord;
    dup->setName(L"predline");
    EXPECT_EQ(layers->add(dup), Acad::eDuplicateRecordName);
    auto* nameless = new AcDbLayerTableRecord;
    EXPECT_EQ(layers->add(nameless), Acad::eInvalidSymbolTableName);
    auto* view = new AcDbViewTableRecord;
    view->setName(L"V");
    EXPECT_EQ(layers->add(view), Acad::eWrongObjectType);
    layers->close();
    delete dup;
    delete nameless;
    delete view;

    AcDbLayerTableRecord* rec = nullptr;
    AcDbLayerTable* table = nullptr;
    db.getSymbolTable(table, AcDb::kForRead);
    ASSERT_EQ(table->getAt(L"PREDLINE", rec, AcDb::kForWrite), Acad::eOk);
    table->close();
    EXPECT_EQ(rec->setName(L"0"), Acad::eDuplicateRecordName);
    rec->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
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
    EXPECT_EQ(ms->appendAcDbEntity(id, nullptr), Acad::eNotOpenForWrite);
    ms->close();
    delete line;

    AcDbDatabase other;
    AcDbObjectId foreign = addToModelSpace(other, new AcDbLine);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, foreign, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(ms->appendAcDbEntity(id, e), Acad::eWrongDatabase);
    ms->close();
    e->close();
}

TEST(SymbolTables, ViewRecordsKeepTheirView)
{
    AcDbViewTableRecord view;
    view.setCenterPoint({10, 20});
    view.setHeight(55);
    view.setWidth(110);
    view.setTarget({1, 2, 3});
    view.setViewDirection({0, 0, 1});
    view.setViewTwist(0.5);
    EXPECT_POINT_NEAR(AcGePoint3d(view.centerPoint()), 10, 20, 0, 0);
    EXPECT_EQ(view.height(), 55);
    EXPECT_EQ(view.width(), 110);
    EXPECT_POINT_NEAR(view.target(), 1, 2, 3, 0);
    EXPECT_EQ(view.viewTwist(), 0.5);
    EXPECT_TRUE(view.isKindOf(AcDbAbstractViewTableRecord::desc()));
}

} // namespace
