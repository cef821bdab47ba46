// A thin object over a dialog's report-style list control, attached with
// DDX_Control: the row and cell operations the dialogs need. Rows are list
// items by zero-based index, columns sub-items (0 the item itself), a row's
// data its LPARAM.
#pragma once

#include <initializer_list>

#include "arx/afx.h"
#include "arx/commctrl.h"

// A window that can be linked to up to four neighbours whose shared edges are
// then dragged. Nothing here links neighbours: every link stays empty and no
// edge is ever dragged; non-client mouse moves never reach the window's class.
class CSplitterLite : public CWnd {
public:
    CSplitterLite() = default;
    ~CSplitterLite() override;

    // Links the neighbours (any may be null) and the dragging edges' widths.
    virtual void SetNeighbours(CSplitterLite* above, CSplitterLite* below, CSplitterLite* left, CSplitterLite* right,
                               int edgeWidth);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CSplitterLite* m_above = nullptr;
    CSplitterLite* m_below = nullptr;
    CSplitterLite* m_left = nullptr;
    CSplitterLite* m_right = nullptr;
    HCURSOR m_savedCursor = nullptr;
    HCURSOR m_sizeVertical = nullptr;
    HCURSOR m_sizeHorizontal = nullptr;
    int m_edgeWidth = 0;
};

class CListViewLite : public CSplitterLite {
public:
    // The row's data; 0 when the row does not exist.
    LPARAM GetItemData(int row);
    // Characters copied; the buffer is emptied first.
    int GetItemText(int row, int column, LPWSTR buffer, int capacity);
    BOOL SetItemText(int row, int column, LPCWSTR text);
    // Column 0 inserts a row (at or past the end: appended) and answers its
    // index, -1 on failure; other columns set the row's cell, nonzero on
    // success. Image and state -1: not set.
    int InsertOrSetItem(int row, int column, LPCWSTR text, LPARAM data, int image, int state, int stateMask);
    // The number of selected rows; `rows` and `data` (either may be null)
    // receive GlobalAlloc'd arrays, in row order, that the caller frees with
    // GlobalFree.
    int GetSelectedRows(int* count, int** rows, LPARAM** data);
    // The first row carrying `data`, -1 if none.
    int FindRowByData(LPARAM data);

    // The dialogs' lists: grid lines, whole rows selected, a sunken edge.
    void UseGridRows();
    // The width of the client area in pixels.
    int ClientWidth();
    struct Column {
        LPCWSTR header;
        int width; // pixels
    };
    // The columns of a list that has none yet, left-aligned, in order.
    void SetColumns(std::initializer_list<Column> columns);
};
