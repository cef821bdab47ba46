// The smallest part of the platform's window framework that the module needs:
// CWnd, a C++ object bound to a window, and AfxMessageBox.
//
// A CWnd made with CreateEx receives its window's messages in WindowProc
// (the framework's message maps are built on that); one bound with Attach or
// answered by FromHandle only wraps the handle. Dialog classes build on this.
#pragma once

#include "arx/winuser.h"

namespace arx::win {
struct CWndAccess;
} // namespace arx::win

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object bound to the window; for a window without one, a wrapper
    // that the framework owns and frees after the window is destroyed. Null
    // for a dead handle.
    static CWnd* FromHandle(HWND hwnd);
    // Only the bound object, never a wrapper.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Binds the object to an existing window without taking its messages.
    BOOL Attach(HWND hwnd);
    HWND Detach();

    // Creates a window whose messages reach WindowProc, from WM_NCCREATE on.
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }

    // Focus and enabling (see SetFocus and EnableWindow). SetFocus and
    // GetFocus answer the window's object or wrapper, null for none.
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

protected:
    // Every message of a window made with CreateEx; the default hands it to
    // DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The class's own procedure (for a window of a registered class), else
    // the system's default.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the window's last message (WM_NCDESTROY), when the object
    // is no longer bound; a self-owning window deletes itself here.
    virtual void PostNcDestroy() {}

private:
    // The window system hands a bound window's messages to the object through
    // arx::win::CWndAccess, its own.
    friend struct arx::win::CWndAccess;
    bool m_routed = false;
};

// A message box owned by the host's main window, captioned with the host's
// name. Answers IDOK, IDYES, ... (0 when no answer could come). The help
// context is accepted and not used.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
