// The host's side of the device contexts: making one for a window, and what
// a brush stands for. Host-internal.
#pragma once

#include "arx/wingdi.h"

namespace arx::win {

// A new context for the window, with the platform's starting state: black
// text on a white background, opaque. Closed with closeContext.
HDC openContext(HWND hwnd);
void closeContext(HDC dc);

// The colour of a system brush (GetSysColorBrush); false for any other
// handle.
bool brushColour(HBRUSH brush, COLORREF& colour);

} // namespace arx::win
