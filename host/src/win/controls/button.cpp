// The button control (class "Button"): push buttons, plain and default, and
// group boxes.
//
// A push button clicked (BM_CLICK, or the person through the front end)
// takes the focus and tells its parent BN_CLICKED; a disabled one does
// nothing. Which push button is the dialog's default is its style
// (BS_DEFPUSHBUTTON), changed with BM_SETSTYLE and reported by
// WM_GETDLGCODE. A group box is a frame with a caption: it never clicks and
// asks its parent for colours as a static text does. Check boxes and radio
// buttons are left out.
#include "win/controls.h"

#include <memory>

#include "../internal.h"

namespace arx::win {

namespace {

struct ButtonState : ControlState {};

DWORD buttonType(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return w ? (w->style & BS_TYPEMASK) : 0;
}

bool isPushButton(HWND hwnd)
{
    const DWORD type = buttonType(hwnd);
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

LRESULT onCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    findWindow(hwnd)->control = std::make_unique<ButtonState>();
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT onDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    findWindow(hwnd)->control.reset();
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT onClick(HWND hwnd)
{
    if (!isPushButton(hwnd) || !IsWindowEnabled(hwnd))
        return 0;
    SetFocus(hwnd);
    // The focus change may have disabled or destroyed the button.
    if (IsWindowEnabled(hwnd))
        notifyParent(hwnd, BN_CLICKED);
    return 0;
}

LRESULT onSetStyle(HWND hwnd, WPARAM wParam)
{
    Window* w = findWindow(hwnd);
    const DWORD type = static_cast<DWORD>(wParam) & BS_TYPEMASK;
    if (!isPushButton(hwnd) || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON))
        return 0;
    if ((w->style & BS_TYPEMASK) != type) {
        w->style = (w->style & ~static_cast<DWORD>(BS_TYPEMASK)) | type;
        notify(&arx::WindowObserver::windowChanged, hwnd);
    }
    return 0;
}

LRESULT onDialogCode(HWND hwnd)
{
    switch (buttonType(hwnd)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    default: return DLGC_STATIC;
    }
}

LRESULT onPaint(HWND hwnd)
{
    if (buttonType(hwnd) != BS_GROUPBOX)
        return 0;
    const ControlColours colours = askColours(hwnd, WM_CTLCOLORSTATIC);
    if (auto* st = controlState<ButtonState>(hwnd))
        st->colours = colours;
    return 0;
}

} // namespace

bool isDefaultButton(HWND hwnd)
{
    return controlState<ButtonState>(hwnd) != nullptr && buttonType(hwnd) == BS_DEFPUSHBUTTON;
}

LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: return onCreate(hwnd, message, wParam, lParam);
    case WM_NCDESTROY: return onDestroy(hwnd, message, wParam, lParam);
    case BM_CLICK: return onClick(hwnd);
    case BM_SETSTYLE: return onSetStyle(hwnd, wParam);
    case WM_GETDLGCODE: return onDialogCode(hwnd);
    case WM_PAINT: return onPaint(hwnd);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace arx::win
