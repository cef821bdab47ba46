// What the database's own files share: the record behind an object id and
// direct access to objects without opening them.
//
// Direct access is for the host's own bookkeeping (containers, extents of
// block references, name lookups), which must work whatever the caller has
// open; it never changes an object's open state.
#pragma once

#include <cwctype>
#include <string>

#include "arx/database.h"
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

// Case-insensitive comparison of names (keys, table records, layers).
inline bool sameName(const std::wstring& a, const wchar_t* b)
{
    std::size_t n = a.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i] == 0 || std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    }
    return b[n] == 0;
}

} // namespace arx
