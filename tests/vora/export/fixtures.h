// Small drawings and store rows for the store, ring, export and
// interoperability tests, written as literals.
#pragma once

#include <charconv>
#include <initializer_list>
#include <memory>
#include <string>

#include "arx/db.h"
#include "store/projectstore.h"

namespace fixture {

struct Vertex {
    double x;
    double y;
    double bulge = 0.0;
};

// A store row naming an outline: the one way tests make one.
inline BoundaryItem item(AcDbObjectId id, const wchar_t* name, const wchar_t* type = L"", int mode = kItemModeAuto)
{
    BoundaryItem i;
    i.objectId = id;
    i.name = name;
    i.type = type;
    i.mode = mode;
    return i;
}

// A polyline of no database.
inline std::unique_ptr<AcDbPolyline> polyline(std::initializer_list<Vertex> vertices, bool closed)
{
    auto p = std::make_unique<AcDbPolyline>();
    unsigned int i = 0;
    for (const Vertex& v : vertices)
        p->addVertexAt(i++, AcGePoint2d(v.x, v.y), v.bulge);
    p->setClosed(closed);
    return p;
}

// Appends an entity to a block record (model space by default) and closes it.
inline AcDbObjectId append(AcDbDatabase& db, AcDbEntity* entity, AcDbObjectId block = {})
{
    if (block.isNull())
        block = db.modelSpaceId();
    AcDbBlockTableRecord* record = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(record, block, AcDb::kForWrite) != Acad::eOk)
        return id;
    if (record->appendAcDbEntity(id, entity) != Acad::eOk)
        delete entity;
    else
        entity->close();
    record->close();
    return id;
}

inline AcDbObjectId addPolyline(AcDbDatabase& db, std::initializer_list<Vertex> vertices, bool closed,
                                AcDbObjectId block = {})
{
    return append(db, polyline(vertices, closed).release(), block);
}

// A block definition named `name` (its origin at the world origin).
inline AcDbObjectId addBlock(AcDbDatabase& db, const wchar_t* name)
{
    AcDbBlockTable* blocks = nullptr;
    AcDbObjectId id;
    if (db.getSymbolTable(blocks, AcDb::kForWrite) != Acad::eOk)
        return id;
    auto* record = new AcDbBlockTableRecord;
    record->setName(name);
    if (blocks->add(id, record) != Acad::eOk)
        delete record;
    else
        record->close();
    blocks->close();
    return id;
}

inline AcDbObjectId addBlockReference(AcDbDatabase& db, AcDbObjectId block, const AcGePoint3d& at,
                                      double rotation = 0.0, double scale = 1.0)
{
    auto* ref = new AcDbBlockReference(at, block);
    ref->setRotation(rotation);
    ref->setScaleFactors(AcGeScale3d(scale));
    return append(db, ref);
}

inline void erase(AcDbObjectId id)
{
    AcDbObject* object = nullptr;
    if (acdbOpenObject(object, id, AcDb::kForWrite) == Acad::eOk) {
        object->erase();
        object->close();
    }
}

// Shortest round-trip text of a double.
inline std::string number(double v)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// "x,y,z x,y,z ..." for readable comparisons.
inline std::string ringText(const AcGePoint3dArray& points)
{
    std::string text;
    for (int i = 0; i < points.length(); ++i) {
        if (i)
            text += ' ';
        text += number(points[i].x) + ',' + number(points[i].y) + ',' + number(points[i].z);
    }
    return text;
}

} // namespace fixture
