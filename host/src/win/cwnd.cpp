// CWnd: binding C++ objects to windows, and the framework's message box.
#include "arx/afx.h"

#include <map>
#include <memory>

#include "internal.h"

namespace arx::win {

// Binds CWnd objects to windows in two ways. CreateEx sets m_routed, and the window's messages
// then pass through route to WindowProc until WM_NCDESTROY ends the binding; Attach only records
// the object on an existing window. The flag also decides the ending, since the destructor
// destroys a routed window but merely unbinds an attached one. pendingObject holds the object
// while CreateWindowExW runs, before its handle has been returned. FromHandle gives the bound
// object, or else a wrapper that is never recorded on the window.
CWnd*& pendingObject()
{
    static CWnd* pending = nullptr;
    return pending;
}

namespace {

HWND mainHwnd = nullptr;

std::wstring& appName()
{
    static std::wstring name = L"arxhost";
    return name;
}

// Wrappers that FromHandle made for windows without an object.
std::map<HWND, std::unique_ptr<CWnd>>& wrappers()
{
    static std::map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}

// Erasing a wrapper deletes its CWnd, so a pointer from FromHandle may die at a later FromHandle
// call once its window is gone.
void dropDeadWrappers()
{
    auto& map = wrappers();
    for (auto it = map.begin(); it != map.end();)
        it = IsWindow(it->first) ? std::next(it) : map.erase(it);
}

} // namespace

// A destroyed main window gives null here, so AfxMessageBox then shows its box without an owner.
HWND mainWindow() { return IsWindow(mainHwnd) ? mainHwnd : nullptr; }
void setMainWindow(HWND hwnd) { mainHwnd = hwnd; }
const std::wstring& applicationName() { return appName(); }
void setApplicationName(const std::wstring& name) { appName() = name; }

} // namespace arx::win

using namespace arx::win;

LRESULT arx::win::CWndAccess::route(CWnd* object, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = object->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The binding is undone before PostNcDestroy, which an override may use to delete the
        // object; nothing touches the object afterwards.
        setWindowObject(hwnd, nullptr);
        if (Window* w = findWindow(hwnd))
            w->routeToObject = false;
        object->m_hWnd = nullptr;
        object->m_routed = false;
        object->PostNcDestroy();
    }
    return result;
}

void arx::win::CWndAccess::bound(CWnd* object) { object->PreSubclassWindow(); }

CWnd::~CWnd()
{
    // Wrappers made by FromHandle fail this test, so deleting one leaves its window alone.
    if (m_hWnd != nullptr && windowObject(m_hWnd) == this) {
        if (m_routed) {
            // The window must not outlive the object its messages go to.
            HWND hwnd = m_hWnd;
            // Routing stops before the window is destroyed, or its last messages would reach an
            // object already being destructed.
            if (Window* w = findWindow(hwnd))
                w->routeToObject = false;
            setWindowObject(hwnd, nullptr);
            ::DestroyWindow(hwnd);
        } else {
            setWindowObject(m_hWnd, nullptr);
        }
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) { return windowObject(hwnd); }

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return nullptr;
    if (CWnd* bound = windowObject(hwnd))
        return bound;
    dropDeadWrappers();
    auto& slot = wrappers()[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

// Refuses a dead window, a window that already has an object, and an object that already holds a
// handle.
BOOL CWnd::Attach(HWND hwnd)
{
    if (!IsWindow(hwnd) || windowObject(hwnd) != nullptr || m_hWnd != nullptr)
        return FALSE;
    m_hWnd = hwnd;
    setWindowObject(hwnd, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr && windowObject(hwnd) == this && !m_routed)
        setWindowObject(hwnd, nullptr);
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, LPVOID param)
{
    if (m_hWnd != nullptr)
        return FALSE;
    pendingObject() = this;
    m_routed = true;
    HWND hwnd =
        ::CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, menu, nullptr, param);
    // If nothing took the object during creation, it is withdrawn here so that a later window
    // cannot pick it up.
    if (pendingObject() == this)
        pendingObject() = nullptr;
    if (hwnd == nullptr) {
        m_routed = false;
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    // The handle is copied first because Detach clears m_hWnd.
    HWND hwnd = m_hWnd;
    if (!m_routed)
        Detach();
    return ::DestroyWindow(hwnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return DefWindowProc(message, wParam, lParam); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = findWindow(m_hWnd);
    // The window class's own procedure comes first, so a control keeps its built-in behaviour when
    // WindowProc passes a message on.
    if (w != nullptr && w->cls->proc != nullptr)
        return w->cls->proc(m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT helpId)
{
    (void)helpId;
    return MessageBoxW(mainWindow(), text, applicationName().c_str(), type);
}
