// Dialogs as the host runs them: the dialog class, the modal run of a dialog,
// the keys a dialog takes and the editor handing. Host-internal.
#pragma once

#include <string>
#include <vector>

#include "seam/frontend.h"
#include "win/dlgtemplate.h"

class CWnd;

namespace arx::win {

// The window class of dialogs, the platform's "#32770".
inline constexpr const wchar_t* kDialogClass = L"#32770";

// A modal dialog while it is up: kind "dialog", ended by EndDialog with its
// result.
class DialogModal : public Modal {
public:
    explicit DialogModal(HWND dialog) : Modal("dialog"), dialog(dialog) {}
    HWND dialog;
};

// Makes the dialog window and its controls from a decoded template, bound to
// `object` when given: the dialog (hidden) with the template's caption and
// style at the template's place converted to pixels (relative to the owner's
// window for a child-less owner, as the platform does for pop-ups), then each
// control of the template's class by name, found for `instance` (so the
// module's own classes and the host's controls plug in alike). Null when the
// dialog or a control could not be made.
HWND createDialog(const DialogTemplate& tmpl, HINSTANCE instance, HWND owner, CWnd* object);
// Enter (VK_RETURN) presses the dialog's default button, IDOK when it has
// none; Escape (VK_ESCAPE) presses IDCANCEL. False for any other key or a
// dead dialog.
bool dialogKey(HWND dialog, int virtualKey);
// The id of the dialog's default button: DM_GETDEFID's answer, else its first
// BS_DEFPUSHBUTTON child, else IDOK.
int defaultButton(HWND dialog);
// Asks the dialog the keep-focus query (WM_ACAD_KEEPFOCUS): true when it
// keeps the keyboard focus.
bool dialogKeepsFocus(HWND dialog);

// The dialog a person works in: the modal dialog that is up (innermost),
// else the visible modeless dialog opened or activated most recently; null
// for none.
HWND focusDialog();

// The dialogs a person sees (visible, or hidden for an editor command), in
// the order they became visible.
std::vector<HWND> openDialogs();

// Makes an open dialog the one activated most recently, as a click on it
// does.
void activateDialog(HWND dialog);

} // namespace arx::win
