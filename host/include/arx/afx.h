// The smallest part of the platform's window framework that the module needs:
// CWnd, a C++ object bound to a window, and AfxMessageBox.
//
// A CWnd made with CreateEx receives its window's messages in WindowProc
// (the framework's message maps are built on that); one bound with Attach or
// answered by FromHandle only wraps the handle. Dialog classes build on this.
#pragma once

#include "arx/wingdi.h"
#include "arx/winuser.h"

namespace arx::win {
struct CWndAccess;
} // namespace arx::win

struct AFX_MSGMAP;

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
    // ----- subclassing and message maps
    // Binds the object to an existing window and takes its messages: they
    // reach WindowProc, and DefWindowProc hands them to the window's class.
    BOOL SubclassWindow(HWND hwnd);
    HWND UnsubclassWindow();
    // The window's message map (see BEGIN_MESSAGE_MAP); the plain window has
    // an empty one.
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // ----- creation of a framework window, painting, the owner
    // Creates a window whose messages reach WindowProc, at `rect` in the
    // parent's client coordinates, with the control id `id` for a child. A
    // null class name takes the framework's default class "AfxWnd", which
    // reports double clicks (CS_DBLCLKS).
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr);
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    // The window's owner; for a window without one (every child), its parent.
    CWnd* GetOwner() const;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    // Every message of a window made with CreateEx; the default hands it to
    // DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The class's own procedure (for a window of a registered class), else
    // the system's default.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the window's last message (WM_NCDESTROY), when the object
    // is no longer bound; a self-owning window deletes itself here.
    virtual void PostNcDestroy() {}
    // Called when the object is bound to its window: by CreateEx before the
    // window's first message, by SubclassWindow after binding.
    virtual void PreSubclassWindow() {}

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

// ----- message maps and dialogs ----------------------------------------------
// A message map lists the messages a class handles itself; a dialog looks a
// message up in its class's map, then its base classes' maps, before its own
// handling. Entries: ON_MESSAGE (LRESULT handler(WPARAM, LPARAM)),
// ON_WM_DESTROY (void OnDestroy()), ON_COMMAND and ON_BN_CLICKED (void
// handler()).
using AFX_MSGHANDLER = LRESULT (*)(CWnd* object, WPARAM wParam, LPARAM lParam);
struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // 0 ends the map
    UINT nCode;    // WM_COMMAND: the notification code
    UINT nID;      // WM_COMMAND: the control id
    AFX_MSGHANDLER pfn;
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass = theClass;                                                                                    \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, nullptr                                                                                               \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries};                                         \
    return &map;                                                                                                       \
    }

#define ON_MESSAGE(message, memberFn)                                                                                  \
    {static_cast<UINT>(message), 0, 0,                                                                                 \
     [](CWnd* o, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(o)->memberFn(w, l); }},
#define ON_WM_DESTROY()                                                                                                \
    {WM_DESTROY, 0, 0, [](CWnd* o, WPARAM, LPARAM) -> LRESULT {                                                        \
         static_cast<ThisClass*>(o)->OnDestroy();                                                                      \
         return 0;                                                                                                     \
     }},
#define ON_COMMAND(id, memberFn)                                                                                       \
    {WM_COMMAND, 0, static_cast<UINT>(id), [](CWnd* o, WPARAM, LPARAM) -> LRESULT {                                    \
         static_cast<ThisClass*>(o)->memberFn();                                                                       \
         return 0;                                                                                                     \
     }},
#define ON_BN_CLICKED(id, memberFn) ON_COMMAND(id, memberFn)

class CDataExchange;

// A dialog made from a template in dialog units: modal (DoModal, ended by
// EndDialog; the owner is disabled while it is up) or modeless (Create, ended
// by DestroyWindow). The template is taken from the resource instance given
// at construction, else from the host's own resources. Enter presses the
// default button (IDOK when there is none), Escape and the caption's close
// box IDCANCEL.
class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_templateId(templateId), m_pParentWnd(parent) {}

    // Creates the dialog, runs it until EndDialog and destroys its window:
    // answers EndDialog's result, IDCANCEL when the run was abandoned, -1
    // when the dialog could not be created.
    virtual INT_PTR DoModal();
    // Creates a modeless dialog; shown at once when its template says
    // WS_VISIBLE.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Ends a modal run with this result; a modeless dialog is only hidden.
    void EndDialog(int result);
    // Runs the data exchange: TRUE saves from the controls, FALSE fills them.
    // FALSE when the exchange failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Centres the window over the alternate window, else its parent or owner,
    // else the screen's work area.
    void CenterWindow(CWnd* alternate = nullptr);
    CWnd* GetDlgItem(int id) const { return CWnd::FromHandle(::GetDlgItem(m_hWnd, id)); }

    // WM_INITDIALOG: fills the controls (UpdateData(FALSE)); TRUE gives the
    // focus to the first control.
    virtual BOOL OnInitDialog();

protected:
    // IDOK: saves the controls and ends with IDOK; IDCANCEL: ends with
    // IDCANCEL.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
    // WM_COMMAND and WM_NOTIFY after the message map: TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_templateId = 0;
    CWnd* m_pParentWnd = nullptr;
    HINSTANCE m_resourceInstance = nullptr;

    // The modal run while DoModal is up, else null.
    void* m_modal = nullptr;

private:
    bool createFromTemplate(HWND owner);
};

// The data exchange between a dialog's controls and its members.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    // Marks the exchange failed; UpdateData then answers FALSE.
    void Fail() { m_failed = true; }
    bool failed() const { return m_failed; }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

private:
    bool m_failed = false;
};

