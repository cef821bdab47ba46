// The window system's records, shared by its source files only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/textfold.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/winsys.h"

namespace arx::win {

struct WindowClass {
    std::wstring name;
    HINSTANCE instance = nullptr;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE home = nullptr;  // the module the procedure lives in, if any
    std::uintptr_t offset = 0; // the procedure's place inside that module
    int clsExtra = 0;
    int wndExtra = 0;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::wstring menuName;
    ATOM atom = 0;
};

// A control's own record, kept with its window from WM_NCCREATE to
// WM_NCDESTROY; each control class derives its state from it.
struct ControlState {
    virtual ~ControlState() = default;
    ControlColours colours;
};

struct Window {
    HWND handle = nullptr;
    WindowClass* cls = nullptr;
    std::wstring text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};           // screen coordinates, or the parent's client ones
    HWND parent = nullptr; // for children
    HWND owner = nullptr;  // for pop-ups and top-level windows
    std::vector<HWND> children;
    int id = 0;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra;
    WNDPROC proc = nullptr; // set through GWLP_WNDPROC (subclassing)
    bool ownProc = false;
    CWnd* object = nullptr;
    bool routeToObject = false; // messages go to the object's WindowProc
    std::unique_ptr<ControlState> control;
    HFONT font = nullptr; // given by WM_SETFONT, answered to WM_GETFONT
    bool destroying = false;
    bool dead = false;
};

struct State {
    std::map<std::pair<HINSTANCE, std::wstring>, std::unique_ptr<WindowClass>> classes;
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> order;
    std::deque<MSG> queue;
    std::vector<WindowObserver*> observers;
    std::uintptr_t nextHandle = 0;
    ATOM nextAtom = 0xC000;
    bool controlClasses = false; // the system's control classes are registered
};

State& state();
// Records where the class's procedure lives: in a mapped module (with its
// offset there, kept across loads of the same file) or in the host.
void placeProc(WindowClass& cls);
Window* findWindow(HWND hwnd);
WindowClass* findClass(HINSTANCE instance, const std::wstring& name);
// The window's procedure (its object's, its own or its class's), or the
// default procedure when the module that held it is not loaded.
LRESULT callProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
void notify(void (WindowObserver::*what)(HWND), HWND hwnd);
void notifyShown(HWND hwnd, bool visible);
// The object CWnd::CreateEx is creating a window for; the next window made
// is bound to it before its first message.
CWnd*& pendingObject();

// Hands a message of a window bound to its CWnd to the object's WindowProc;
// after WM_NCDESTROY unbinds the two and calls PostNcDestroy.
struct CWndAccess {
    static LRESULT route(CWnd* object, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The object has just been bound to its window.
    static void bound(CWnd* object);
};

// ----- painting ------------------------------------------------------------
// Sends WM_PAINT to the first visible window (in creation order) with an
// update rectangle; false when none has one.
bool dispatchPaint();
// At reset: no window waits for a paint, no picture is kept.
void forgetPaints();
void forgetDrawing();
// A paint begins: the window's picture loses what the update rectangle will
// cover; a context clipped to it draws the rest.
void startPicture(HWND hwnd, const RECT& update);
HDC openPaintContext(HWND hwnd, const RECT& clip);
// Adds an operation to what the context draws (under its clip); false for a
// handle that is no context.
bool recordDrawing(HDC dc, DrawOp op);

// ----- controls ------------------------------------------------------------
// The system's control classes, registered for the host on first use of the
// class table and again after reset.
void registerControlClasses();
LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT listViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT scrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The control's state when its class made one of that kind, else null.
template <class T>
T* controlState(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}
// Sends the colour message to the control's parent with a fresh context and
// answers what the parent chose (the default procedure's choice when the
// control has no parent or the parent answered no brush).
ControlColours askColours(HWND control, UINT message);
// WM_COMMAND to the control's parent with its id and the code.
void notifyParent(HWND control, WORD code);
// The window is about to be destroyed: when the focus is in it (it or one of
// its descendants), the focus moves to its parent, or to none for a window
// without one. Descendants destroyed with it leave the focus alone.
void focusLeaving(HWND hwnd);

} // namespace arx::win
