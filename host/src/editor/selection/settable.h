// The live selection sets of the process, by name.
//
// A set is an ordered list of entity keys without repeats. Set names are
// { serial, 0 } with serials counted from 1 and never reused, so a freed or
// made-up name is refused rather than mistaken for another set. An entity's
// name is { database serial, handle } (see arx/adsdef.h).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "arx/adsdef.h"

namespace arx::selection {

struct EntityKey {
    std::int64_t database = 0; // serial of the entity's database
    std::int64_t handle = 0;   // the entity's handle
    bool operator==(const EntityKey&) const = default;
};

class SetTable {
public:
    static SetTable& instance();

    // A new set with these members (in this order); its name goes to `name`.
    void create(std::vector<EntityKey> members, ads_name name);
    // The set's members, or null for a name that names no live set.
    std::vector<EntityKey>* find(const ads_name name);
    [[nodiscard]] bool free(const ads_name name);
    std::size_t liveCount() const { return m_sets.size(); }

    // The members of the last set a selection made (for the "P" method).
    const std::vector<EntityKey>& previous() const { return m_previous; }
    void setPrevious(const std::vector<EntityKey>& members) { m_previous = members; }

private:
    std::unordered_map<std::int64_t, std::vector<EntityKey>> m_sets;
    std::int64_t m_nextSerial = 1;
    std::vector<EntityKey> m_previous;
};

} // namespace arx::selection
