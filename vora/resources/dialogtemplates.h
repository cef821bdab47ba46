// The module's dialog templates, described control by control in dialog units
// and encoded as extended templates (DLGTEMPLATEEX) for the resource table.
#pragma once

#include <cstdint>
#include <vector>

#include "arx/winuser.h"

namespace vora::resources {

inline constexpr WORD kBuildingDialog = 105;
inline constexpr WORD kProjectDialog = 107;
inline constexpr WORD kInputDialog = 111;

// The extended template of one of the module's dialogs; empty for an unknown
// id.
const std::vector<std::uint8_t>& dialogTemplate(WORD id);

} // namespace vora::resources
