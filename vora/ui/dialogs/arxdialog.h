// The bases of the module's dialogs: arxDialog binds the host's dialog class
// to the module's own resources and centres the dialog when it opens;
// arxModelessDialog closes by destroying its window and frees itself when the
// window is gone.
#pragma once

#include "arx/acui.h"

class arxDialog : public CAcUiDialog {
public:
    explicit arxDialog(UINT templateId, CWnd* parent = nullptr);
    ~arxDialog() override;

    // The host dialog's initialisation, then centred over the parent (or
    // owner); TRUE.
    BOOL OnInitDialog() override;
};

// Allocate with new; the object deletes itself after its window's last
// message, so nobody may keep or delete it.
class arxModelessDialog : public arxDialog {
public:
    arxModelessDialog();
    ~arxModelessDialog() override;

protected:
    void PostNcDestroy() override;
    // Saves the controls and, when that succeeds, destroys the window.
    void OnOK() override;
    // Destroys the window without saving.
    void OnCancel() override;
};
