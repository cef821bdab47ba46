// The static text control (class "Static"): a label that shows its window
// text and asks its parent for its colours when it draws.
//
// Alignment styles are kept for the front end; the control takes no input
// and no focus.
#include "win/controls.h"

#include <memory>

#include "../internal.h"

namespace arx::win {

namespace {

struct StaticState : ControlState {};

LRESULT onCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    findWindow(hwnd)->control = std::make_unique<StaticState>();
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT onDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    findWindow(hwnd)->control.reset();
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT onPaint(HWND hwnd)
{
    const ControlColours colours = askColours(hwnd, WM_CTLCOLORSTATIC);
    if (auto* st = controlState<StaticState>(hwnd))
        st->colours = colours;
    return 0;
}

} // namespace

LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: return onCreate(hwnd, message, wParam, lParam);
    case WM_NCDESTROY: return onDestroy(hwnd, message, wParam, lParam);
    case WM_PAINT: return onPaint(hwnd);
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace arx::win
