// Dialogs: made from decoded templates, run modal or modeless, and the
// framework's CDialog, message maps and data exchange over them.
#include "win/dialog.h"

#include <algorithm>

#include "arx/acui.h"
#include "arx/afx.h"
#include "arx/keyboard.h"
#include "internal.h"
#include "win/font.h"
#include "win/gdi.h"
#include "win/resources.h"
#include "win/winsys.h"

namespace arx::win {

namespace {

// The dialog class's window-extra slot holding DM_SETDEFID's id (0: none).
constexpr int kDefaultIdSlot = 0;

// Window procedure registered for the framework's dialog class. It turns keys, the close request
// and the default-id messages into dialog behaviour and passes the rest to the system default.
LRESULT dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Closing is sent as a cancel command, so it takes the same path as a Cancel button, and an
    // override of OnCancel sees both.
    case WM_CLOSE: SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); return 0;
    case WM_KEYDOWN:
        return dialogKey(hwnd, static_cast<int>(wParam)) ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
    case DM_GETDEFID: {
        // The answer packs the id in the low word and DC_HASDEFID in the high word. A stored 0
        // gives a plain 0, which makes defaultButton look for a default-styled button instead.
        const auto id = static_cast<WORD>(GetWindowLongPtrW(hwnd, kDefaultIdSlot));
        return id ? static_cast<LRESULT>(MAKELONG(id, DC_HASDEFID)) : 0;
    }
    case DM_SETDEFID: SetWindowLongPtrW(hwnd, kDefaultIdSlot, static_cast<LONG_PTR>(wParam & 0xffff)); return TRUE;
    case WM_ACAD_KEEPFOCUS: return TRUE;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void registerDialogClass()
{
    // Every createDialog call comes through here, so a class that is already registered is left
    // alone.
    if (findClass(hostInstance(), kDialogClass) != nullptr)
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = dialogProc;
    wc.cbWndExtra = 1;
    wc.hInstance = hostInstance();
    wc.lpszClassName = kDialogClass;
    (void)RegisterClassExW(&wc); // fails only when the class exists, checked above
}

// Converts both corners instead of the position and size. Two items that share an edge in dialog
// units therefore share it in pixels too, whatever the rounding.
RECT pixelsOf(int x, int y, int cx, int cy) { return dialogUnitsToPixels({x, y, x + cx, y + cy}); }

// The dialogs a person sees, in the order they became visible (modal and
// modeless), and those of them hidden for an editor command.
std::vector<HWND> shownDialogs;
// A dialog listed here stays in shownDialogs as well. WindowProc ignores WM_SHOWWINDOW for it, so
// the front end does not take a temporary hide for a close.
std::vector<HWND> editorHidden;
// The same dialogs in the order they were opened or activated, the latest
// last.
std::vector<HWND> activatedDialogs;

bool contains(const std::vector<HWND>& list, HWND hwnd)
{
    return std::find(list.begin(), list.end(), hwnd) != list.end();
}

void forget(std::vector<HWND>& list, HWND hwnd) { std::erase(list, hwnd); }

// Climbs from a child window to the first window without WS_CHILD, because a dialog's owner is the
// window that gets disabled as a whole. Null comes back as null.
HWND topLevelOf(HWND hwnd)
{
    while (hwnd != nullptr && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD))
        hwnd = GetParent(hwnd);
    return hwnd;
}

} // namespace

