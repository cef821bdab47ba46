// Putting entities into a drawing in tests: the one helper the tests of the
// database, the DXF layer and the interoperability checks share.
#pragma once

#include "arx/db.h"

namespace arx::test {

// Appends `e` to `space` (model space when null) and closes it; answers its
// id. When the space does not open or refuses it, `e` is deleted and the id
// is null.
inline AcDbObjectId appendEntity(AcDbDatabase* db, AcDbEntity* e, AcDbObjectId space = {})
{
    AcDbBlockTableRecord* block = nullptr;
    AcDbObjectId id;
    if (acdbOpenObject(block, space.isNull() ? db->modelSpaceId() : space, AcDb::kForWrite) != Acad::eOk) {
        delete e;
        return id;
    }
    if (block->appendAcDbEntity(id, e) == Acad::eOk)
        e->close();
    else
        delete e;
    block->close();
    return id;
}

} // namespace arx::test
