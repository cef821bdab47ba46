// The keyboard state as the module asks for it: whether a key is held now.
#pragma once

#include "arx/wintypes.h"

// Virtual-key codes.
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_RETURN 0x0D

// The key's state at this moment: the high bit (0x8000) is set while the key
// is held down. The front end tells the host which keys are held; a key no
// one has pressed reads as up.
short GetAsyncKeyState(int virtualKey);

// ----- the mouse pointer ------------------------------------------------------
// Where the mouse pointer is now, in screen coordinates, as the front end
// reports it ((0, 0) until it does).
using LPPOINT = POINT*;
BOOL GetCursorPos(LPPOINT point);