// Builds the window and its controls but never shows them: the caller does that. With an object
// the window is made through its CreateEx, otherwise directly. Returns null when the dialog or one
// of its controls could not be made.
HWND createDialog(const DialogTemplate& tmpl, HINSTANCE instance, HWND owner, CWnd* object)
{
    registerDialogClass();
    RECT r = pixelsOf(tmpl.x, tmpl.y, tmpl.cx, tmpl.cy);
    RECT origin{};
    // The template's position is relative to the owner's window corner. Without an owner it is
    // used as a screen position.
    if (owner != nullptr && GetWindowRect(owner, &origin)) {
        r.left += origin.left;
        r.right += origin.left;
        r.top += origin.top;
        r.bottom += origin.top;
    }
    const std::wstring cls = tmpl.className.empty() ? std::wstring(kDialogClass) : tmpl.className;
    // WS_VISIBLE is held back so that nothing shows before the controls exist and WM_INITDIALOG
    // has run. createFromTemplate reads the flag again from the template.
    const DWORD style = tmpl.style & ~static_cast<DWORD>(WS_VISIBLE);
    HWND dialog = nullptr;
    if (object != nullptr) {
        if (!object->CreateEx(tmpl.exStyle, cls.c_str(), tmpl.caption.c_str(), style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, owner, nullptr))
            return nullptr;
        dialog = object->m_hWnd;
    } else {
        dialog = CreateWindowExW(tmpl.exStyle, cls.c_str(), tmpl.caption.c_str(), style, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, owner, nullptr, instance, nullptr);
        if (dialog == nullptr)
            return nullptr;
    }
    // The template's font goes to the dialog and each of its controls, which
    // answer it to WM_GETFONT; without one they answer none (the system's).
    const HFONT font =
        tmpl.pointSize > 0 ? dialogFont(tmpl.typeface, tmpl.pointSize, tmpl.weight, tmpl.italic) : nullptr;
    if (font != nullptr)
        SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const DialogItem& item : tmpl.items) {
        const RECT c = pixelsOf(item.x, item.y, item.cx, item.cy);
        const DWORD itemStyle = item.style | WS_CHILD;
        HWND control = CreateWindowExW(
            item.exStyle, item.className.c_str(), item.text.c_str(), itemStyle, c.left, c.top, c.right - c.left,
            c.bottom - c.top, dialog, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), instance,
            item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
        // Creating a control can run code that destroys the dialog, so the dialog is checked too.
        // A half-built dialog is destroyed, not returned.
        if (control == nullptr || !IsWindow(dialog)) {
            if (IsWindow(dialog))
                DestroyWindow(dialog);
            return nullptr;
        }
        if (font != nullptr)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return dialog;
}

// Looks in three places in turn: the id set by DM_SETDEFID, the first direct child button with the
// default style, and then IDOK.
int defaultButton(HWND dialog)
{
    const auto answer = static_cast<DWORD_PTR>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
    if (HIWORD(answer) == DC_HASDEFID)
        return LOWORD(answer);
    if (Window* d = findWindow(dialog))
        for (HWND child : d->children)
            if (Window* c = findWindow(child);
                c && arx::foldCase(c->cls->name) == L"button" && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                return c->id;
    return IDOK;
}

// Handles Return and Escape for a dialog. True means the key was used up, even if nothing was
// pressed, and false leaves it to the caller.
bool dialogKey(HWND dialog, int virtualKey)
{
    if (!IsWindow(dialog))
        return false;
    int id = 0;
    if (virtualKey == VK_RETURN)
        id = defaultButton(dialog);
    else if (virtualKey == VK_ESCAPE)
        id = IDCANCEL;
    else
        return false;
    HWND button = GetDlgItem(dialog, id);
    // A disabled button cannot be pressed by its key either.
    if (button != nullptr && !IsWindowEnabled(button))
        return true;
    // A missing button does not stop the command, it only makes lParam null. Escape therefore
    // still cancels a dialog that has no Cancel button.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return true;
}

// Picks the dialog that should get the keyboard. The innermost modal dialog wins over every
// modeless one, and after that the most recently activated dialog that is still visible.
HWND focusDialog()
{
    const auto& modals = modalStack();
    // The modal stack may hold runs that are not dialogs; the cast skips them, and IsWindow skips
    // a run whose dialog is gone.
    for (auto it = modals.rbegin(); it != modals.rend(); ++it)
        if (auto* run = dynamic_cast<DialogModal*>(*it); run != nullptr && IsWindow(run->dialog))
            return run->dialog;
    for (auto it = activatedDialogs.rbegin(); it != activatedDialogs.rend(); ++it)
        if (IsWindow(*it) && IsWindowVisible(*it))
            return *it;
    return nullptr;
}

// Returns a copy, so a caller may open or close dialogs while going through it.
std::vector<HWND> openDialogs() { return shownDialogs; }

void activateDialog(HWND dialog)
{
    // Dialogs that were not announced as visible are ignored, which keeps activatedDialogs within
    // shownDialogs.
    if (!contains(shownDialogs, dialog))
        return;
    // Removing the old entry first keeps one entry per dialog, with the latest at the back where
    // focusDialog starts.
    forget(activatedDialogs, dialog);
    activatedDialogs.push_back(dialog);
}

namespace {

// Tells the front end the dialog became visible, once until it goes.
void dialogVisible(HWND hwnd)
{
    if (contains(shownDialogs, hwnd))
        return;
    // The lists are updated before the front end is told, so a call back into openDialogs or
    // focusDialog already sees the new dialog.
    shownDialogs.push_back(hwnd);
    activatedDialogs.push_back(hwnd);
    frontEnd().dialogChanged(hwnd, FrontEnd::DialogChange::kOpened, false, 0);
}

// Tells the front end the dialog went, when it had been told it came.
void dialogGone(HWND hwnd, bool modal, int result)
{
    // Several paths report the same close: DoModal, hiding and WM_DESTROY. The first one removes
    // the dialog from the list and the later ones stop here, so the front end hears of it once.
    if (!contains(shownDialogs, hwnd))
        return;
    forget(shownDialogs, hwnd);
    forget(activatedDialogs, hwnd);
    forget(editorHidden, hwnd);
    frontEnd().dialogChanged(hwnd, FrontEnd::DialogChange::kClosed, modal, result);
}

} // namespace

// Asks the dialog itself through WM_ACAD_KEEPFOCUS. dialogProc answers TRUE, so a dialog that
// wants to give up the focus has to answer 0 before the message gets there.
bool dialogKeepsFocus(HWND dialog) { return IsWindow(dialog) && SendMessageW(dialog, WM_ACAD_KEEPFOCUS, 0, 0) != 0; }

} // namespace arx::win

