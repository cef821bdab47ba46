// The colour index table: 1..9 named colours, 10..249 twenty-four hues in five
// shades, each shade full and half-saturated, 250..255 greys.
#include "desktop/aci.h"

#include <array>
#include <cmath>

namespace arx::desktop {

namespace {

// Turns a colour index into red, green and blue through a 256-entry table that the first call of
// aciColour builds and later calls only read. makeTable copies in the named colours, computes the
// hues with hsv and adds the greys. The shade goes into hsv as its value, so the components come
// out on the 0 to 255 scale with no further scaling.
Rgb hsv(double hueDegrees, double saturation, double value)
{
    const double h = std::fmod(hueDegrees, 360.0) / 60.0;
    const int sector = static_cast<int>(h);
    const double f = h - sector;
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = value, g = t, b = p; break;
    case 1: r = q, g = value, b = p; break;
    case 2: r = p, g = value, b = t; break;
    case 3: r = p, g = q, b = value; break;
    case 4: r = t, g = p, b = value; break;
    default: r = value, g = p, b = q; break;
    }
    // The table's values are cut to whole numbers, not rounded.
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::floor(v + 1e-9)); };
    return {byte(r), byte(g), byte(b)};
}

std::array<Rgb, 256> makeTable()
{
    std::array<Rgb, 256> t{};
    const Rgb named[10] = {{0, 0, 0},   {255, 0, 0},   {255, 255, 0},   {0, 255, 0},  {0, 255, 255},
                           {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {65, 65, 65}, {128, 128, 128}};
    for (int i = 0; i < 10; ++i)
        t[i] = named[i];
    const double shades[5] = {255, 165, 127, 76, 38};
    for (int i = 10; i < 250; ++i) {
        // Ten indexes share a hue, and hues are 15 degrees apart. The last digit gives the shade
        // by pairs and the saturation by parity: 53 is hue 60, shade 165, half saturation, and hsv
        // makes {165, 165, 82} of it, cutting 82.5.
        const double hue = (i / 10 - 1) * 15.0;
        const int step = i % 10;
        t[i] = hsv(hue, step % 2 == 0 ? 1.0 : 0.5, shades[step / 2]);
    }
    const std::uint8_t greys[6] = {51, 91, 132, 173, 214, 255};
    for (int i = 0; i < 6; ++i)
        t[250 + i] = {greys[i], greys[i], greys[i]};
    return t;
}

} // namespace

Rgb aciColour(int index)
{
    static const std::array<Rgb, 256> table = makeTable();
    // Index 0 is answered with white too, although the table has black there.
    if (index < 1 || index > 255)
        return table[7];
    return table[index];
}

} // namespace arx::desktop
