// Mouse input as the front ends deliver it: presses, releases, moves and
// wheel turns at points in a window's client coordinates. Host-internal.
//
// A disabled window takes no mouse input (the calls answer false). Key
// input is in keyboard.h.
#pragma once

#include "arx/winuser.h"

namespace arx::win {

// WM_LBUTTONDOWN; `second` marks the second press of a double click (close
// in place and time, as the front end judged it), which a window whose class
// has CS_DBLCLKS receives as WM_LBUTTONDBLCLK instead.
bool mousePress(HWND hwnd, POINT at, bool second = false);
bool mouseRelease(HWND hwnd, POINT at);
// WM_MOUSEMOVE, with MK_LBUTTON while the button is held.
bool mouseMove(HWND hwnd, POINT at, bool buttonDown);
// A press and a release; a double click is two, the second marked.
bool click(HWND hwnd, POINT at);
bool doubleClick(HWND hwnd, POINT at);
// WM_MOUSEWHEEL with the distance (WHEEL_DELTA a notch, positive away from
// the user) and the point in screen coordinates.
bool mouseWheel(HWND hwnd, int distance, POINT at);

} // namespace arx::win