using namespace arx::win;

namespace {

// The modal run of a CDialog, with whether EndDialog ended it.
struct DialogRun : DialogModal {
    // EndDialog and WindowProc cast m_modal to this type without a check, so m_modal must point to
    // a DialogRun whenever it is not null. The dialog handle is filled in by DoModal once the
    // window exists.
    DialogRun() : DialogModal(nullptr) {}
    bool endedByDialog = false;
};

} // namespace

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    // The handle is only checked for being a window. The conversion uses the fixed base units, not
    // the dialog's own font.
    if (!IsWindow(dialog) || rect == nullptr)
        return FALSE;
    *rect = dialogUnitsToPixels(*rect);
    return TRUE;
}

LONG GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(kBaseUnitX, kBaseUnitY)); }

// ----- CWnd: subclassing and message maps ----------------------------------

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    Window* w = findWindow(hwnd);
    // One object serves one window: the call is refused if the window already has an object or
    // this object already has a window.
    if (w == nullptr || w->object != nullptr || m_hWnd != nullptr)
        return FALSE;
    w->object = this;
    w->routeToObject = true;
    m_hWnd = hwnd;
    m_routed = true;
    // Called after the links are set, so an override can already use m_hWnd.
    PreSubclassWindow();
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    Window* w = findWindow(hwnd);
    // Only a window taken over by SubclassWindow can be let go, which m_routed records. The window
    // itself lives on.
    if (w == nullptr || w->object != this || !m_routed)
        return nullptr;
    w->object = nullptr;
    w->routeToObject = false;
    m_hWnd = nullptr;
    m_routed = false;
    return hwnd;
}

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    // The root of the map chain: the entry with message 0 ends the table, and the null base
    // pointer ends the walk in WindowProc.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// ----- CDialog ----------------------------------------------------------------

bool CDialog::createFromTemplate(HWND owner)
{
    ResourceData data;
    if (!findResource(m_resourceInstance, 5, static_cast<WORD>(m_templateId), data))
        return false;
    DialogTemplate tmpl;
    std::string error;
    if (!decodeDialogTemplate(data.data, data.size, tmpl, error))
        return false;
    HINSTANCE instance = m_resourceInstance ? m_resourceInstance : hostInstance();
    if (createDialog(tmpl, instance, owner, this) == nullptr)
        return false;
    HWND hwnd = m_hWnd;
    HWND first = nullptr;
    if (Window* w = findWindow(hwnd); w && !w->children.empty())
        first = w->children.front();
    // Sent once all controls exist, since the handler fills them through data exchange. The
    // handler may also destroy the dialog, hence the IsWindow checks that follow.
    SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0);
    if (IsWindow(hwnd) && (tmpl.style & WS_VISIBLE) && m_modal == nullptr)
        ShowWindow(SW_SHOW);
    return IsWindow(hwnd) != FALSE;
}

