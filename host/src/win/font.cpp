// The host's font model: fixed character widths and the dialog base units.
#include "win/font.h"

namespace arx::win {

namespace {

bool isWide(wchar_t c)
{
    const auto u = static_cast<unsigned>(c);
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x33FF)
           || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF)
           || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F)
           || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x20000 && u <= 0x3FFFD);
}

bool isZeroWidth(wchar_t c)
{
    const auto u = static_cast<unsigned>(c);
    return u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0x0300 && u <= 0x036F) || u == 0x200B || u == 0xFEFF;
}

// value * base / divisor, the nearest whole number, halves away from zero.
int scale(int value, int base, int divisor)
{
    const long long n = static_cast<long long>(value) * base;
    const long long half = divisor / 2;
    return static_cast<int>(n >= 0 ? (n + half) / divisor : -((-n + half) / divisor));
}

} // namespace

int charWidth(wchar_t c)
{
    if (isZeroWidth(c))
        return 0;
    return isWide(c) ? 2 * kBaseUnitX : kBaseUnitX;
}

int textWidth(std::wstring_view text)
{
    int width = 0;
    for (wchar_t c : text)
        width += charWidth(c);
    return width;
}

RECT dialogUnitsToPixels(const RECT& units)
{
    return {scale(units.left, kBaseUnitX, 4), scale(units.top, kBaseUnitY, 8), scale(units.right, kBaseUnitX, 4),
            scale(units.bottom, kBaseUnitY, 8)};
}

} // namespace arx::win
