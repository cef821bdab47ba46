// The platform's device contexts as far as the controls' colour messages use
// them: colours, the text background mode, the system colours and their
// brushes.
//
// A device context here carries a text colour, a background colour and a
// background mode; nothing is drawn through it. Fonts, pens and bitmaps are
// left out.
#pragma once

#include "arx/wintypes.h"

using COLORREF = DWORD;

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xff); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xff); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xff); }

#define CLR_INVALID 0xFFFFFFFFu

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Set calls answer the previous value: CLR_INVALID (colours) or 0 (mode)
// for a context that does not exist, or a mode that is neither.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

// System colours: those of the platform's default scheme.
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18

// 0 for an index that is not a system colour.
DWORD GetSysColor(int index);
// The system's brush of that colour: the same handle on every call, never to
// be deleted; null for an index that is not a system colour.
HBRUSH GetSysColorBrush(int index);
