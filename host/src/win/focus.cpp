// The keyboard focus and the enabled state of windows, and the text of a
// dialog's controls by id.
//
// One window at a time has the focus; a change is told to both windows, the
// one losing it first. A disabled window keeps out of the focus: disabling
// the focused window takes the focus away.
#include "win/winsys.h"

#include "internal.h"

namespace arx::win {

namespace {

HWND focused = nullptr;

} // namespace

void focusLeaving(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr || focused == nullptr)
        return;
    if (Window* p = findWindow(w->parent); p != nullptr && p->destroying)
        return;
    for (HWND h = GetFocus(); h != nullptr; h = findWindow(h) ? findWindow(h)->parent : nullptr)
        if (h == hwnd) {
            SetFocus(w->parent);
            return;
        }
}

} // namespace arx::win

using namespace arx::win;

HWND SetFocus(HWND hwnd)
{
    if (hwnd != nullptr && findWindow(hwnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const HWND previous = GetFocus();
    if (previous == hwnd)
        return previous;
    focused = hwnd;
    if (previous != nullptr)
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The window losing the focus may have moved it on already.
    if (hwnd != nullptr && focused == hwnd && findWindow(hwnd))
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus() { return focused != nullptr && findWindow(focused) ? focused : nullptr; }

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable)
        return wasDisabled ? TRUE : FALSE;
    if (enable)
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else {
        w->style |= WS_DISABLED;
        if (GetFocus() == hwnd)
            SetFocus(nullptr);
    }
    callProc(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if (findWindow(hwnd))
        notify(&arx::WindowObserver::windowChanged, hwnd);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return w != nullptr && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = 0;
    const HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowTextW(item, buffer, size)) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    const HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}
