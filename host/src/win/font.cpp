// The host's font model: fixed character widths and the dialog base units,
// scaled for other fonts.
#include "win/font.h"

#include <algorithm>

#include "base/textfold.h"

namespace arx::win {

namespace {

// Control characters, combining marks, the zero-width space and the byte order mark take no room,
// so tabs and line breaks measure 0 as well.
bool isZeroWidth(wchar_t c)
{
    const auto u = static_cast<unsigned>(c);
    return u < 0x20 || (u >= 0x7F && u < 0xA0) || (u >= 0x0300 && u <= 0x036F) || u == 0x200B || u == 0xFEFF;
}

// value * base / divisor, the nearest whole number, halves away from zero.
int scale(int value, int base, int divisor)
{
    // For 3 * 5 / 4 this is 15, and (15 + 2) / 4 gives 4. For -3 the sign is taken out first,
    // giving -4, so both sides round alike.
    const long long n = static_cast<long long>(value) * base;
    const long long half = divisor / 2;
    return static_cast<int>(n >= 0 ? (n + half) / divisor : -((-n + half) / divisor));
}

} // namespace

int charWidth(wchar_t c)
{
    if (isZeroWidth(c))
        return 0;
    return arx::isFullWidthChar(c) ? 2 * kBaseUnitX : kBaseUnitX;
}

int textWidth(std::wstring_view text)
{
    int width = 0;
    for (wchar_t c : text)
        width += charWidth(c);
    return width;
}

FontMetrics fontMetrics(int emHeight, int weight)
{
    FontMetrics m;
    if (emHeight <= 0)
        emHeight = kDialogFontEm;
    m.narrow = scale(kBaseUnitX, emHeight, kDialogFontEm);
    m.full = 2 * m.narrow;
    m.height = scale(kBaseUnitY, emHeight, kDialogFontEm);
    // Bold adds one pixel to each character, narrow or full, so a bold full-width character is one
    // pixel less than two bold narrow ones.
    if (weight >= 600) {
        ++m.narrow;
        ++m.full;
    }
    return m;
}

// A negative height is the em height itself, so -16 gives 16. A positive one is the whole cell's
// height and is scaled down to the em; 0 means the dialog font.
int emHeightOf(int logicalHeight)
{
    if (logicalHeight < 0)
        return -logicalHeight;
    if (logicalHeight == 0)
        return kDialogFontEm;
    return std::max(1, scale(logicalHeight, kDialogFontEm, kBaseUnitY));
}

int charWidth(wchar_t c, const FontMetrics& metrics)
{
    if (isZeroWidth(c))
        return 0;
    return arx::isFullWidthChar(c) ? metrics.full : metrics.narrow;
}

int textWidth(std::wstring_view text, const FontMetrics& metrics)
{
    int width = 0;
    for (wchar_t c : text)
        width += charWidth(c, metrics);
    return width;
}

RECT dialogUnitsToPixels(const RECT& units)
{
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height, so 4 by 8 units make exactly one base cell.
    return {scale(units.left, kBaseUnitX, 4), scale(units.top, kBaseUnitY, 8), scale(units.right, kBaseUnitX, 4),
            scale(units.bottom, kBaseUnitY, 8)};
}

} // namespace arx::win