// Binds `control` to the dialog's child window `id` by subclassing it, once;
// fails the exchange when the dialog has no such child.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// ----- drawing: GDI objects, device contexts, the scroll bar control ---------
// Thin owners of the platform's drawing handles (see wingdi.h). A GDI object
// deletes its handle when it is destroyed; a context made here is deleted or
// released with its object. SelectObject answers the handle it replaced, to
// be selected back before the object goes.
class CDC;

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Frees the handle; FALSE when there is none or it is still selected.
    BOOL DeleteObject();
    // The object's description (GetObjectW); 0 for no object.
    int GetObject(int size, void* out) const { return m_hObject ? ::GetObjectW(m_hObject, size, out) : 0; }

protected:
    BOOL attach(HGDIOBJ object);
};

class CPen : public CGdiObject {
public:
    BOOL CreatePen(int style, int width, COLORREF colour) { return attach(::CreatePen(style, width, colour)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    BOOL CreateSolidBrush(COLORREF colour) { return attach(::CreateSolidBrush(colour)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTW* font) { return attach(::CreateFontIndirectW(font)); }
    // A font of `pointSize` tenths of a point in `face`, measured on the
    // context's device (the screen's 96 pixels per inch when null): its em
    // height is round(pointSize × dpi / 720) pixels.
    BOOL CreatePointFont(int pointSize, LPCWSTR face, CDC* dc = nullptr);
    // Copies the font's description; 0 for no font.
    int GetLogFont(LOGFONTW* out) const { return GetObject(sizeof(LOGFONTW), out); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CDC {
public:
    CDC() = default;
    // Deletes a context made by CreateCompatibleDC.
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // A memory context compatible with `dc` (the screen when null).
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    HGDIOBJ SelectObject(CGdiObject* object) { return ::SelectObject(m_hDC, object ? object->m_hObject : nullptr); }
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }

    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }

    void FillRect(const RECT* rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }
    // Fills with a solid colour through a brush of its own.
    void FillSolidRect(const RECT* rect, COLORREF colour);
    void FrameRect(const RECT* rect, CBrush* brush) { ::FrameRect(m_hDC, rect, brush ? HBRUSH(*brush) : nullptr); }
    POINT MoveTo(int x, int y)
    {
        POINT previous{};
        ::MoveToEx(m_hDC, x, y, &previous);
        return previous;
    }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    int DrawText(LPCWSTR text, int count, RECT* rect, UINT format)
    {
        return ::DrawTextW(m_hDC, text, count, rect, format);
    }
    SIZE GetTextExtent(LPCWSTR text, int count) const
    {
        SIZE size{};
        ::GetTextExtentPoint32W(m_hDC, text, count, &size);
        return size;
    }
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSrc, ySrc, rop);
    }

private:
    bool m_created = false;
};

// The context of one paint: BeginPaint at construction, EndPaint at
// destruction.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

// A context for a window's client area outside painting (GetDC/ReleaseDC).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// The scroll bar control (class "ScrollBar"); the calls address it with
// SB_CTL.
class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(L"ScrollBar", nullptr, style, rect, parent, id);
    }
    // Sets what the info's mask names (the bar keeps the position within
    // the range its page leaves); FALSE without a window.
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE)
    {
        if (m_hWnd == nullptr)
            return FALSE;
        ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
        return TRUE;
    }
    // Fills what `mask` names; FALSE without a window.
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }
    void ShowScrollBar(BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
};

// ----- frame windows and control bars ----------------------------------------
// A control bar is a window a frame docks at one of its sides or floats; the
// frame keeps the bars made as its children (in the order they were made)
// until RemoveControlBar takes one out.
class CControlBar : public CWnd {};

// The host's main frame is a CFrameWnd (see acedGetAcadFrame).
class CFrameWnd : public CWnd {
public:
    // Shows or hides one of the frame's bars; `delay` is accepted and the
    // change is made at once. A bar the frame does not hold is left alone.
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    // Takes the bar out of the frame's bars; its window stays as it is.
    void RemoveControlBar(CControlBar* bar);
};

#ifndef ON_WM_CREATE
#define ON_WM_CREATE()                                                                                                 \
    {WM_CREATE, 0, 0, [](CWnd* o, WPARAM, LPARAM l) -> LRESULT {                                                       \
         return static_cast<ThisClass*>(o)->OnCreate(reinterpret_cast<CREATESTRUCTW*>(l));                             \
     }},
#endif
#ifndef ON_WM_SIZE
#define ON_WM_SIZE()                                                                                                   \
    {WM_SIZE, 0, 0, [](CWnd* o, WPARAM w, LPARAM l) -> LRESULT {                                                       \
         static_cast<ThisClass*>(o)->OnSize(static_cast<UINT>(w), LOWORD(static_cast<DWORD_PTR>(l)),                   \
                                            HIWORD(static_cast<DWORD_PTR>(l)));                                        \
         return 0;                                                                                                     \
     }},
#endif
#ifndef ON_WM_CLOSE
#define ON_WM_CLOSE()                                                                                                  \
    {WM_CLOSE, 0, 0, [](CWnd* o, WPARAM, LPARAM) -> LRESULT {                                                          \
         static_cast<ThisClass*>(o)->OnClose();                                                                        \
         return 0;                                                                                                     \
     }},
#endif
#ifndef ON_WM_ACTIVATE
#define ON_WM_ACTIVATE()                                                                                               \
    {WM_ACTIVATE, 0, 0, [](CWnd* o, WPARAM w, LPARAM l) -> LRESULT {                                                   \
         static_cast<ThisClass*>(o)->OnActivate(LOWORD(w), CWnd::FromHandle(reinterpret_cast<HWND>(l)), HIWORD(w));    \
         return 0;                                                                                                     \
     }},
#endif
