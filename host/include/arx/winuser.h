// The window system as the module calls it: window classes, windows, messages
// and the message queue, message boxes, the controls, focus and enabling, and
// the module file name.
//
// Everything runs on the one user-interface thread. Handles stay unique for
// the life of the process: a destroyed window's handle never names another.
// Messages posted to a window wait in the queue until the host's message loop
// (or a modal loop: a message box, a dialog) dispatches them; sent messages
// reach the window procedure at once. What is left out: hooks, timers,
// mouse moves and captures, key input beyond the dialogs' keys, non-client
// painting.
#pragma once

#include <cstddef>

#include "arx/wintypes.h"
#include "arx/wstr.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// The description of a window class. cbSize must be sizeof(WNDCLASSEXW)
// (48 on the platform, whose pointers are 32 bits; either is accepted).
struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

// What WM_NCCREATE and WM_CREATE carry in their LPARAM.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_COMMAND 0x0111
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE kinds (wParam) and WM_ACTIVATE states (low word of wParam).
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define WA_INACTIVE 0
#define WA_ACTIVE 1

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_NOACTIVATE 0x08000000L

#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_GLOBALCLASS 0x4000

// Window longs.
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)
#define GWL_USERDATA (-21)
#define GWLP_USERDATA (-21)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWNA 8
#define SW_RESTORE 9

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Message box styles and answers.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_APPLMODAL 0x00000000L
#define MB_TASKMODAL 0x00002000L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Window classes. A class belongs to the instance that registered it: a
// lookup by name finds the class registered by the given instance, else one
// registered by the host itself. RegisterClassExW answers 0 when the instance
// already has a class of that name (last error ERROR_CLASS_ALREADY_EXISTS).
#define ERROR_CLASS_ALREADY_EXISTS 1410u
#define ERROR_CLASS_DOES_NOT_EXIST 1411u
#define ERROR_INVALID_WINDOW_HANDLE 1400u
#define ERROR_CANNOT_FIND_WND_CLASS 1407u
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// Fills `wc` (everything but cbSize) and answers TRUE when the class exists.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc);

// The message number for a name: the same number for the same name (letter
// case ignored) for the life of the process, from 0xC000 up; 0 for an empty
// name.
UINT RegisterWindowMessageW(LPCWSTR name);

// Creates a window: WM_NCCREATE, then WM_CREATE, both with a CREATESTRUCTW
// whose lpCreateParams is `param`. Null when the class does not exist or a
// procedure refused the creation (FALSE from WM_NCCREATE, -1 from WM_CREATE).
// Coordinates of a top-level window are screen coordinates; a child's are its
// parent's client coordinates.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY to the window and then to its children, then
// WM_NCDESTROY; the handle is dead afterwards and its posted messages are
// dropped.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
// The first top-level window of the class (and title, when not null).
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// The window's rectangle in screen coordinates.
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
// The client rectangle: (0, 0) to the window's size.
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND hwnd);

// Calls the window's procedure at once and answers its result; 0 for a dead
// window.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window; FALSE for a dead window. A null window
// queues a message for the thread, which no procedure receives.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Takes the first queued message (with PM_REMOVE) into `msg`; FALSE when the
// queue holds none for the window (null: any window).
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
LRESULT DispatchMessageW(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);

// A modal message box, answered by the person through the front end: IDOK,
// IDYES, ... or 0 when no answer could come. A null caption reads "Error".
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// The full path of a loaded module's file (null: the host program). Copies at
// most `size` units, always terminated; answers the length copied, or `size`
// with ERROR_INSUFFICIENT_BUFFER when the path was cut. 0 for an unknown
// instance.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// ----- control notifications -----------------------------------------------
// The head of every WM_NOTIFY record: the control, its id and the code
// (wParam of WM_NOTIFY is the id too, lParam the record).
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;
// ----- controls: static text, edit box, button, group box ------------------
// The system's control classes "Static", "Edit" and "Button" exist from the
// start, registered by the host, so a dialog template can name them. A
// control tells its parent what happens with WM_COMMAND: the control's id in
// the low word and the notification code in the high word of wParam, the
// control's handle in lParam. Before it draws, an edit box or a static text
// (a group box too) sends WM_CTLCOLOREDIT or WM_CTLCOLORSTATIC to its parent
// with its device context in wParam and its handle in lParam; the parent
// sets the context's colours and answers the brush for the background (0:
// the system's defaults). A disabled edit box asks with WM_CTLCOLORSTATIC.
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_GETDLGCODE 0x0087
#define WM_CHAR 0x0102
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORSTATIC 0x0138

#define WS_TABSTOP 0x00010000L
#define WS_GROUP 0x00020000L

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L

// An edit box without ES_AUTOHSCROLL refuses typing that would not fit its
// width; with it, the text scrolls to keep the caret in view.
#define ES_LEFT 0x0000L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L

// Selection: wParam start, lParam end (start 0 and end -1 select all; start
// -1 removes the selection). EM_GETSEL answers start in the low word and end
// in the high word, and stores them through wParam and lParam when not null.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_REPLACESEL 0x00C2
// The most characters the person may type (0: no limit but the largest);
// text set with WM_SETTEXT is not cut. The default is 30000.
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_GROUPBOX 0x00000007L
#define BS_TYPEMASK 0x0000000FL

// BM_CLICK presses the button as a click would: it takes the focus and its
// parent receives BN_CLICKED; a disabled button and a group box do nothing.
// BM_SETSTYLE (wParam the new button type) makes a push button the default
// one (BS_DEFPUSHBUTTON) or a plain one again.
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BN_CLICKED 0

// What a control answers to WM_GETDLGCODE; a dialog finds its default push
// button by DLGC_DEFPUSHBUTTON.
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

