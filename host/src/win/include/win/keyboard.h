// The host side of the keyboard state: front ends report held keys here.
// Host-internal.
#pragma once

namespace arx::win {

// Marks the virtual key as held down or released.
void setKeyDown(int virtualKey, bool down);
// Releases every key (between tests, at the end of a script).
void releaseAllKeys();

} // namespace arx::win

#include "arx/wintypes.h"

namespace arx::win {

// The front end reports where the mouse pointer is (screen coordinates).
void setPointer(POINT point);

} // namespace arx::win
