// The scroll bar control's state and parts, for the front ends and tests.
// Host-internal.
#pragma once

#include "arx/winuser.h"

namespace arx::win {

// A vertical bar, top to bottom: the up arrow, the track with the thumb in
// it, the down arrow. Each arrow is SM_CYVSCROLL high (half the bar when it
// is shorter). The thumb is as long as the page's share of the track
// (track * page / (max - min + 1)), at least 8 pixels, and stands at the
// position's share of the scrollable span; a bar that is disabled or has
// nothing to scroll shows none.
struct ScrollBarView {
    int min = 0;
    int max = 100;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false; // the thumb is being dragged
    UINT disabledArrows = ESB_ENABLE_BOTH;
    RECT up{};
    RECT down{};
    RECT thumb{}; // empty when there is none
};
// False for a window that is not a scroll bar.
bool scrollBarView(HWND hwnd, ScrollBarView& out);

} // namespace arx::win
