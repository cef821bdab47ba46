// The value type of each group code as a table, for the tag layer's own
// hot paths (valueTypeOf answers from it for everyone else).
#pragma once

#include <array>

#include "dxf/tags.h"

namespace arx::dxf {
namespace codetypes {

// Builds, at compile time, an array with the value type of each group code from 0 to 1071, which
// typeOfCode then reads with one bounds check and one index.
inline constexpr int kTableSize = 1072;

constexpr std::array<ValueType, kTableSize> buildTable()
{
    std::array<ValueType, kTableSize> t{};
    // Both ends are included. Order matters: the first call fills the table with String and later
    // ones overwrite it. A range past the table's end would not compile, as kTypes is constexpr.
    auto set = [&t](int from, int to, ValueType v) {
        for (int c = from; c <= to; ++c)
            t[static_cast<std::size_t>(c)] = v;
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

inline constexpr auto kTypes = buildTable();

} // namespace codetypes

// Negative codes and codes from 1072 up are String, tested before the cast to an unsigned index.
inline ValueType typeOfCode(int code) noexcept
{
    if (code < 0 || code >= codetypes::kTableSize)
        return ValueType::String;
    return codetypes::kTypes[static_cast<std::size_t>(code)];
}

} // namespace arx::dxf
