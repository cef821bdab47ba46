// The window observers: the front end first, then those added, told of each
// change after it is made.
#include "win/winsys.h"

#include <algorithm>
#include <vector>

#include "internal.h"

namespace arx::win {

void addObserver(WindowObserver* observer) { state().observers.push_back(observer); }

void removeObserver(WindowObserver* observer)
{
    auto& list = state().observers;
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void notify(void (WindowObserver::*what)(HWND), HWND hwnd)
{
    (frontEnd().*what)(hwnd);
    for (WindowObserver* o : std::vector<WindowObserver*>(state().observers))
        (o->*what)(hwnd);
}

void notifyShown(HWND hwnd, bool visible)
{
    frontEnd().windowShown(hwnd, visible);
    for (WindowObserver* o : std::vector<WindowObserver*>(state().observers))
        o->windowShown(hwnd, visible);
}

} // namespace arx::win