// Runs the dialog until its run ends and returns the value given to EndDialog. It returns -1 if
// the object already has a window or creation fails, and IDCANCEL if the run ended in some other
// way.
INT_PTR CDialog::DoModal()
{
    if (m_hWnd != nullptr)
        return -1;
    HWND owner = topLevelOf(m_pParentWnd ? m_pParentWnd->m_hWnd : mainWindow());
    // Only an owner that was enabled is disabled and later enabled again. An owner that an outer
    // modal dialog has already disabled stays disabled when this one closes.
    const bool disableOwner = owner != nullptr && ::IsWindowEnabled(owner);
    DialogRun run;
    // The run is a local variable, so every way out of this method must clear m_modal first.
    m_modal = &run;
    if (disableOwner)
        ::EnableWindow(owner, FALSE);
    if (!createFromTemplate(owner)) {
        m_modal = nullptr;
        if (disableOwner)
            ::EnableWindow(owner, TRUE);
        return -1;
    }
    run.dialog = m_hWnd;
    // OnInitDialog may already have called EndDialog; such a dialog is never shown.
    if (!run.ended())
        ShowWindow(SW_SHOW);
    (void)runModal(run); // the result is kept in the run
    m_modal = nullptr;
    HWND hwnd = m_hWnd;
    // The close is reported before the window is hidden and destroyed, while the real result is at
    // hand. The messages from those two steps then find the dialog already forgotten.
    if (IsWindow(hwnd))
        dialogGone(hwnd, true, run.endedByDialog ? run.result() : IDCANCEL);
    if (IsWindow(hwnd))
        ::ShowWindow(hwnd, SW_HIDE);
    if (disableOwner)
        ::EnableWindow(owner, TRUE);
    if (IsWindow(hwnd))
        ::DestroyWindow(hwnd);
    return run.endedByDialog ? run.result() : IDCANCEL;
}

// Makes a modeless dialog. It becomes visible at once only if the template has WS_VISIBLE;
// otherwise the caller shows it.
BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_hWnd != nullptr)
        return FALSE;
    m_templateId = templateId;
    m_pParentWnd = parent;
    return createFromTemplate(topLevelOf(parent ? parent->m_hWnd : mainWindow())) ? TRUE : FALSE;
}

void CDialog::EndDialog(int result)
{
    // The first call decides the result. Once the run has ended, further calls change nothing.
    if (auto* run = static_cast<DialogRun*>(m_modal); run != nullptr && !run->ended()) {
        run->endedByDialog = true;
        run->end(result);
        return;
    }
    // A modeless dialog has no run to end, so it is hidden and its window stays alive.
    if (m_modal == nullptr && m_hWnd != nullptr)
        ShowWindow(SW_HIDE);
}

// One DoDataExchange serves both directions: FALSE fills the controls from the members, TRUE reads
// them back. The answer is FALSE when a step marked the exchange as failed.
BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.failed() ? FALSE : TRUE;
}

