// The keyboard state: which virtual keys the front end reports as held.
#include "arx/keyboard.h"

#include <bitset>

#include "win/keyboard.h"

namespace {

std::bitset<256> held;

} // namespace

short GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey >= 256)
        return 0;
    return held.test(static_cast<size_t>(virtualKey)) ? static_cast<short>(0x8000) : 0;
}

namespace arx::win {

void setKeyDown(int virtualKey, bool down)
{
    if (virtualKey >= 0 && virtualKey < 256)
        held.set(static_cast<size_t>(virtualKey), down);
}

void releaseAllKeys() { held.reset(); }

} // namespace arx::win

namespace {

POINT pointer{};

} // namespace

BOOL GetCursorPos(LPPOINT point)
{
    if (point == nullptr)
        return FALSE;
    *point = pointer;
    return TRUE;
}

void arx::win::setPointer(POINT point) { pointer = point; }
