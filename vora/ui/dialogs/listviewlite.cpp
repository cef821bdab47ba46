/*
 * Wraps the list-view messages in typed calls, each sent straight to the attached control. The
 * row, cell and selection calls build a zeroed structure where one is needed, so fields not set
 * are 0 and a failed query reads as 0. Apart from the unused neighbour links of the base class no
 * state is kept: the control itself holds rows, texts and row data, and callers find a row again
 * by its data because indexes shift when rows are deleted.
 */
#include "ui/dialogs/listviewlite.h"

#include <cstring>

CSplitterLite::~CSplitterLite() = default;

void CSplitterLite::SetNeighbours(CSplitterLite* above, CSplitterLite* below, CSplitterLite* left, CSplitterLite* right,
                                  int edgeWidth)
{
    m_above = above;
    m_below = below;
    m_left = left;
    m_right = right;
    m_edgeWidth = edgeWidth;
}

LRESULT CSplitterLite::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCMOUSEMOVE:
        // A sizing cursor would be shown over an edge with a linked
        // neighbour; this window drags no edges, so only a saved cursor is
        // forgotten. The message never reaches the control's own processing.
        if (wParam != HTBORDER)
            m_savedCursor = nullptr;
        (void)m_sizeVertical;
        (void)m_sizeHorizontal;
        return 0;
    case WM_NCLBUTTONDOWN:
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

LPARAM CListViewLite::GetItemData(int row)
{
    LVITEMW item;
    // Zeroing matters for the result: when the row does not exist the control leaves lParam alone,
    // and the 0 set here is what callers take as "no row".
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.iSubItem = 0;
    SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

int CListViewLite::GetItemText(int row, int column, LPWSTR buffer, int capacity)
{
    if (!buffer)
        return 0;
    buffer[0] = 0;
    LVITEMW item;
    std::memset(&item, 0, sizeof item);
    // This message takes the row in wParam, so only the column goes into the structure.
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = capacity;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListViewLite::SetItemText(int row, int column, LPCWSTR text)
{
    LVITEMW item;
    std::memset(&item, 0, sizeof item);
    item.iSubItem = column;
    item.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
}

int CListViewLite::InsertOrSetItem(int row, int column, LPCWSTR text, LPARAM data, int image, int state, int stateMask)
{
    LVITEMW item;
    std::memset(&item, 0, sizeof item);
    if (text)
        item.mask |= LVIF_TEXT;
    if (image != -1)
        item.mask |= LVIF_IMAGE;
    if (state != -1)
        item.mask |= LVIF_STATE;
    // The list keeps one LPARAM per row, not per cell, so data passed with another column is
    // ignored.
    if (column == 0)
        item.mask |= LVIF_PARAM;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = data;
    item.iImage = image;
    item.state = static_cast<UINT>(state);
    item.stateMask = static_cast<UINT>(stateMask);
    // Column 0 never overwrites: two calls with row 0 make two rows, the second above the first in
    // an unsorted list.
    if (column == 0) {
        item.iSubItem = 0;
        return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    return static_cast<int>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int CListViewLite::GetSelectedRows(int* count, int** rows, LPARAM** data)
{
    const int n = static_cast<int>(SendMessage(LVM_GETSELECTEDCOUNT));
    const std::size_t slots = n > 0 ? static_cast<std::size_t>(n) : 0;
    int* rowArray = nullptr;
    LPARAM* dataArray = nullptr;
    if (rows) {
        // Allocated even when nothing is selected, so a caller that passed a pointer has to free
        // the block whatever the count is.
        rowArray = static_cast<int*>(GlobalAlloc(GMEM_FIXED, slots * sizeof(int)));
        *rows = rowArray;
    }
    if (data) {
        dataArray = static_cast<LPARAM*>(GlobalAlloc(GMEM_FIXED, slots * sizeof(LPARAM)));
        *data = dataArray;
    }
    // The search excludes its starting row, so -1 lets row 0 be found and each hit starts the next
    // search: with rows 2 and 5 selected it goes -1, 2, 5.
    int row = -1;
    for (int i = 0; i < n; ++i) {
        row = static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
        if (row < 0)
            break;
        if (rowArray)
            rowArray[i] = row;
        if (dataArray)
            dataArray[i] = GetItemData(row);
    }
    if (count)
        *count = n;
    return n;
}

int CListViewLite::FindRowByData(LPARAM data)
{
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = data;
    // Starting after -1 covers the list from its first row; only the row data is compared, not the
    // text.
    return static_cast<int>(SendMessage(LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

void CListViewLite::UseGridRows()
{
    // A mask of 0 applies the value to all extended list styles, so any that were set before and
    // are not named here are cleared.
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // The window's own extended styles are read first and added to, so the others survive.
    SetWindowLongW(m_hWnd, GWL_EXSTYLE, GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
}

int CListViewLite::ClientWidth()
{
    RECT client{};
    GetClientRect(&client);
    return static_cast<int>(client.right - client.left);
}

void CListViewLite::SetColumns(std::initializer_list<Column> columns)
{
    WPARAM index = 0;
    for (const Column& c : columns) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        column.cx = c.width;
        column.pszText = const_cast<LPWSTR>(c.header);
        SendMessage(LVM_INSERTCOLUMNW, index++, reinterpret_cast<LPARAM>(&column));
    }
}
