// The named constants a resource script may use in styles and ids, taken from
// the host's platform headers so that their values are the module's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace arxrc {

// The value of a window style, dialog style, control style or predefined id
// by its name (letter case counts, as in the headers); nothing for a name the
// table does not hold. IDC_STATIC is -1, as the framework's headers define it.
std::optional<std::int64_t> namedConstant(std::string_view name);

} // namespace arxrc
