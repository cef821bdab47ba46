// Windows and their properties.
//
// A window is a record in a table keyed by its handle; handles count up and
// are never reused.
#include "win/winsys.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "arx/afx.h"
#include "arx/wingdi.h"
#include "base/utf8.h"
#include "internal.h"

namespace arx::win {

// Keeps the window records that the handle calls look up, sends their messages, and holds the
// message queue in the same state, built on the first call here and shared by every caller. A call
// turns its handle into a live record through findWindow, then reads or changes the record
// directly or goes through callProc, which picks the C++ object, the window's own procedure or the
// class's. Creation enters the record before the first message goes out, and destruction marks it
// dead after the last one. Procedures may destroy windows while they run, so handles are looked up
// again after such calls.
State& state()
{
    static State s;
    return s;
}

// A window under destruction is still found until DestroyWindow sets dead, so its WM_DESTROY and
// WM_NCDESTROY handlers can go on using the handle. The pointer outlives dead too, because the
// record stays in the table until reset clears it.
Window* findWindow(HWND hwnd)
{
    auto& s = state();
    auto it = s.windows.find(hwnd);
    return it == s.windows.end() || it->second->dead ? nullptr : it->second.get();
}

// Returns a copy in creation order. Callers may therefore create or destroy windows while walking
// it, but must look each handle up again, since a window later in the list may have died
// meanwhile.
std::vector<HWND> windows()
{
    std::vector<HWND> out;
    for (HWND h : state().order)
        if (findWindow(h))
            out.push_back(h);
    return out;
}

HWND findWindowOfClass(const std::wstring& name)
{
    const std::wstring key = arx::foldCase(name);
    for (HWND h : windows())
        if (arx::foldCase(findWindow(h)->cls->name) == key)
            return h;
    return nullptr;
}

std::wstring className(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return w ? w->cls->name : std::wstring();
}

std::wstring windowText(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return w ? w->text : std::wstring();
}

CWnd* windowObject(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return w ? w->object : nullptr;
}

void setWindowObject(HWND hwnd, CWnd* object)
{
    if (Window* w = findWindow(hwnd))
        w->object = object;
}

// Takes a live record, not a handle, and does no null check. A routed object comes first, and then
// neither procedure is consulted here. ownProc decides between the other two rather than a null
// test, so a window whose own procedure was set to null falls to DefWindowProcW and not back to
// its class's procedure.
LRESULT callProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (w->object != nullptr && w->routeToObject)
        return CWndAccess::route(w->object, w->handle, message, wParam, lParam);
    WNDPROC proc = w->ownProc ? w->proc : w->cls->proc;
    if (proc == nullptr)
        return DefWindowProcW(w->handle, message, wParam, lParam);
    return proc(w->handle, message, wParam, lParam);
}

void reset()
{
    auto& s = state();
    // Only windows with neither parent nor owner are destroyed directly; DestroyWindow takes their
    // children and owned windows along. This must come before the tables are cleared, as the
    // farewell messages still need the records and classes. nextHandle is left alone, so handles
    // from before a reset do not come up again.
    for (HWND h : windows())
        if (findWindow(h) && GetParent(h) == nullptr)
            DestroyWindow(h);
    s.windows.clear();
    s.order.clear();
    s.queue.clear();
    s.classes.clear();
    s.controlClasses = false;
    forgetPaints();
}

} // namespace arx::win

