// The host's side of the palette classes (arx/aduipalette.h): the frames'
// control bars and the docking states kept between runs. Host-internal.
//
// A docking state is kept under the bar's tool identifier in the file
// $XDG_CONFIG_HOME/arxhost/palettes (else .config/arxhost/palettes in the
// home folder), one line a bar: the identifier in braces, the dock side
// (left, top, right, bottom or float) and the bar's rectangle in its frame's
// client coordinates as left, top, width and height.
#pragma once

#include <string>
#include <vector>

#include "arx/aduipalette.h"

namespace arx::win {

struct DockState {
    UINT dockBar = AFX_IDW_DOCKBAR_FLOAT;
    RECT rect{};
};

// The file the states are kept in; empty when there is no home folder (the
// states then last only as long as the bars).
std::wstring dockStateFile();
// The state kept under the identifier; false when none is.
bool readDockState(const GUID& toolId, DockState& out);
// Keeps the state under the identifier, replacing the one before.
[[nodiscard]] bool keepDockState(const GUID& toolId, const DockState& state);
// "{8CDB41AD-6200-4425-BF0D-211D3FC05200}".
std::wstring guidText(const GUID& id);

// The bars a frame holds, in the order they were made.
std::vector<CControlBar*> controlBars(HWND frame);
// The frame takes the bar among its bars; a bar is held by one frame.
void holdControlBar(HWND frame, CControlBar* bar);
// No frame holds the bar any longer.
void dropControlBar(CControlBar* bar);
// The frame holding the bar; null for none.
HWND barFrame(const CControlBar* bar);

// Every palette set with a window, in the order the windows were made.
std::vector<CAdUiPaletteSet*> paletteSets();

} // namespace arx::win
