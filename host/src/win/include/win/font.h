// The host's one font model. The templates' "MS Shell Dlg" 8 pt does not
// exist here; every dialog, the headless front end, the desktop and the tool
// pane measure with this model instead, so that layouts come out the same
// everywhere. Host-internal.
#pragma once

#include <string_view>

#include "arx/wintypes.h"

namespace arx::win {

// The dialog font's base units: the average character width and the
// character height in pixels, about what the platform gives "MS Shell Dlg"
// 8 pt at 96 DPI.
inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 13;

// The width in pixels of one character: kBaseUnitX for a narrow one, twice
// that for a wide (East Asian full-width) one, 0 for a combining mark or a
// control character.
int charWidth(wchar_t c);
// The width of a line of text: the sum of its characters' widths.
int textWidth(std::wstring_view text);
// The height of one line of text.
inline constexpr int textHeight() { return kBaseUnitY; }

// Other fonts: every face is measured like the dialog font, scaled by its
// character (em) height h in pixels against the dialog font's 11 (8 points at
// 96 DPI): a narrow character is round(6 h / 11) wide, a full-width one twice
// that, a line round(13 h / 11) high. A bold font (weight 600 or more) makes
// each character one pixel wider, as the platform's emboldening does.
struct FontMetrics {
    int narrow = kBaseUnitX;
    int full = 2 * kBaseUnitX;
    int height = kBaseUnitY;
};
inline constexpr int kDialogFontEm = 11;
FontMetrics fontMetrics(int emHeight, int weight);
// The em height of a LOGFONTW height: negative values are em heights, positive
// ones cell heights (em = round(cell * 11 / 13)), 0 the dialog font's.
int emHeightOf(int logicalHeight);
int charWidth(wchar_t c, const FontMetrics& metrics);
int textWidth(std::wstring_view text, const FontMetrics& metrics);

// Dialog units to pixels: horizontal values times kBaseUnitX / 4, vertical
// ones times kBaseUnitY / 8, each rounded to the nearest pixel (halves away
// from zero), as the platform's MapDialogRect does.
RECT dialogUnitsToPixels(const RECT& units);

} // namespace arx::win
