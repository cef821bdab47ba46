// Private to the desktop front end.
#pragma once

#include "seam/frontend.h"

namespace arx::desktop {

// True while the core waits in a modal of its own: the view and the drawings
// are then not changed from the window.
inline bool inModal() { return !modalStack().empty(); }

} // namespace arx::desktop
