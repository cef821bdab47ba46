// The host side of the list view control: its class, what a front end shows
// of it, and the mouse input a person's clicks give. Host-internal.
#pragma once

#include <string>
#include <vector>

#include "arx/commctrl.h"

namespace arx::win {

// True when the list view class (WC_LISTVIEWW) is there for every instance:
// it is one of the control classes the window system registers itself.
[[nodiscard]] bool listViewClassRegistered();

struct ListColumnView {
    std::wstring title;
    int width = 0; // pixels
    int format = LVCFMT_LEFT;
};

struct ListRowView {
    std::vector<std::wstring> cells; // one per column, column 0 the item's text
    LPARAM data = 0;
    UINT state = 0; // LVIS_ flags
};

// What a list shows: its styles, columns and rows.
struct ListViewContents {
    DWORD style = 0;         // the window's LVS_ styles
    DWORD extendedStyle = 0; // LVS_EX_ styles
    std::vector<ListColumnView> columns;
    std::vector<ListRowView> rows;
    // Whether selected rows are drawn as selected: always with
    // LVS_SHOWSELALWAYS, else only while the list has the focus.
    bool selectionShown(bool listHasFocus) const { return listHasFocus || (style & LVS_SHOWSELALWAYS) != 0; }
};

// The list's contents; false when the window is no list view.
[[nodiscard]] bool listViewContents(HWND list, ListViewContents& out);

// A press of the left mouse button on a row (past the last row or negative:
// below the rows), with Control held or not, as a person makes it: a plain
// press on a row makes it the only selected row and the focused one; with
// Control it toggles the row's selection and focuses it. A plain press
// below the rows clears the selection; with Control it changes nothing.
// Each row whose state changes sends one LVN_ITEMCHANGED to the parent, the
// rows that lose states first, in index order, the pressed row last. False
// when the window is no list view.
[[nodiscard]] bool pressRow(HWND list, int row, bool control);

enum class SelectRowsResult { kOk, kNotAList, kNoSuchRow, kSingleSelection };

// Makes exactly `rows` (indexes, in any order) the selection, as a mouse
// would: a plain press on the first, a press with Control on each further
// one not yet selected; no rows: a press below the rows. Refused without
// any change when a row does not exist or, in a list with LVS_SINGLESEL,
// when more than one row is given.
[[nodiscard]] SelectRowsResult selectRows(HWND list, const std::vector<int>& rows);

// A double click on a row (past the last row or negative: below the rows):
// two presses (pressRow), then NM_DBLCLK to the parent with the row, or -1
// below the rows, and LVKF_CONTROL in the key flags when Control is held.
// False when the window is no list view.
[[nodiscard]] bool doubleClickRow(HWND list, int row, bool control);

} // namespace arx::win
