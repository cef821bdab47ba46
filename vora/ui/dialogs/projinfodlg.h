// The project information dialog (template 107): the project's code and
// name and its planning boundaries, read from the working drawing's store when
// the dialog opens and written back on OK, and at once after identify and
// remove. Boundaries are recognised on "PREDLINE" (mode automatic) or picked
// in the drawing (mode manual); a row is renamed by a double click and
// located with "定 位" or a double click with Control held.
//
// Picks and renames reach the drawing only through a save: closing the dialog
// without one drops them.
#pragma once

#include "store/projectstore.h"
#include "ui/dialogs/arxdialog.h"
#include "ui/dialogs/listviewlite.h"

class arxUIProjInfoDlg : public arxDialog {
public:
    // An empty project record until the dialog opens; a null parent stands
    // for the host's main window.
    explicit arxUIProjInfoDlg(CWnd* parent = nullptr);
    ~arxUIProjInfoDlg() override;

    BOOL OnInitDialog() override;

protected:
    // The clicks of identify, pick, remove and locate; the rest to the base.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // A double click in the boundary list: locate with Control held, else
    // rename.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DoDataExchange(CDataExchange* dx) override;
    // The project code and its label are drawn in red.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Checks the code's form and saves; stays open when either fails.
    void OnOK() override;

private:
    void addRow(const BoundaryItem& item);
    void identify();
    void pick();
    void removeSelected();
    void locateSelected();
    void locate(AcDbObjectId id);
    void rename(int row, AcDbObjectId id);
    // Writes code, name and boundaries into the working drawing's store
    // under the document's write lock; true when everything was written.
    bool save();
    void focusCode();

    ProjectInfo m_project;
    CListViewLite m_list;
};
