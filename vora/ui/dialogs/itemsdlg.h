// The building outline list dialog (template 105): the modeless window in
// which the user lists the project's building and basement outlines,
// recognises them from their layers or picks them, names, removes and
// locates them, and saves the list into the drawing's store.
//
// The list is the dialog's own copy of the store's building list: loaded
// once when the window is made, written back by "保  存" and, silently,
// after every "自动识别". A dialog belongs to the drawing it was opened on:
// while another drawing is current it refuses to recognise, pick or save,
// and it closes when its drawing closes. Several dialogs may be open at
// once; each deletes itself when its window is gone.
#pragma once

#include <map>
#include <string>

#include "arx/docman.h"
#include "store/projectstore.h"
#include "ui/dialogs/arxdialog.h"
#include "ui/dialogs/listviewlite.h"

class arxUIItemsDlg : public arxModelessDialog {
public:
    // An unattached dialog; allocate with new and make its window with
    // Create(105, parent). From then on it owns itself.
    arxUIItemsDlg();
    ~arxUIItemsDlg() override;

    // The number of building outline dialogs that exist (window or not).
    static int liveDialogs();

    // The document the list belongs to: current when the window was made;
    // null once that drawing is being closed.
    AcApDocument* document() const { return m_document; }

protected:
    DECLARE_MESSAGE_MAP()

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnDestroy();
    // The host's keep-focus query: TRUE while the pointer is over the dialog.
    LRESULT OnKeepFocus(WPARAM wParam, LPARAM lParam);

private:
    // Closes the dialog with its drawing.
    class DocumentWatch : public AcApDocManagerReactor {
    public:
        explicit DocumentWatch(arxUIItemsDlg& dialog) : m_dialog(dialog) {}
        void documentToBeDestroyed(AcApDocument* doc) override;

    private:
        arxUIItemsDlg& m_dialog;
    };

    void updateButtons();
    // Appends a row per item whose object id is not listed yet.
    void addRows(const BoundaryItemArray& items);
    void autoIdentify();
    void pick(const wchar_t* typeCode);
    void removeSelected();
    void locateSelected();
    void locate(AcDbObjectId id);
    void rename(int row);
    // Replaces the store's building list with the rows; "保存成功" only when
    // asked. A failed write is shown either way.
    void save(bool confirm);
    // True when the list's drawing is the current one; otherwise tells the
    // user which drawing the list belongs to and answers false.
    bool onItsDrawing();
    void drawingClosing();
    void info(const std::wstring& text, const wchar_t* caption = L"信息");

    CListViewLite m_list;
    AcApDocument* m_document = nullptr;
    DocumentWatch m_watch;
    // Type codes of loaded rows that the type column cannot show, by row
    // data, so that a save writes them back as they were.
    std::map<LPARAM, std::wstring> m_otherTypes;
    // Handlers running (message boxes, picks and renames wait inside them),
    // and whether the drawing closed while one was.
    class Handler;
    int m_busy = 0;
    bool m_closePending = false;
};
