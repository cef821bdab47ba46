// What the database's own files share: the record behind an object id and
// direct access to objects without opening them.
//
// Direct access is for the host's own bookkeeping (containers, extents of
// block references, name lookups), which must work whatever the caller has
// open; it never changes an object's open state.
#pragma once

#include <string>
#include <utility>

#include "arx/database.h"
#include "base/textfold.h"
#include "db/access.h"

namespace arx {

struct ObjectStub {
    AcDbDatabase* db = nullptr;
    AcDbHandle handle;
    AcDbObject* object = nullptr;
};

inline AcDbObject* peek(AcDbObjectId id)
{
    ObjectStub* stub = db::IdAccess::stub(id);
    return stub ? stub->object : nullptr;
}

template <class T>
T* peekAs(AcDbObjectId id)
{
    return T::cast(peek(id));
}

// A name held once for the whole process (layer names, text style names):
// the same pointer for every call with the same spelling, never let go.
const std::wstring* keptName(const ACHAR* name);

// The setters of the fields an entity keeps out of line: the object open for
// write first (eNotOpenForWrite otherwise, nothing changed); a normal of zero
// length is refused with eInvalidInput, any other kept at unit length.
[[nodiscard]] Acad::ErrorStatus setSeldomNormal(const AcDbObject* object, SeldomFields& rare, const AcGeVector3d& n);
[[nodiscard]] Acad::ErrorStatus setSeldomThickness(const AcDbObject* object, SeldomFields& rare, double thickness);
[[nodiscard]] Acad::ErrorStatus setSeldomOblique(const AcDbObject* object, SeldomFields& rare, double angle);

// How a database object's setter stores a value. The object must be open
// for write: otherwise eNotOpenForWrite (as assertWriteEnabled answers), and
// nothing changes. Then a value the setter found invalid is refused with
// eInvalidInput (the write check comes first, as the platform's setters
// do); else it is assigned.

template <class Member, class Value>
[[nodiscard]] Acad::ErrorStatus setMember(const AcDbObject* object, Member& member, Value&& value, bool valid = true)
{
    if (!object->isWriteEnabled())
        return Acad::eNotOpenForWrite;
    if (!valid)
        return Acad::eInvalidInput;
    member = std::forward<Value>(value);
    return Acad::eOk;
}

} // namespace arx
