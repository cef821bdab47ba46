// Entity names: { database serial, handle } to object ids and back.
#include "arx/entname.h"

#include "arx/database.h"
#include "catalog.h"
#include "db/access.h"

Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name)
{
    id.setNull();
    if (name == nullptr || name[0] <= 0 || name[1] <= 0)
        return Acad::eNullObjectId;
    // Entities a selection can name are in their database's catalog.
    const auto serial = static_cast<std::uint64_t>(name[0]);
    if (const arx::selection::Catalog* catalog = arx::selection::Catalog::existingBySerial(serial)) {
        if (const arx::selection::EntityRecord* record = catalog->find(static_cast<std::uint64_t>(name[1]))) {
            id = record->id;
            return Acad::eOk;
        }
    }
    AcDbDatabase* db = arx::databaseBySerial(serial);
    if (db == nullptr)
        return Acad::eNoDatabase;
    AcDbObjectId found;
    Acad::ErrorStatus es = db->getAcDbObjectId(found, false, AcDbHandle(static_cast<Adesk::UInt64>(name[1])));
    if (es != Acad::eOk)
        return es;
    if (!found.isValid())
        return Acad::eUnknownHandle;
    id = found;
    return Acad::eOk;
}

Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id)
{
    name[0] = name[1] = 0;
    if (id.isNull() || id.database() == nullptr)
        return Acad::eNullObjectId;
    name[0] = static_cast<std::int64_t>(arx::db::DatabaseAccess::serial(*id.database()));
    name[1] = static_cast<std::int64_t>(id.handle().value());
    return Acad::eOk;
}
