// The paint cycle: update rectangles, WM_PAINT when the queue is idle,
// BeginPaint with its erase, EndPaint, and the window contexts of GetDC.
//
// A window's update area is kept as one rectangle, the bounding box of what
// was invalidated. Showing or creating a window does not invalidate it: the
// controls are shown by the front ends from their state, and custom-drawn
// windows invalidate themselves when their content changes.
#include <algorithm>
#include <unordered_map>

#include "internal.h"
#include "win/gdi.h"

namespace arx::win {

namespace {

struct Update {
    RECT rect{};
    bool erase = false;
};

std::unordered_map<HWND, Update>& updates()
{
    static std::unordered_map<HWND, Update> map;
    return map;
}

// Paint contexts, with the window each belongs to.
std::unordered_map<HDC, HWND>& paintContexts()
{
    static std::unordered_map<HDC, HWND> map;
    return map;
}

bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

bool dispatchPaint()
{
    auto& u = updates();
    for (HWND hwnd : state().order) {
        auto it = u.find(hwnd);
        if (it == u.end())
            continue;
        Window* w = findWindow(hwnd);
        if (w == nullptr) {
            u.erase(it);
            continue;
        }
        if (!IsWindowVisible(hwnd))
            continue;
        callProc(w, WM_PAINT, 0, 0);
        // A procedure that did not validate would be asked again at once,
        // for ever; it is validated here instead.
        updates().erase(hwnd);
        return true;
    }
    return false;
}

void forgetPaints()
{
    updates().clear();
    paintContexts().clear();
    forgetDrawing();
}

} // namespace arx::win

using namespace arx::win;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (findWindow(hwnd) == nullptr)
        return FALSE;
    RECT client{};
    GetClientRect(hwnd, &client);
    RECT area = client;
    if (rect != nullptr && !IntersectRect(&area, rect, &client))
        return TRUE;
    if (isEmpty(area))
        return TRUE;
    auto [it, added] = updates().try_emplace(hwnd);
    Update& u = it->second;
    if (added || isEmpty(u.rect))
        u.rect = area;
    else
        u.rect = {std::min(u.rect.left, area.left), std::min(u.rect.top, area.top), std::max(u.rect.right, area.right),
                  std::max(u.rect.bottom, area.bottom)};
    u.erase = u.erase || erase;
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    if (findWindow(hwnd) == nullptr)
        return FALSE;
    auto it = updates().find(hwnd);
    if (it == updates().end())
        return TRUE;
    const RECT& u = it->second.rect;
    // One rectangle cannot lose a part of itself: only a rectangle covering
    // all of it validates.
    if (rect == nullptr
        || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom))
        updates().erase(it);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    (void)erase;
    auto it = updates().find(hwnd);
    const bool has = it != updates().end() && findWindow(hwnd) != nullptr;
    if (rect != nullptr)
        *rect = has ? it->second.rect : RECT{};
    return has ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    if (findWindow(hwnd) == nullptr || paint == nullptr)
        return nullptr;
    Update u;
    if (auto it = updates().find(hwnd); it != updates().end()) {
        u = it->second;
        updates().erase(it);
    }
    *paint = PAINTSTRUCT{};
    startPicture(hwnd, u.rect);
    const HDC dc = openPaintContext(hwnd, u.rect);
    paintContexts()[dc] = hwnd;
    paint->hdc = dc;
    paint->rcPaint = u.rect;
    if (u.erase)
        paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint == nullptr)
        return FALSE;
    auto it = paintContexts().find(paint->hdc);
    if (it == paintContexts().end() || it->second != hwnd)
        return FALSE;
    paintContexts().erase(it);
    closeContext(paint->hdc);
    // The window's picture is new: the front ends show it.
    notify(&arx::WindowObserver::windowChanged, hwnd);
    return TRUE;
}

HDC GetDC(HWND hwnd) { return findWindow(hwnd) ? openContext(hwnd) : nullptr; }

int ReleaseDC(HWND hwnd, HDC dc)
{
    (void)hwnd;
    if (GetBkMode(dc) == 0)
        return 0; // no such context
    closeContext(dc);
    return 1;
}
