// Resources of instances: the tables modules export and the host's own.
// Host-internal.
#pragma once

#include <cstddef>

#include "arx/winuser.h"

namespace arx::win {

struct ResourceData {
    const void* data = nullptr;
    std::size_t size = 0;
};

// Gives the instance this table (the host's own resources, or a test's);
// it replaces whatever the instance had. The table must outlive its use.
void setResources(HINSTANCE instance, const ARX_RESOURCE_TABLE* table);
// The resource of the type and id in the instance's own table, else nothing.
// A module's table is its exported arxResources, found while it is mapped.
[[nodiscard]] bool findResource(HINSTANCE instance, WORD type, WORD id, ResourceData& out);

} // namespace arx::win
