// A module that misbehaves in one way, chosen when it is built:
// TESTMODULE_LOCKED never unlocks itself; TESTMODULE_OLDVERSION answers an
// interface version the host does not speak. TESTMODULE_DIALOG instead has a
// small dialog for the headless dialog lines, opened modal by the command
// testDialogModal and modeless by testDialogModeless; testWatchDocuments
// registers a document reactor that it never removes.
#include "arx/editor.h"
#include "arx/module.h"

#if TESTMODULE_DIALOG
#include <string>
#include <vector>

#include "arx/acui.h"
#include "arx/commctrl.h"
#include "arx/docman.h"
#include "arx/winuser.h"
#include "support/dialogtemplate.h"

namespace {

// Builds small modules that show the host one behaviour each, reporting what happens by printing
// lines that tests can look for. The entry point handles the initialise and unload messages; in
// the dialog build it also unlocks the module and registers three commands, which open a dialog or
// add a document reactor. The dialog's template is built in memory and exported through a resource
// table, and DllMain must have stored the instance before a dialog is constructed with it. Dialog
// events are turned into printed lines by the handlers.
constexpr WORD kTemplate = 200;
constexpr int kEdit = 1001;
constexpr int kDisabled = 1002;
constexpr int kList = 1003;
constexpr int kEditorCommand = 1004;

// Each control at x 5, 80 by 12 dialog units, one under another.
arx::test::ItemSpec control(const wchar_t* cls, const wchar_t* text, int id, DWORD style, int y)
{
    return {cls, 0, text, id, static_cast<DWORD>(style | WS_VISIBLE), 5, y, 80, 12, {}};
}

// The rows are 15 units apart, which leaves 3 between controls 12 high. The ids are those the
// handlers of TestDialog compare with, so a control added here needs an id of its own.
std::vector<BYTE> makeTemplate()
{
    return arx::test::makeTemplate(
        L" 测试对话框", WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 120,
        {control(L"Edit", L"first", kEdit, 0, 5), control(L"Button", L"OK", IDOK, BS_DEFPUSHBUTTON, 20),
         control(L"Button", L"Cancel", IDCANCEL, 0, 35), control(L"Button", L"off", kDisabled, WS_DISABLED, 50),
         control(L"SysListView32", L"", kList, LVS_REPORT, 65), control(L"Button", L"editor", kEditorCommand, 0, 80)},
        false);
}

// Must stand before entries, which stores this vector's address and size: objects in one source
// file are initialised in order. The vector is const, so the stored pointer stays good while the
// module is loaded.
const std::vector<BYTE> dialogBytes = makeTemplate();
const ARX_RESOURCE entries[] = {{5, kTemplate, dialogBytes.data(), static_cast<DWORD>(dialogBytes.size())}};

HINSTANCE moduleInstance = nullptr;

// Prints what the person does in it: edits, clicks, list changes.
class TestDialog : public CAcUiDialog {
public:
    // freeItself tells who owns the object: true for a modeless dialog made with new, false for a
    // modal one on the stack.
    explicit TestDialog(bool freeItself) : CAcUiDialog(kTemplate, nullptr, moduleInstance), m_free(freeItself) {}

protected:
    BOOL OnInitDialog() override
    {
        HWND list = ::GetDlgItem(m_hWnd, kList);
        // An array and not a literal, because the column structure takes a pointer to writable
        // text.
        wchar_t title[] = L"name";
        LVCOLUMNW column{LVCF_TEXT, 0, 60, title, 0, 0, 0, 0};
        ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        const wchar_t* names[] = {L"A", L"B", L"C"};
        // Rows go in at 0, 1 and 2, so the list reads A, B, C and the row numbers printed by
        // OnNotify match that order.
        for (int i = 0; i < 3; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<LPWSTR>(names[i]);
            ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        return CAcUiDialog::OnInitDialog();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_CHANGE) {
            // Room for 63 characters and the terminator; longer text is printed cut.
            wchar_t text[64] = {};
            ::GetWindowTextW(::GetDlgItem(m_hWnd, kEdit), text, 64);
            acutPrintf(L"\nedit: %ls", text);
            return TRUE;
        }
        if (LOWORD(wParam) == kEditorCommand && HIWORD(wParam) == BN_CLICKED) {
            // The two calls belong together: the first hands control from the dialog to the
            // editor, the second takes it back. The line printed between them shows that the
            // editor had its turn.
            BeginEditorCommand();
            acutPrintf(L"\nin the editor");
            CompleteEditorCommand();
            return TRUE;
        }
        // Printed before the dialog closes, for both kinds, so the button's line precedes the
        // "modal answered" line of openModal.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            acutPrintf(L"\npressed %d", static_cast<int>(LOWORD(wParam)));
        // For a modal dialog the base class ends the DoModal loop. A modeless one has no such
        // loop, and ending it that way would hide the window and leave it alive, so the lines
        // below destroy it instead.
        if (!m_free)
            return CAcUiDialog::OnCommand(wParam, lParam);
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            DestroyWindow();
            return TRUE;
        }
        return FALSE;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // One click can give several of these lines, as the list reports the row that loses
            // its selection and the row that gains it separately.
            acutPrintf(L"\nrow %d: %u -> %u", change->iItem, change->uOldState, change->uNewState);
        } else if (header->code == NM_DBLCLK) {
            const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            acutPrintf(L"\ndouble click %d keys %u", click->iItem, click->uKeyFlags);
        }
        // The base still gets each notification after it has been printed.
        return CAcUiDialog::OnNotify(wParam, lParam, result);
    }
    // The last call a window object gets, so deleting it here is allowed, but no member may be
    // touched afterwards. For the dialog on the stack of openModal the delete would be fatal,
    // hence the flag.
    void PostNcDestroy() override
    {
        if (m_free)
            delete this;
    }