void CDialog::CenterWindow(CWnd* alternate)
{
    HWND over = alternate ? alternate->m_hWnd : ::GetParent(m_hWnd);
    if (over == nullptr)
        over = mainWindow();
    RECT outer{};
    RECT self{};
    if (over == nullptr || over == m_hWnd || !::GetWindowRect(over, &outer) || !::GetWindowRect(m_hWnd, &self))
        return;
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    // For an outer window from 100 to 500 and a dialog 200 wide, x is 100 + (400 - 200) / 2 = 200.
    // A dialog 600 wide gets 100 - 100 = 0 and sticks out equally on both sides.
    int x = outer.left + ((outer.right - outer.left) - width) / 2;
    int y = outer.top + ((outer.bottom - outer.top) - height) / 2;
    if (Window* w = findWindow(m_hWnd); w && w->parent) {
        // A child's place is in its parent's client coordinates.
        RECT p{};
        ::GetWindowRect(w->parent, &p);
        x -= p.left;
        y -= p.top;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDialog::OnInitDialog()
{
    (void)UpdateData(FALSE); // a failed fill leaves the controls as they are, as on the platform
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed read keeps the dialog open so the input can be corrected. OnCancel does not read
    // the controls at all.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Reached only when no message map entry took the command. The notification code is not looked at,
// so the id alone decides.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

BOOL CDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    (void)wParam;
    (void)lParam;
    (void)result;
    return FALSE;
}

// Keeps the dialog lists right first, then tries the message maps, then the virtual handlers and
// last the default. Since the bookkeeping comes before the maps, an entry for WM_DESTROY or
// WM_SHOWWINDOW cannot bypass it.
LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        if (auto* run = static_cast<DialogRun*>(m_modal); run != nullptr && !run->ended())
            run->end(IDCANCEL); // destroyed while up: the run ends as cancelled
        dialogGone(m_hWnd, m_modal != nullptr, IDCANCEL);
    }
    if (message == WM_SHOWWINDOW && !contains(editorHidden, m_hWnd)) {
        if (wParam)
            dialogVisible(m_hWnd);
        else if (m_modal == nullptr)
            dialogGone(m_hWnd, false, 0);
    }
    // Walks from the most derived class to the base. The first matching entry answers and ends the
    // search, so a derived entry hides a base entry for the same message.
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage != 0; ++e) {
            if (e->nMessage != message)
                continue;
            // A command entry must match both the control id and the notification code; other
            // messages match by number alone.
            if (message == WM_COMMAND && (e->nID != LOWORD(wParam) || e->nCode != HIWORD(wParam)))
                continue;
            return e->pfn(this, wParam, lParam);
        }
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        break;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(wParam, lParam, &result))
            return result;
        break;
    }
    default: break;
    }
    return DefWindowProc(message, wParam, lParam);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // DoDataExchange runs on every fill and every read, so a control that is already attached is
    // left as it is and does not count as a failure.
    if (dx == nullptr || control.m_hWnd != nullptr)
        return;
    HWND child = ::GetDlgItem(dx->m_pDlgWnd ? dx->m_pDlgWnd->m_hWnd : nullptr, id);
    if (child == nullptr || !control.SubclassWindow(child))
        dx->Fail();
}

// ----- the host's dialog classes ---------------------------------------------

CAdUiBaseDialog::CAdUiBaseDialog(UINT templateId, CWnd* parent, HINSTANCE resources) : CDialog(templateId, parent)
{
    m_resourceInstance = resources;
}

// Hides the dialog while the user works in the editor. A modal dialog's owner is enabled for that
// time, and CompleteEditorCommand disables it again.
void CAdUiBaseDialog::BeginEditorCommand()
{
    if (m_hWnd == nullptr)
        return;
    // The dialog is put on the list before it is hidden, because WindowProc would otherwise report
    // a modeless dialog as closed. A second call in a row neither lists nor reports it again.
    const bool told = contains(shownDialogs, m_hWnd) && !contains(editorHidden, m_hWnd);
    if (told)
        editorHidden.push_back(m_hWnd);
    ShowWindow(SW_HIDE);
    if (m_modal != nullptr)
        if (HWND owner = ::GetParent(m_hWnd))
            ::EnableWindow(owner, TRUE);
    if (told)
        arx::frontEnd().dialogChanged(m_hWnd, arx::FrontEnd::DialogChange::kHidden, m_modal != nullptr, 0);
}

void CAdUiBaseDialog::CompleteEditorCommand(BOOL restoreDialog)
{
    if (m_hWnd == nullptr)
        return;
    // The owner is disabled before the dialog comes back, restoring the modal state that
    // BeginEditorCommand suspended.
    if (m_modal != nullptr)
        if (HWND owner = ::GetParent(m_hWnd))
            ::EnableWindow(owner, FALSE);
    const bool told = contains(editorHidden, m_hWnd);
    if (restoreDialog)
        ShowWindow(SW_SHOW);
    // The entry is removed only after ShowWindow, so the WM_SHOWWINDOW from that call is still
    // ignored and the front end gets just the kShown notice.
    if (told && restoreDialog) {
        forget(editorHidden, m_hWnd);
        arx::frontEnd().dialogChanged(m_hWnd, arx::FrontEnd::DialogChange::kShown, m_modal != nullptr, 0);
    }
}

void CAdUiBaseDialog::CancelEditorCommand() { CompleteEditorCommand(TRUE); }
