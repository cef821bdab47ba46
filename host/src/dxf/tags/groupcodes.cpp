// Group code value types and error texts of the tag layer.
#include "arx/dxf/tags.h"

#include <array>

namespace arx::dxf {
namespace {

constexpr int kTableSize = 1072;

constexpr std::array<ValueType, kTableSize> buildTable() {
  std::array<ValueType, kTableSize> t{};
  auto set = [&t](int from, int to, ValueType v) {
    for (int c = from; c <= to; ++c) t[static_cast<std::size_t>(c)] = v;
  };
  set(0, kTableSize - 1, ValueType::String);
  set(10, 59, ValueType::Double);
  set(60, 79, ValueType::Int16);
  set(90, 99, ValueType::Int32);
  set(110, 149, ValueType::Double);
  set(160, 169, ValueType::Int64);
  set(170, 179, ValueType::Int16);
  set(210, 239, ValueType::Double);
  set(270, 289, ValueType::Int16);
  set(290, 299, ValueType::Bool);
  set(310, 319, ValueType::Binary);
  set(370, 389, ValueType::Int16);
  set(400, 409, ValueType::Int16);
  set(420, 429, ValueType::Int32);
  set(440, 459, ValueType::Int32);
  set(460, 469, ValueType::Double);
  set(1004, 1004, ValueType::Binary);
  set(1010, 1059, ValueType::Double);
  set(1060, 1070, ValueType::Int16);
  set(1071, 1071, ValueType::Int32);
  return t;
}

constexpr auto kTypes = buildTable();

}  // namespace

ValueType valueTypeOf(int code) noexcept {
  if (code < 0 || code >= kTableSize) return ValueType::String;
  return kTypes[static_cast<std::size_t>(code)];
}

std::string DxfError::text() const {
  return (binary ? "byte offset " : "line ") + std::to_string(where) + ": " + message;
}

}  // namespace arx::dxf