using namespace arx::win;

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    if (className == nullptr)
        return nullptr;
    WindowClass* cls = findClass(instance, className);
    if (cls == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parentWindow = nullptr;
    if (parent != nullptr) {
        parentWindow = findWindow(parent);
        if (parentWindow == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    auto& s = state();
    auto w = std::make_unique<Window>();
    // The counter is raised before use and doubled, so handles are even and above 0x10000: a
    // counter that becomes 5 gives 0x1000A.
    w->handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000 + 2 * ++s.nextHandle));
    w->cls = cls;
    w->text = windowName ? windowName : L"";
    // WS_VISIBLE is held back so that the ShowWindow at the end sees a change from hidden to
    // visible and sends WM_SHOWWINDOW. With the bit already set, that call would do nothing. The
    // CREATESTRUCTW still carries the style as the caller gave it.
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w->exStyle = exStyle;
    // CW_USEDEFAULT in x makes y count for nothing, and in width it does the same to height.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    w->rect = {x, y, x + width, y + height};
    // The parent argument means two things: with WS_CHILD it is the parent, otherwise the owner.
    // The menu argument splits the same way, into a child's control id or a real menu, so at most
    // one of parent and owner is set.
    w->parent = (style & WS_CHILD) ? parent : nullptr;
    w->owner = (style & WS_CHILD) ? nullptr : parent;
    w->id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
    w->menu = (style & WS_CHILD) ? nullptr : menu;
    w->instance = instance;
    w->extra.assign(static_cast<std::size_t>(std::max(0, cls->wndExtra)), 0);
    // The waiting object is claimed by the first window created after it was set. Clearing it
    // here, before any message goes out, keeps windows created inside WM_NCCREATE or WM_CREATE
    // from claiming it too. m_hWnd is also set this early, so the object's handlers can use it
    // from the first message on.
    if (CWnd*& pending = pendingObject(); pending != nullptr) {
        w->object = pending;
        w->routeToObject = true;
        pending->m_hWnd = w->handle;
        pending = nullptr;
    }
    HWND hwnd = w->handle;
    // The raw pointer stays good after the move into the table, and even if a handler destroys the
    // window, because dead records are kept.
    Window* raw = w.get();
    s.windows.emplace(hwnd, std::move(w));
    s.order.push_back(hwnd);
    if (raw->parent)
        parentWindow->children.push_back(hwnd);
    if (raw->object != nullptr)
        CWndAccess::bound(raw->object);

    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = raw->text.c_str();
    cs.lpszClass = cls->name.c_str();
    cs.dwExStyle = exStyle;
    // A false answer refuses the window, and the handler may also have destroyed it itself. In
    // that second case the DestroyWindow here finds nothing and only sets the last error.
    if (!callProc(raw, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !findWindow(hwnd)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Here only -1 refuses the window; 0, which DefWindowProcW gives for WM_CREATE, lets it live.
    if (callProc(raw, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !findWindow(hwnd)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    notify(&arx::WindowObserver::windowCreated, hwnd);
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    // The destroying flag stops recursion: a WM_DESTROY handler that calls DestroyWindow on its
    // own window gets FALSE instead of a second round of messages.
    if (w == nullptr || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->destroying = true;
    focusLeaving(hwnd);
    // Owned pop-ups go first, as on the platform.
    for (HWND h : windows())
        if (Window* o = findWindow(h); o && o->owner == hwnd)
            DestroyWindow(h);
    if (w->style & WS_VISIBLE) {
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        notifyShown(hwnd, false);
    }
    // The parent hears WM_DESTROY while its children still exist, and WM_NCDESTROY once they are
    // gone.
    callProc(w, WM_DESTROY, 0, 0);
    // The loop walks a copy because each child, as it dies, removes itself from this window's
    // children.
    for (HWND child : std::vector<HWND>(w->children))
        DestroyWindow(child);
    callProc(w, WM_NCDESTROY, 0, 0);
    w->dead = true;
    if (w->parent)
        if (Window* p = findWindow(w->parent))
            p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
    // The queue is purged after the last message to the window, so anything its handlers posted to
    // it while it was dying goes as well.
    auto& q = state().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }), q.end());
    // The window is already dead here, so an observer that asks for its text or class by handle
    // gets an empty string.
    notify(&arx::WindowObserver::windowDestroyed, hwnd);
    // The record stays (marked dead) so that the handle is never reused.
    w->children.clear();
    w->text.clear();
    w->object = nullptr;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return findWindow(hwnd) != nullptr; }

BOOL IsWindowVisible(HWND hwnd)
{
    // Each ancestor must be visible too, so a shown child of a hidden parent counts as hidden.
    // Owners are not looked at.
    for (Window* w = findWindow(hwnd); w; w = findWindow(w->parent)) {
        if (!(w->style & WS_VISIBLE))
            return FALSE;
        if (w->parent == nullptr)
            return TRUE;
    }
    return FALSE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = findWindow(hwnd);
    switch (message) {
    // CreateWindowExW takes 0 as a refusal, so a procedure that passes WM_NCCREATE on needs TRUE
    // from here.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT:
        if (w) {
            w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
            notify(&arx::WindowObserver::windowChanged, hwnd);
        }
        return TRUE;
    case WM_GETTEXTLENGTH: return w ? static_cast<LRESULT>(w->text.size()) : 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The class's background brush, when it has one.
        RECT client{};
        GetClientRect(hwnd, &client);
        // 0 tells the sender that the background was not erased.
        return w && w->cls->background ? FillRect(reinterpret_cast<HDC>(wParam), &client, w->cls->background) : 0;
    }
    // Every window keeps the font it is given; the platform leaves this to
    // the controls and dialogs, the only windows that are given one.
    case WM_SETFONT:
        if (w)
            w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT: return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    case WM_MOUSEWHEEL: {
        // Unhandled wheel turns go up to the parent.
        const HWND parent = GetParent(hwnd);
        return parent ? SendMessageW(parent, message, wParam, lParam) : 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        // The system's colours for a control's text and background.
        const auto dc = reinterpret_cast<HDC>(wParam);
        const int background = message == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(background));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
    }
    case WM_GETTEXT: {
        if (w == nullptr || wParam == 0 || lParam == 0)
            return 0;
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        // wParam counts the terminator: "Hello" with room for 4 is stored as "Hel" and a zero, and
        // the answer is 3.
        const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::wmemcpy(out, w->text.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    default: return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure is accepted because GetWindowLongPtrW can return one for a window whose
    // class has none; a subclass can pass it on here unchecked.
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->ownProc ? w->proc : w->cls->proc);
    default:
        // The index picks an element, not a byte offset: a wndExtra of 8 makes elements 0 to 7,
        // and values stored at 0 and 4 do not overlap.
        if (index >= 0 && static_cast<std::size_t>(index) < w->extra.size())
            return w->extra[static_cast<std::size_t>(index)];
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Read before the change, since the caller gets the former value. For an unknown index this is
    // 0.
    const LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        // The style is stored as it is: flipping WS_VISIBLE this way sends no WM_SHOWWINDOW,
        // unlike ShowWindow.
        w->style = static_cast<DWORD>(value);
        notify(&arx::WindowObserver::windowChanged, hwnd);
        break;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        notify(&arx::WindowObserver::windowChanged, hwnd);
        break;
    case GWLP_ID: w->id = static_cast<int>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        w->ownProc = true;
        break;
    default:
        if (index >= 0 && static_cast<std::size_t>(index) < w->extra.size())
            w->extra[static_cast<std::size_t>(index)] = value;
        else
            SetLastError(ERROR_INVALID_PARAMETER);
        break;
    }
    return old;
}

// The platform keeps the 32-bit calls for data that fits; a pointer stored
// through them is cut to 32 bits there too, so modules storing pointers
// should use the LongPtr calls. Here the value is widened back unchanged.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    // The value is widened with its sign, so -1 stays -1.
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

HWND GetParent(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr)
        return nullptr;
    // A window without a parent answers with its owner, so wheel turns that DefWindowProcW passes
    // up also reach the owner.
    return w->parent ? w->parent : w->owner;
}

