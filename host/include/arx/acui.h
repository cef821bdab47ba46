// The host's dialog classes: CAdUiBaseDialog and its descendants CAdUiDialog
// and CAcUiDialog, the dialogs a module builds its own on.
//
// A dialog hands the drawing to the person around an interaction with the
// editor: BeginEditorCommand hides it (and gives a modal dialog's owner its
// input back), CompleteEditorCommand and CancelEditorCommand show it again.
// While a modeless dialog is up the host asks it WM_ACAD_KEEPFOCUS whether it
// keeps the keyboard focus; unless its message map answers otherwise, it
// does.
#pragma once

#include "arx/afx.h"

#define WM_ACAD_KEEPFOCUS (WM_USER + 0x6D01)

class CAdUiBaseDialog : public CDialog {
public:
    // Templates come from `resources` (null: the host's own resources).
    explicit CAdUiBaseDialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE resources = nullptr);

    void BeginEditorCommand();
    // Shows the dialog again (when `restoreDialog`) after the editor is done.
    void CompleteEditorCommand(BOOL restoreDialog = TRUE);
    // The editor's interaction was cancelled: the dialog comes back as after
    // CompleteEditorCommand.
    void CancelEditorCommand();
};

class CAdUiDialog : public CAdUiBaseDialog {
public:
    explicit CAdUiDialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE resources = nullptr)
        : CAdUiBaseDialog(templateId, parent, resources)
    {}
};

class CAcUiDialog : public CAdUiDialog {
public:
    explicit CAcUiDialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE resources = nullptr)
        : CAdUiDialog(templateId, parent, resources)
    {}
};
