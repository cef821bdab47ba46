// The platform's drawing as the controls' colour messages and a custom-drawn
// window use it: colours, the system colours and their brushes, fonts, pens,
// brushes, memory contexts and bitmaps, block transfers, rectangles, lines and
// text.
//
// A device context carries a text colour, a background colour and a
// background mode, and draws with the objects selected into it: a font, a
// pen, a brush and (in a memory context) a bitmap. What it draws is kept as
// a record of drawing operations rather than pixels (see docs/gdi.md). What
// is left out: regions, paths, mapping modes, palettes, device-independent
// bitmaps and every raster operation but SRCCOPY.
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

// ----- drawing: objects, memory contexts, shapes and text ------------------
// Objects (fonts, pens, brushes, bitmaps) live until DeleteObject. An object
// still selected into a context is not deleted (FALSE); the system's brushes
// (GetSysColorBrush) are never deleted and answer TRUE. SelectObject answers
// the object it replaced, null for a handle that is no object, or for a
// bitmap selected into a context that is not a memory context.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Fonts. Heights are pixels: negative for the character (em) height, positive
// for the cell height, 0 for the dialog font's. The host measures every face
// with one model (docs/gdi.md).
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
using LPLOGFONTW = LOGFONTW*;
HFONT CreateFontIndirectW(const LOGFONTW* font);
// A font copies its LOGFONTW and a bitmap its BITMAP into `out` (size
// sizeof of that record or more); answers the bytes copied, the size needed
// when `out` is null, 0 for anything else.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
int GetObjectW(HGDIOBJ object, int size, LPVOID out);

// Device capabilities: the screen's 96 pixels per logical inch.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
int GetDeviceCaps(HDC dc, int index);
// number * numerator / denominator, rounded to the nearest (halves away from
// zero); -1 for a zero denominator.
int MulDiv(int number, int numerator, int denominator);

// Pens draw lines; only solid ones are drawn (PS_NULL draws nothing).
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);

// Memory contexts draw into the bitmap selected into them (at first a
// 1x1 one that keeps nothing). A compatible bitmap of width x height starts
// empty; both sizes must be positive.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// Block transfer: copies what the source context's bitmap holds, from
// (xSrc, ySrc), into (x, y, x + width, y + height) of the destination.
#define SRCCOPY 0x00CC0020u
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);

// Filling and framing with a brush (a system colour brush counts too);
// FrameRect draws a one-pixel border inside the rectangle.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);

// Lines with the selected pen from the current position; the end point
// itself is not drawn and becomes the current position.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);

// Text with the selected font and the context's text colour; the background
// is filled behind the text only in OPAQUE mode.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000
// Formats `text` (count -1: up to its terminating 0) inside `rect`; answers
// the height of the text drawn (with DT_VCENTER or DT_BOTTOM, the distance
// from rect's top to the bottom of the text), 0 on failure. DT_CALCRECT
// draws nothing and sets rect's right and bottom to the text's extent.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
