// The live selection sets of the process.
#include "settable.h"

#include <utility>

namespace arx::selection {

SetTable& SetTable::instance()
{
    static SetTable table;
    return table;
}

void SetTable::create(std::vector<EntityKey> members, ads_name name)
{
    std::int64_t serial = m_nextSerial++;
    m_sets.emplace(serial, std::move(members));
    name[0] = serial;
    name[1] = 0;
}

std::vector<EntityKey>* SetTable::find(const ads_name name)
{
    if (name == nullptr || name[1] != 0)
        return nullptr;
    auto it = m_sets.find(name[0]);
    return it == m_sets.end() ? nullptr : &it->second;
}

bool SetTable::free(const ads_name name)
{
    if (name == nullptr || name[1] != 0)
        return false;
    return m_sets.erase(name[0]) > 0;
}

} // namespace arx::selection
