// What the system's controls show, for the front ends and tests: the colours
// a control was last drawn with, an edit box's view of its text, a button's
// default state. Host-internal.
#pragma once

#include <string>

#include "arx/wingdi.h"
#include "arx/winuser.h"

namespace arx::win {

// The outcome of a control's colour message.
struct ControlColours {
    bool asked = false; // false until the control first drew
    UINT message = 0;   // WM_CTLCOLOREDIT or WM_CTLCOLORSTATIC
    COLORREF text = 0;
    COLORREF background = 0;
    int mode = OPAQUE;
    HBRUSH brush = nullptr;   // the parent's answer, or the default's
    COLORREF brushColour = 0; // what that brush paints
};

// Draws the control: an edit box, a static text or a group box asks its
// parent for its colours (WM_PAINT). Other windows are left alone.
void drawControl(HWND hwnd);
// The colours of the control's last drawing; asked false for a window that
// is not such a control or has not drawn.
ControlColours controlColours(HWND hwnd);

// An edit box's first visible character (its horizontal scroll) and the
// text from there that fits its width; 0 and empty for other windows.
int editFirstVisible(HWND hwnd);
std::wstring editVisibleText(HWND hwnd);

// Whether the button is a push button drawn as the default one.
bool isDefaultButton(HWND hwnd);

} // namespace arx::win
