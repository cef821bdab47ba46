// Entity names of selection sets and the object ids behind them.
#pragma once

#include "arx/adsdef.h"
#include "arx/dbid.h"

// The object id named by an entity name from a selection set.
// eNullObjectId for the null name or one that is no entity name, eNoDatabase
// when the entity's database no longer exists, eUnknownHandle when the
// database holds no object with its handle. On failure id is set null.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);

// The entity name of an object id: { database serial, handle }.
// eNullObjectId for the null id (name set to the null name).
Acad::ErrorStatus acdbGetAdsName(ads_name& name, AcDbObjectId id);
