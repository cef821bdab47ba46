// The module's dialog templates: their ids, and their bytes as the resource
// script (vora.rc) compiles them into the module's resource table.
#pragma once

#include <cstdint>
#include <vector>

#include "arx/winuser.h"
#include "resources/resource.h"

namespace vora::resources {

inline constexpr WORD kBuildingDialog = IDD_BUILDING_LIST;
inline constexpr WORD kProjectDialog = IDD_PROJECT_INFO;
inline constexpr WORD kInputDialog = IDD_INPUT_NAME;

// The extended template (DLGTEMPLATEEX) of one of the module's dialogs, from
// the module's exported resource table; empty for an unknown id.
const std::vector<std::uint8_t>& dialogTemplate(WORD id);

} // namespace vora::resources
