// What the database's own files share: the record behind an object id and
// direct access to objects without opening them.
//
// Direct access is for the host's own bookkeeping (containers, extents of
// block references, name lookups), which must work whatever the caller has
// open; it never changes an object's open state.
#pragma once

#include <string>

#include "arx/database.h"
#include "base/textfold.h"

namespace arx {

struct ObjectStub {
    AcDbDatabase* db = nullptr;
    AcDbHandle handle;
    AcDbObject* object = nullptr;
};

inline AcDbObject* peek(AcDbObjectId id) { return id.stub() ? id.stub()->object : nullptr; }

template <class T>
T* peekAs(AcDbObjectId id)
{
    return T::cast(peek(id));
}

// Marks an object erased or not and tells the observers, without the open
// protocol (a dictionary replacing an entry erases the old object this way).
void forceErase(AcDbObject* obj, bool erasing);

// Sets the owner of a database object without the open protocol.
void forceOwner(AcDbObject* obj, AcDbObjectId owner);

} // namespace arx
