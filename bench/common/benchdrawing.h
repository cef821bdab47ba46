// Small steps the benchmarks' drawing generators share.
#pragma once

#include "arx/database.h"
#include "arx/dbents.h"
#include "arx/symtab.h"

namespace benchdrawing {

// Adds a layer of this name unless the drawing has one.
inline void addLayer(AcDbDatabase& db, const wchar_t* name)
{
    AcDbLayerTable* table = nullptr;
    if (db.getSymbolTable(table, AcDb::kForWrite) != Acad::eOk)
        return;
    if (!table->has(name)) {
        auto* record = new AcDbLayerTableRecord;
        record->setName(name);
        if (table->add(record) == Acad::eOk)
            record->close();
        else
            delete record;
    }
    table->close();
}

// Puts the entity on the layer and into the space; answers its id (null
// when the space refused it, and the entity is then deleted).
inline AcDbObjectId append(AcDbBlockTableRecord* space, AcDbEntity* entity, const wchar_t* layer)
{
    entity->setLayer(layer);
    AcDbObjectId id;
    if (space->appendAcDbEntity(id, entity) == Acad::eOk)
        entity->close();
    else
        delete entity;
    return id;
}

} // namespace benchdrawing
