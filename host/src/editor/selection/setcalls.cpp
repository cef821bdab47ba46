// The selection-set calls that read and change sets already made:
// acedSSFree, acedSSLength, acedSSName, acedSSAdd, acedSSDel, and the input
// callbacks of the next interactive selection.
#include "arx/ssget.h"

#include <algorithm>
#include <utility>

#include "callbacks.h"
#include "settable.h"

using arx::selection::EntityKey;
using arx::selection::SetTable;

int acedSSFree(const ads_name ss) { return SetTable::instance().free(ss) ? RTNORM : RTERROR; }

int acedSSLength(const ads_name ss, std::int32_t* length)
{
    auto* members = SetTable::instance().find(ss);
    if (members == nullptr || length == nullptr)
        return RTERROR;
    *length = static_cast<std::int32_t>(members->size());
    return RTNORM;
}

int acedSSName(const ads_name ss, std::int32_t i, ads_name entity)
{
    auto* members = SetTable::instance().find(ss);
    if (members == nullptr || entity == nullptr || i < 0 || static_cast<std::size_t>(i) >= members->size())
        return RTERROR;
    const EntityKey& key = (*members)[static_cast<std::size_t>(i)];
    entity[0] = key.database;
    entity[1] = key.handle;
    return RTNORM;
}

namespace {

bool validEntityName(const ads_name entity) { return entity[0] > 0 && entity[1] > 0; }

} // namespace

int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result)
{
    if (result == nullptr)
        return RTERROR;
    if (entity != nullptr && !validEntityName(entity))
        return RTERROR;
    SetTable& table = SetTable::instance();
    if (ss == nullptr) {
        std::vector<EntityKey> members;
        if (entity != nullptr)
            members.push_back({entity[0], entity[1]});
        table.create(std::move(members), result);
        return RTNORM;
    }
    auto* members = table.find(ss);
    if (members == nullptr)
        return RTERROR;
    if (entity != nullptr) {
        EntityKey key{entity[0], entity[1]};
        if (std::find(members->begin(), members->end(), key) == members->end())
            members->push_back(key);
    }
    result[0] = ss[0];
    result[1] = ss[1];
    return RTNORM;
}

int acedSSDel(const ads_name entity, const ads_name ss)
{
    auto* members = SetTable::instance().find(ss);
    if (members == nullptr || entity == nullptr)
        return RTERROR;
    auto it = std::find(members->begin(), members->end(), EntityKey{entity[0], entity[1]});
    if (it == members->end())
        return RTERROR;
    members->erase(it);
    return RTNORM;
}

namespace arx::selection {

SelectionCallbacks& callbacks()
{
    static SelectionCallbacks installed;
    return installed;
}

} // namespace arx::selection

SelectionInputCallback acedSSSetKwordCallbackPtr(SelectionInputCallback callback)
{
    return std::exchange(arx::selection::callbacks().keyword, callback);
}

SelectionInputCallback acedSSSetOtherCallbackPtr(SelectionInputCallback callback)
{
    return std::exchange(arx::selection::callbacks().other, callback);
}

SelectionInputCallback acedSSGetKwordCallbackPtr() { return arx::selection::callbacks().keyword; }
SelectionInputCallback acedSSGetOtherCallbackPtr() { return arx::selection::callbacks().other; }
