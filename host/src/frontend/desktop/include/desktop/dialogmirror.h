// Dialogs of the core shown as Qt dialogs: one QDialog per open dialog at the
// core's rectangle, with a Qt widget at each control's rectangle (labels,
// push buttons, group boxes, edit boxes as real text fields, list views as
// tables). The core's state is copied into the widgets whenever the core
// tells of a change; what the person does goes back as the core's input
// (a button press, typed text, rows selected), so the core's dialog code
// decides every outcome.
#pragma once

#include <QDialog>
#include <map>
#include <vector>

#include "arx/wintypes.h"

class QWidget;

namespace arx::desktop {

class DialogMirror {
public:
    explicit DialogMirror(QWidget* owner) : m_owner(owner) {}
    ~DialogMirror();

    // The dialog became visible (again), or went.
    void opened(HWND dialog, bool modal);
    void closed(HWND dialog);
    // A window changed; the dialog that holds it shows its state again.
    void changed(HWND hwnd);

    // The Qt dialog showing the core's dialog, or null.
    QDialog* shown(HWND dialog) const;
    // The Qt dialog showing the dialog that holds `hwnd` (or is it), or null.
    QDialog* holding(HWND hwnd) const;
    // The Qt dialog opened last of those shown, or null.
    QDialog* last() const;

private:
    struct Shown;
    void update(Shown& shown);

    QWidget* m_owner;
    std::map<HWND, Shown*> m_shown;
    std::vector<HWND> m_order; // the shown dialogs, opened last at the end
    bool m_updating = false;
};

} // namespace arx::desktop
