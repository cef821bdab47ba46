// Group code value types and error texts of the tag layer.
#include "dxf/tags.h"

#include "codetypes.h"

namespace arx::dxf {

ValueType valueTypeOf(int code) noexcept { return typeOfCode(code); }

std::string DxfError::text() const { return placeText(where, binary) + ": " + message; }

} // namespace arx::dxf