HWND GetDlgItem(HWND parent, int id)
{
    Window* p = findWindow(parent);
    if (p == nullptr)
        return nullptr;
    // Only direct children are searched, in creation order, so the oldest wins when ids repeat.
    for (HWND child : p->children)
        if (Window* c = findWindow(child); c && c->id == id)
            return child;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return w ? w->id : 0;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    // Owned windows are included, children are not. A null argument matches anything; the class is
    // compared without regard to case, the title exactly.
    for (HWND h : windows()) {
        Window* w = findWindow(h);
        if (w->parent != nullptr)
            continue;
        if (className && arx::foldCase(w->cls->name) != arx::foldCase(className))
            continue;
        if (windowName && w->text != windowName)
            continue;
        return h;
    }
    return nullptr;
}

BOOL ShowWindow(HWND hwnd, int command)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr)
        return FALSE;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    // Every command but SW_HIDE just shows the window; none changes its rectangle.
    const bool visible = command != SW_HIDE;
    if (visible != wasVisible) {
        if (visible)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        callProc(w, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
        notifyShown(hwnd, visible);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr)
        return FALSE;
    // No WM_PAINT is sent from here; observers are only told that the window changed.
    notify(&arx::WindowObserver::windowChanged, hwnd);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    (void)insertAfter;
    Window* w = findWindow(hwnd);
    if (w == nullptr)
        return FALSE;
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        // Right and bottom shift by the same distance as left and top, which keeps the size: {10,
        // 10, 110, 60} moved to (20, 30) becomes {20, 30, 120, 80}. The move has to come before
        // the resize, which measures from the new corner.
        r.right += x - r.left;
        r.bottom += y - r.top;
        r.left = x;
        r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    const bool moved =
        r.left != w->rect.left || r.top != w->rect.top || r.right != w->rect.right || r.bottom != w->rect.bottom;
    // Stored before the messages go out, so handlers that ask for the rectangle get the new one.
    w->rect = r;
    if (moved) {
        callProc(w, WM_WINDOWPOSCHANGED, 0, 0);
        if (findWindow(hwnd) == nullptr)
            return TRUE;
        // WM_SIZE depends on the flag, not on a changed size: a call without SWP_NOSIZE that only
        // moves the window sends it too.
        if (!(flags & SWP_NOSIZE))
            callProc(w, WM_SIZE, 0,
                     static_cast<LPARAM>(
                         MAKELONG(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top))));
        notify(&arx::WindowObserver::windowMoved, hwnd);
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    (void)repaint;
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr || rect == nullptr)
        return FALSE;
    RECT r = w->rect;
    // A child's rectangle is kept in its parent's client coordinates.
    for (Window* p = findWindow(w->parent); p; p = findWindow(p->parent)) {
        r.left += p->rect.left;
        r.right += p->rect.left;
        r.top += p->rect.top;
        r.bottom += p->rect.top;
    }
    *rect = r;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr || rect == nullptr)
        return FALSE;
    *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr)
        return FALSE;
    // Goes through the procedure, so an object or subclass can act on the new text; the record
    // changes only if WM_SETTEXT reaches DefWindowProcW.
    return static_cast<BOOL>(callProc(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")));
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr || buffer == nullptr || size <= 0)
        return 0;
    // Asks the procedure, where windowText reads the record directly, so the two can differ for a
    // window that answers WM_GETTEXT itself.
    return static_cast<int>(callProc(w, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return w ? static_cast<int>(callProc(w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}
