// The small drawings of the selection and recognition tests.
#include "selection_drawing.h"

#include <gtest/gtest.h>

#include "arx/docman.h"

namespace selectiontest {

// Builds a throwaway drawing in memory and keeps it as the host's working database while the
// Drawing lives. Each shape method makes one new entity and hands it to append, which creates the
// layer if needed, picks the owning block record, adds the entity and closes both, so callers hold
// ids and not open objects. The block definition is made on first use and shared by insert and
// Space::Block. The working database is one setting for the whole host, so keep one Drawing alive
// at a time.
Drawing::Drawing() : m_db(std::make_unique<AcDbDatabase>(true, true)) { setWorkingDatabase(m_db.get()); }

// This body runs before m_db is destroyed, so the host has let go of the database by the time it
// is freed.
Drawing::~Drawing() { setWorkingDatabase(nullptr); }

void Drawing::layer(const wchar_t* name)
{
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(m_db->getSymbolTable(table, AcDb::kForWrite), Acad::eOk);
    // A name already in the table is left as it is, which lets append call this for every entity.
    if (!table->has(name)) {
        auto* record = new AcDbLayerTableRecord;
        record->setName(name);
        ASSERT_EQ(table->add(record), Acad::eOk);
        record->close();
    }
    table->close();
}

AcDbObjectId Drawing::blockId()
{
    // m_block stays null until the first call, so a drawing that never needs the block has no
    // OUTLINE_BLOCK.
    if (!m_block.isNull())
        return m_block;
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(m_db->getSymbolTable(table, AcDb::kForWrite), Acad::eOk);
    auto* record = new AcDbBlockTableRecord;
    record->setName(L"OUTLINE_BLOCK");
    EXPECT_EQ(table->add(m_block, record), Acad::eOk);
    record->close();
    table->close();
    return m_block;
}

AcDbObjectId Drawing::append(AcDbEntity* entity, const wchar_t* layerName, Space space)
{
    layer(layerName);
    AcDbObjectId owner = space == Space::Model   ? m_db->modelSpaceId()
                         : space == Space::Paper ? m_db->paperSpaceId()
                                                 : blockId();
    AcDbBlockTableRecord* record = nullptr;
    EXPECT_EQ(acdbOpenObject(record, owner, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(record->appendAcDbEntity(id, entity), Acad::eOk);
    // The layer is set by name once the entity belongs to the database, where the call to layer
    // above has made the record.
    EXPECT_EQ(entity->setLayer(layerName), Acad::eOk);
    entity->close();
    record->close();
    return id;
}

AcDbObjectId Drawing::rectangle(const wchar_t* layerName, double x0, double y0, double x1, double y1, bool closed,
                                Space space)
{
    auto* pline = new AcDbPolyline;
    pline->addVertexAt(0, AcGePoint2d(x0, y0));
    pline->addVertexAt(1, AcGePoint2d(x1, y0));
    pline->addVertexAt(2, AcGePoint2d(x1, y1));
    pline->addVertexAt(3, AcGePoint2d(x0, y1));
    pline->setClosed(closed);
    return append(pline, layerName, space);
}

AcDbObjectId Drawing::text(const wchar_t* layerName, double x, double y, const wchar_t* string, double height,
                           double rotation, Space space)
{
    auto* text = new AcDbText(AcGePoint3d(x, y, 0), string, AcDbObjectId::kNull, height, rotation);
    return append(text, layerName, space);
}

AcDbObjectId Drawing::line(const wchar_t* layerName, double x0, double y0, double x1, double y1)
{
    return append(new AcDbLine(AcGePoint3d(x0, y0, 0), AcGePoint3d(x1, y1, 0)), layerName);
}

AcDbObjectId Drawing::circle(const wchar_t* layerName, double x, double y, double radius)
{
    return append(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d(0, 0, 1), radius), layerName);
}

AcDbObjectId Drawing::polyline2d(const wchar_t* layerName, double x0, double y0, double x1, double y1, bool closed)
{
    auto* pline = new AcDb2dPolyline;
    // Read by index, the two arrays give (x0, y0), (x1, y0), (x1, y1), (x0, y1), the same corner
    // order as rectangle.
    const double xs[] = {x0, x1, x1, x0}, ys[] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        AcDbPolylineVertexData v;
        v.position = AcGePoint3d(xs[i], ys[i], 0);
        pline->appendVertex(v);
    }
    if (closed)
        pline->makeClosed();
    return append(pline, layerName);
}

AcDbObjectId Drawing::insert(const wchar_t* layerName, double x, double y)
{
    return append(new AcDbBlockReference(AcGePoint3d(x, y, 0), blockId()), layerName);
}

} // namespace selectiontest

namespace selectiontest {

void setWorkingDatabase(AcDbDatabase* db) { acdbHostApplicationServices()->setWorkingDatabase(db); }

} // namespace selectiontest
