// Mouse input: the messages a press, release, move or wheel turn becomes.
#include "win/input.h"

#include "internal.h"

namespace arx::win {

namespace {

// Checked before each send; mousePress relies on it to dereference findWindow's result without a
// null test.
bool takesInput(HWND hwnd) { return findWindow(hwnd) != nullptr && IsWindowEnabled(hwnd); }

// Packs x into the low word and y into the high one, each as 16 signed bits: (-1, 5) becomes
// 0x0005FFFF.
LPARAM pointParam(POINT at)
{
    return static_cast<LPARAM>(
        MAKELONG(static_cast<WORD>(static_cast<short>(at.x)), static_cast<WORD>(static_cast<short>(at.y))));
}

} // namespace

bool mousePress(HWND hwnd, POINT at, bool second)
{
    if (!takesInput(hwnd))
        return false;
    const bool doubles = (findWindow(hwnd)->cls->style & CS_DBLCLKS) != 0;
    SendMessageW(hwnd, second && doubles ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, pointParam(at));
    return true;
}

bool mouseRelease(HWND hwnd, POINT at)
{
    if (!takesInput(hwnd))
        return false;
    SendMessageW(hwnd, WM_LBUTTONUP, 0, pointParam(at));
    return true;
}

bool mouseMove(HWND hwnd, POINT at, bool buttonDown)
{
    if (!takesInput(hwnd))
        return false;
    SendMessageW(hwnd, WM_MOUSEMOVE, buttonDown ? MK_LBUTTON : 0, pointParam(at));
    return true;
}

// The release checks the window again, so a press whose handler destroys or disables it makes this
// false.
bool click(HWND hwnd, POINT at) { return mousePress(hwnd, at) && mouseRelease(hwnd, at); }

bool doubleClick(HWND hwnd, POINT at)
{
    if (!click(hwnd, at) || !mousePress(hwnd, at, true))
        return false;
    return mouseRelease(hwnd, at);
}

bool mouseWheel(HWND hwnd, int distance, POINT at)
{
    if (!takesInput(hwnd))
        return false;
    // The distance goes in the high word, its sign kept in 16 bits (-120 is 0xFF88); the low word
    // reports no held keys.
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(distance))), pointParam(at));
    return true;
}

} // namespace arx::win
