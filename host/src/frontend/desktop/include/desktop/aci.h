// The AutoCAD Colour Index: the 255 colours an entity or layer names by number.
#pragma once

#include <cstdint>

namespace arx::desktop {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// The colour of index 1..255 (7, white, for anything else; the view draws 7
// on its dark background as white).
Rgb aciColour(int index);

} // namespace arx::desktop