private:
    bool m_free;
};

void openModal()
{
    TestDialog dialog(false);
    // DoModal returns after the dialog has closed, and its result is the id of the button that
    // ended it, such as IDOK.
    acutPrintf(L"\nmodal answered %d", static_cast<int>(dialog.DoModal()));
}

void openModeless()
{
    // Once created, the dialog belongs to itself: no pointer is kept, and PostNcDestroy deletes it
    // when its window goes.
    auto* dialog = new TestDialog(true);
    if (!dialog->Create(kTemplate))
        delete dialog;
    else
        dialog->ShowWindow(SW_SHOW);
}

// Prints the documents it is told of; left registered on purpose, so the
// host must drop it when the module is unloaded.
class DocumentWatch : public AcApDocManagerReactor {
public:
    void documentCreated(AcApDocument* doc) override { acutPrintf(L"\ndocument created %s", doc->docTitle()); }
    void documentToBeDestroyed(AcApDocument* doc) override { acutPrintf(L"\ndocument closing %s", doc->docTitle()); }
};

// Lives in the module's own data, so the address given to the host is good just as long as the
// module stays in memory.
DocumentWatch watch;

void watchDocuments() { acDocManagerPtr()->addReactor(&watch); }

AcEdCommandStack* commandStack() { return AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK)); }

} // namespace

// The 1 is the number of elements in entries and has to grow with it.
ARX_EXPORT const ARX_RESOURCE_TABLE arxResources = {1, entries};

ARX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    // Other reasons leave the stored instance as it is.
    if (reason == DLL_PROCESS_ATTACH)
        moduleInstance = instance;
    return TRUE;
}
#endif

#if TESTMODULE_OLDVERSION
// Takes the place of the function that rxapiver.h supplies to the other builds. The loader is
// expected to quote this number when it refuses the module.
ARX_EXPORT unsigned acrxGetApiVersion(unsigned challenge)
{
    (void)challenge;
    return 0x00150000u;
}
#else
#include "arx/rxapiver.h"
#endif

ARX_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void* packet)
{
    (void)packet;
    // The loader tests search the output for "initialised", so changing this wording would make
    // their check for its absence pass without proof.
    if (message == AcRx::kInitAppMsg)
        acutPrintf(L"\ntest module initialised");
#if TESTMODULE_DIALOG
    if (message == AcRx::kInitAppMsg) {
        // Just the dialog build asks to be unlocked, through the packet that comes with this
        // message. A build without the call stays locked, which is how the locked module gets its
        // behaviour.
        acrxUnlockApplication(packet);
        (void)commandStack()->addCommand(L"TESTDLG", L"testDialogModal", L"testDialogModal", ACRX_CMD_SESSION,
                                         &openModal);
        (void)commandStack()->addCommand(L"TESTDLG", L"testDialogModeless", L"testDialogModeless", ACRX_CMD_SESSION,
                                         &openModeless);
        (void)commandStack()->addCommand(L"TESTDLG", L"testWatchDocuments", L"testWatchDocuments", ACRX_CMD_SESSION,
                                         &watchDocuments);
    }
    // The command stack holds pointers to functions in this module, so the group has to go before
    // the code is unloaded.
    if (message == AcRx::kUnloadAppMsg)
        commandStack()->removeGroup(L"TESTDLG");
#endif
    // A refused unload doesn't get this far, so the missing line tells a test that the module
    // wasn't asked.
    if (message == AcRx::kUnloadAppMsg)
        acutPrintf(L"\ntest module unloading");
    return AcRx::kRetOK;
}