inline WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }

// The keyboard focus: SetFocus sends WM_KILLFOCUS (wParam the window that
// gets the focus) to the window that had it, then WM_SETFOCUS (wParam the
// window that had it) to the new one, and answers the window that had it.
// Null takes the focus away. A dead window takes nothing: the call answers
// null and the focus stays.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// Enabling: EnableWindow sends WM_ENABLE when the state changes and answers
// nonzero when the window was disabled before. A window disabled while it has
// the focus loses it.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// The text of a dialog's control, through WM_GETTEXT and WM_SETTEXT; 0 and
// an empty buffer when there is no such control.
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// ----- dialogs and their resources -----------------------------------------
// Resources: a module's resources are data linked into it, exported as one
// table named arxResources (ARX_RESOURCE_TABLE below; the build compiles the
// module's resource script into it). FindResourceW looks in the given
// instance's table only, so a module finds its own template even when the host
// holds one with the same id. Types and names are numbers (MAKEINTRESOURCEW).
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;
struct ARX_RESOURCE {
    WORD type; // RT_DIALOG, RT_ICON, ...
    WORD id;
    const void* data;
    DWORD size;
};
struct ARX_RESOURCE_TABLE {
    DWORD count;
    const ARX_RESOURCE* entries;
};
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Global memory: GMEM_FIXED blocks, the handle being the block's address.
#define GMEM_FIXED 0x0000
#define GMEM_ZEROINIT 0x0040
#define GPTR 0x0040
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
HGLOBAL GlobalFree(HGLOBAL memory);

// Dialog styles and messages.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CENTER 0x0800L
#define DS_SHELLFONT 0x48L
#define WM_INITDIALOG 0x0110
#define WM_KEYDOWN 0x0100
// Non-client mouse messages (wParam the hit-test code) and the hit-test code
// of a window's border.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define HTBORDER 18
// Converts a rectangle in dialog units to pixels with the dialog font's base
// units.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The dialog base units: the low word the width, the high word the height.
LONG GetDialogBaseUnits();
// ----- painting, mouse input, the scroll bar control -----------------------
// Painting: InvalidateRect adds a rectangle (null: the whole client area) to
// the window's update rectangle. When no posted message is waiting, the
// message loop sends WM_PAINT to each visible window with an update
// rectangle. BeginPaint sends WM_ERASEBKGND (wParam the context) first when
// an invalidation asked for erasing, answers a context clipped to the update
// rectangle and validates the window; EndPaint ends that context.
#define WM_ERASEBKGND 0x0014
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase; // TRUE when the background was not erased
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// The update rectangle; FALSE (and an empty rectangle) when there is none.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// A context for the window's client area outside painting; ReleaseDC ends it.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// Rectangles.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
// The common part; FALSE and an empty result when there is none.
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);

// Mouse input: lParam the point in client coordinates (x low word, y high
// word, each signed), wParam the buttons and keys held. A second press close
// in place and time arrives as WM_LBUTTONDBLCLK only in a window whose class
// has CS_DBLCLKS; others get WM_LBUTTONDOWN again. WM_MOUSEWHEEL goes to the
// window under the pointer with the distance (multiples of WHEEL_DELTA,
// positive away from the user) in wParam's high word and the point in screen
// coordinates; the default procedure hands it to the parent.
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MOUSEWHEEL 0x020A
#define MK_LBUTTON 0x0001
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define WHEEL_DELTA 120
inline short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }
inline int GET_X_LPARAM(LPARAM l) { return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))); }
inline int GET_Y_LPARAM(LPARAM l) { return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l))); }
#define DLGC_WANTARROWS 0x0001

// System metrics (96 DPI, the default scheme); 0 for any other index.
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYVTHUMB 9
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXSMICON 49
#define SM_CYSMICON 50
int GetSystemMetrics(int index);

// The scroll bar control (class "ScrollBar", SBS_VERT). It does not move by
// itself: clicks send WM_VSCROLL to its parent (low word of wParam the
// request, high word the thumb position for SB_THUMBTRACK and
// SB_THUMBPOSITION, lParam the bar), and the parent sets the position. The
// calls below take the bar's window with SB_CTL; other bars answer 0/FALSE.
#define WM_VSCROLL 0x0115
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;
// Sets what fMask names; the page is kept within 0 .. max - min + 1 and the
// position within min .. max - max(page - 1, 0). With SIF_DISABLENOSCROLL a
// bar that has nothing to scroll (page > max - min) is disabled, and enabled
// again once it has. Answers the position.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
// Answers the previous position; the new one is kept in range as above.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
// ESB_DISABLE_BOTH disables the control's window too, ESB_ENABLE_BOTH
// enables it. FALSE when the arrows already were in that state.
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_LTUP 0x0001
#define ESB_DISABLE_RTDN 0x0002
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_UP ESB_DISABLE_LTUP
#define ESB_DISABLE_DOWN ESB_DISABLE_RTDN
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// What the calls above send to the control: SBM_SETPOS (wParam the
// position, lParam redraw), SBM_GETPOS, SBM_SETSCROLLINFO (wParam redraw,
// lParam the SCROLLINFO), SBM_GETSCROLLINFO, SBM_ENABLE_ARROWS (wParam the
// ESB_ value).
#define WM_HSCROLL 0x0114
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

// Icons from a module's resources (RT_GROUP_ICON with its RT_ICON images):
// the image of SM_CXICON pixels when the icon has one, else the one nearest
// in size (the larger of two as near), of the most colours. Null with
// ERROR_RESOURCE_NAME_NOT_FOUND when the instance holds no such icon or its
// data is broken.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyIcon(HICON icon);
