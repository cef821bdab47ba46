// What the system's controls share: telling the parent, drawing on request,
// the colours of the last drawing.
#include "win/controls.h"

#include "../internal.h"

namespace arx::win {

void notifyParent(HWND control, WORD code)
{
    const HWND parent = GetParent(control);
    if (parent == nullptr)
        return;
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                 reinterpret_cast<LPARAM>(control));
}

void drawControl(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    if (w != nullptr && w->control != nullptr)
        SendMessageW(hwnd, WM_PAINT, 0, 0);
}

ControlColours controlColours(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return w != nullptr && w->control != nullptr ? w->control->colours : ControlColours{};
}

} // namespace arx::win
