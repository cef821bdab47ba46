// The building blocks of the sample drawings' generators: layers, outlines
// (closed lightweight polylines with bulges), name texts and blocks, each
// added to a database in memory. Failures leave the entity out (and delete
// it); the generators' tests compare the files they write.
#pragma once

#include <initializer_list>

#include "arx/db.h"

namespace sample {

inline constexpr wchar_t kBoundaryLayer[] = L"PREDLINE";
inline constexpr wchar_t kBuildingLayer[] = L"MNMRLINE";
inline constexpr wchar_t kBasementLayer[] = L"UNDERGROUNGOUTDOORCOMTOURLINE";

struct Vertex {
    double x;
    double y;
    double bulge = 0.0;
};

inline bool addLayer(AcDbDatabase& db, const wchar_t* name, Adesk::UInt16 colour)
{
    AcDbLayerTable* layers = nullptr;
    if (db.getSymbolTable(layers, AcDb::kForWrite) != Acad::eOk)
        return false;
    auto* layer = new AcDbLayerTableRecord;
    layer->setName(name);
    layer->setColorIndex(colour);
    const bool added = layers->add(layer) == Acad::eOk;
    if (added)
        layer->close();
    else
        delete layer;
    layers->close();
    return added;
}

inline AcDbObjectId append(AcDbObjectId block, AcDbEntity* entity)
{
    AcDbBlockTableRecord* record = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(record, block, AcDb::kForWrite) != Acad::eOk) {
        delete entity;
        return id;
    }
    if (record->appendAcDbEntity(id, entity) == Acad::eOk)
        entity->close();
    else
        delete entity;
    record->close();
    return id;
}

inline AcDbObjectId addOutline(AcDbDatabase& db, AcDbObjectId block, const wchar_t* layer,
                               std::initializer_list<Vertex> vertices)
{
    auto* polyline = new AcDbPolyline;
    unsigned int i = 0;
    for (const Vertex& v : vertices)
        polyline->addVertexAt(i++, AcGePoint2d(v.x, v.y), v.bulge);
    polyline->setClosed(true);
    if (block == db.modelSpaceId())
        polyline->setLayer(layer);
    return append(block, polyline);
}

inline void addName(AcDbDatabase& db, const wchar_t* layer, double x, double y, const wchar_t* text)
{
    auto* name = new AcDbText(AcGePoint3d(x, y, 0.0), text, AcDbObjectId::kNull, 3.0);
    name->setLayer(layer);
    append(db.modelSpaceId(), name);
}

inline AcDbObjectId addBlock(AcDbDatabase& db, const wchar_t* name)
{
    AcDbBlockTable* blocks = nullptr;
    AcDbObjectId id;
    if (db.getSymbolTable(blocks, AcDb::kForWrite) != Acad::eOk)
        return id;
    auto* record = new AcDbBlockTableRecord;
    record->setName(name);
    if (blocks->add(id, record) == Acad::eOk)
        record->close();
    else
        delete record;
    blocks->close();
    return id;
}

} // namespace sample
