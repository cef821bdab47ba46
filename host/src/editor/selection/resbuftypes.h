// Which C type a result-buffer element's value has, by its restype.
#pragma once

namespace arx::selection {

enum class ValueKind { None, Real, Point, Short, Long, String, Name, Unknown };

// The kind of value an element of this type carries: RT value types and the
// DXF group-code ranges; Unknown for a type neither names.
ValueKind valueKindOf(int type);

} // namespace arx::selection
