// The report-style list view control (WC_LISTVIEWW): columns, rows with
// their cells, data and states, selection, and the notifications to the
// parent.
//
// The control keeps its rows as plain records; a front end reads them
// through listViewContents and draws them. Mouse input comes from the front
// end through pressRow and doubleClickRow. Every state change is applied
// to one row and notified before the next row changes, so a parent that
// reads the list while handling a notification sees the list as it is.
// Left out: views other than the report view, images (accepted, kept, not
// drawn), keyboard navigation, scrolling, hit-test messages.
#include "win/listview.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "../internal.h"
#include "arx/keyboard.h"
#include "win/keyboard.h"
#include "win/winsys.h"

namespace arx::win {

namespace {

struct Row {
    std::vector<std::wstring> cells; // cells[0] the item's text; missing cells are empty
    LPARAM data = 0;
    // Holds only bits of kStates: a new row starts at 0 and later changes pass through setRowState
    // or pressRow, which bring in no others.
    UINT state = 0;
    int image = 0;
};

// firstRow maps item data to the first row holding it, for LVM_FINDITEMW.
// Appending a row and deleting the last one keep it current; any other
// change to the rows' order or data marks it stale, and the next find
// rebuilds it.
struct ListView {
    std::vector<ListColumnView> columns;
    std::vector<Row> rows;
    DWORD extendedStyle = 0;
    std::unordered_map<LPARAM, std::size_t> firstRow;
    // While this is set, firstRow is empty, so a rebuild can fill it without clearing it first.
    bool indexStale = false;
};

constexpr UINT kStates = LVIS_FOCUSED | LVIS_SELECTED;

// One record per list window, from WM_CREATE to WM_NCDESTROY. Each is held by pointer, so its
// address does not move when other lists come or go.
std::unordered_map<HWND, std::unique_ptr<ListView>>& lists()
{
    static std::unordered_map<HWND, std::unique_ptr<ListView>> map;
    return map;
}

// Null when the window is not a list or no longer exists. A notification runs the parent's code,
// which may destroy the list or its rows, so the loops that notify call this again at each step
// instead of keeping the pointer.
ListView* listOf(HWND hwnd)
{
    auto it = lists().find(hwnd);
    return it == lists().end() || !IsWindow(hwnd) ? nullptr : it->second.get();
}

void markIndexStale(ListView& list)
{
    list.indexStale = true;
    list.firstRow.clear();
}

const std::unordered_map<LPARAM, std::size_t>& dataIndex(ListView& list)
{
    if (list.indexStale) {
        // emplace leaves an existing entry alone, so walking upwards keeps the lowest row: data 7,
        // 9, 7 gives 7 at row 0 and 9 at row 1.
        for (std::size_t i = 0; i < list.rows.size(); ++i)
            list.firstRow.emplace(list.rows[i].data, i);
        list.indexStale = false;
    }
    return list.firstRow;
}

bool singleSelection(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & LVS_SINGLESEL) != 0; }

bool hasRow(const ListView& list, int row) { return row >= 0 && static_cast<std::size_t>(row) < list.rows.size(); }

// A sub-item exists when it has a column; the item itself always does.
bool hasCell(const ListView& list, int column)
{
    return column == 0 || (column > 0 && static_cast<std::size_t>(column) < list.columns.size());
}

const std::wstring& cellText(const Row& row, int column)
{
    // Static, so the returned reference stays valid after the call.
    static const std::wstring empty;
    const auto c = static_cast<std::size_t>(column);
    return c < row.cells.size() ? row.cells[c] : empty;
}

void setCellText(Row& row, int column, LPCWSTR text)
{
    // Rows grow only when a cell is written: setting column 3 of a row with one cell makes four,
    // with 1 and 2 empty. The callers check the column first, so it is not negative here.
    const auto c = static_cast<std::size_t>(column);
    if (row.cells.size() <= c)
        row.cells.resize(c + 1);
    row.cells[c] = text ? text : L"";
}

// Copies at most capacity - 1 units and a terminator; the number copied.
int copyText(const std::wstring& text, LPWSTR buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return 0;
    // With a capacity of 4, "Layer" is cut to "Lay" and 3 is returned; a capacity of 1 writes just
    // the terminator.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// The header must be the first member of the record the parent expects, such as NMLISTVIEW,
// because the parent gets only its address and casts it by code. SendMessageW returns after the
// parent has handled it, so the record may live on the caller's stack. The list may be gone by
// then.
LRESULT notifyParent(HWND hwnd, NMHDR& header)
{
    header.hwndFrom = hwnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    HWND parent = GetParent(hwnd);
    if (parent == nullptr)
        return 0;
    return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// Gives the row its new states and tells the parent, when they differ.
void changeRowState(HWND hwnd, int row, UINT newState)
{
    ListView* list = listOf(hwnd);
    if (list == nullptr || !hasRow(*list, row))
        return;
    Row& r = list->rows[static_cast<std::size_t>(row)];
    const UINT oldState = r.state;
    // An unchanged state sends nothing, so a parent that sets the same state again from its
    // handler does not start an endless round.
    if (oldState == newState)
        return;
    // Stored before anyone is told, so a handler that reads the row gets the new state.
    r.state = newState;
    notify(&WindowObserver::windowChanged, hwnd);
    NMLISTVIEW record{};
    record.hdr.code = LVN_ITEMCHANGED;
    record.iItem = row;
    record.uNewState = newState & kStates;
    record.uOldState = oldState & kStates;
    record.uChanged = LVIF_STATE;
    record.lParam = r.data;
    notifyParent(hwnd, record.hdr);
}

// Sets the states under the mask on one row. A row that gains the focus
// takes it from the focused row, one that gains the selection in a single
// selection list takes it from the selected row; those rows change first.
void setRowState(HWND hwnd, int row, UINT state, UINT mask)
{
    // Other state bits are dropped here and never reach the row.
    mask &= kStates;
    ListView* list = listOf(hwnd);
    if (list == nullptr || !hasRow(*list, row))
        return;
    const UINT oldState = list->rows[static_cast<std::size_t>(row)].state;
    // Bits outside the mask survive: a focused row given LVIS_SELECTED under a mask of
    // LVIS_SELECTED ends up with both.
    const UINT newState = (oldState & ~mask) | (state & mask);
    // Only bits the row did not have before are taken from others; setting the focus on the
    // focused row disturbs no one.
    const UINT gained = newState & ~oldState;
    UINT taken = gained & LVIS_FOCUSED;
    if (singleSelection(hwnd))
        taken |= gained & LVIS_SELECTED;
    // If row 0 is focused and selected and row 2 is given both, a single selection list first
    // clears row 0 completely. A multiple selection list takes just the focus from it, and row 0
    // stays selected.
    if (taken != 0)
        for (std::size_t i = 0; (list = listOf(hwnd)) != nullptr && i < list->rows.size(); ++i)
            if (static_cast<int>(i) != row && (list->rows[i].state & taken) != 0)
                changeRowState(hwnd, static_cast<int>(i), list->rows[i].state & ~taken);
    changeRowState(hwnd, row, newState);
}

// ----- the handlers ----------------------------------------------------------

LRESULT onCreate(HWND hwnd)
{
    // Rows and columns can be stored from here on; until then listOf finds no record and messages
    // get the default handling.
    lists()[hwnd] = std::make_unique<ListView>();
    return 0;
}

void onDestroy(HWND hwnd) { lists().erase(hwnd); }

LRESULT onInsertColumn(HWND hwnd, ListView& list, WPARAM index, const LVCOLUMNW* column)
{
    if (column == nullptr)
        return -1;
    // A field whose mask bit is clear keeps the value a new ListColumnView starts with.
    ListColumnView c;
    if (column->mask & LVCF_TEXT)
        c.title = column->pszText ? column->pszText : L"";
    if (column->mask & LVCF_WIDTH)
        c.width = column->cx;
    if (column->mask & LVCF_FMT)
        c.format = column->fmt;
    // An index past the end appends. A negative one arrives as a huge unsigned number and so
    // appends too. The position really used is returned.
    const std::size_t at = std::min(static_cast<std::size_t>(index), list.columns.size());
    // A column put in at 1 turns the cells {a, b} into {a, empty, b}; a row with no cell at that
    // position needs no shift.
    list.columns.insert(list.columns.begin() + static_cast<std::ptrdiff_t>(at), c);
    // Cells move with their columns.
    for (Row& r : list.rows)
        if (at < r.cells.size())
            r.cells.insert(r.cells.begin() + static_cast<std::ptrdiff_t>(at), std::wstring());
    notify(&WindowObserver::windowChanged, hwnd);
    return static_cast<LRESULT>(at);
}

LRESULT onInsertItem(HWND hwnd, ListView& list, const LVITEMW* item)
{
    // Only whole items can be inserted; text for the other columns is set afterwards.
    if (item == nullptr || item->iSubItem != 0 || item->iItem < 0)
        return -1;
    Row r;
    if (item->mask & LVIF_TEXT)
        setCellText(r, 0, item->pszText);
    if (item->mask & LVIF_PARAM)
        r.data = item->lParam;
    if (item->mask & LVIF_IMAGE)
        r.image = item->iImage;
    // Item 99 in a list of three rows becomes row 3, and that is the number returned.
    const std::size_t at = std::min(static_cast<std::size_t>(item->iItem), list.rows.size());
    // Decided before the insertion, while the old row count and r.data can still be read. A row
    // put before others shifts their positions, which spoils the index. An appended row just adds
    // its data, and emplace keeps an earlier row that holds the same value.
    if (at < list.rows.size())
        markIndexStale(list);
    else if (!list.indexStale)
        list.firstRow.emplace(r.data, at);
    list.rows.insert(list.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(r));
    notify(&WindowObserver::windowChanged, hwnd);
    // The row is in the list by now, which setRowState needs: it looks the row up by number.
    const int row = static_cast<int>(at);
    // States given at insertion are set as LVM_SETITEMSTATE sets them.
    if (item->mask & LVIF_STATE)
        setRowState(hwnd, row, item->state, item->stateMask);
    return row;
}

LRESULT onSetItem(HWND hwnd, ListView& list, const LVITEMW* item)
{
    if (item == nullptr || !hasRow(list, item->iItem) || !hasCell(list, item->iSubItem))
        return FALSE;
    Row& r = list.rows[static_cast<std::size_t>(item->iItem)];
    if (item->mask & LVIF_TEXT)
        setCellText(r, item->iSubItem, item->pszText);
    // Data, image and states belong to the item as a whole, so a call for another column changes
    // its text alone.
    if (item->iSubItem == 0) {
        // Writing the same data again keeps the index usable.
        if ((item->mask & LVIF_PARAM) && r.data != item->lParam) {
            r.data = item->lParam;
            markIndexStale(list);
        }
        if (item->mask & LVIF_IMAGE)
            r.image = item->iImage;
    }
    notify(&WindowObserver::windowChanged, hwnd);
    // Comes last because it can run the parent's code, after which neither list nor r may be used.
    if (item->iSubItem == 0 && (item->mask & LVIF_STATE))
        setRowState(hwnd, item->iItem, item->state, item->stateMask);
    return TRUE;
}

LRESULT onGetItem(const ListView& list, LVITEMW* item)
{
    if (item == nullptr || !hasRow(list, item->iItem) || !hasCell(list, item->iSubItem))
        return FALSE;
    const Row& r = list.rows[static_cast<std::size_t>(item->iItem)];
    if (item->mask & LVIF_TEXT)
        copyText(cellText(r, item->iSubItem), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_PARAM)
        item->lParam = r.data;
    if (item->mask & LVIF_IMAGE)
        item->iImage = r.image;
    // Bits outside the caller's mask come back as 0, whatever the row holds.
    if (item->mask & LVIF_STATE)
        item->state = r.state & item->stateMask;
    return TRUE;
}

LRESULT onSetItemText(HWND hwnd, ListView& list, WPARAM row, const LVITEMW* item)
{
    // The row number travels in an unsigned parameter; the signed casts turn -1 back into a
    // negative number, which hasRow refuses.
    const int index = static_cast<int>(static_cast<LPARAM>(row));
    if (item == nullptr || !hasRow(list, index) || !hasCell(list, item->iSubItem))
        return FALSE;
    setCellText(list.rows[static_cast<std::size_t>(index)], item->iSubItem, item->pszText);
    notify(&WindowObserver::windowChanged, hwnd);
    return TRUE;
}

LRESULT onGetItemText(const ListView& list, WPARAM row, LVITEMW* item)
{
    const int index = static_cast<int>(static_cast<LPARAM>(row));
    if (item == nullptr || !hasRow(list, index) || !hasCell(list, item->iSubItem))
        return 0;
    return copyText(cellText(list.rows[static_cast<std::size_t>(index)], item->iSubItem), item->pszText,
                    item->cchTextMax);
}

LRESULT onDeleteItem(HWND hwnd, ListView& list, WPARAM row)
{
    const int index = static_cast<int>(static_cast<LPARAM>(row));
    if (!hasRow(list, index))
        return FALSE;
    const auto at = static_cast<std::size_t>(index);
    // Removing any row but the last moves the rows behind it, so the positions in the index no
    // longer hold.
    if (at + 1 < list.rows.size()) {
        markIndexStale(list);
    } else if (!list.indexStale) {
        auto it = list.firstRow.find(list.rows[at].data);
        // The last row may share its data with an earlier one. With data 7, 7, deleting row 1 must
        // leave the entry that points to row 0.
        if (it != list.firstRow.end() && it->second == at)
            list.firstRow.erase(it);
    }
    list.rows.erase(list.rows.begin() + index);
    notify(&WindowObserver::windowChanged, hwnd);
    return TRUE;
}

LRESULT onDeleteAllItems(HWND hwnd, ListView& list)
{
    list.rows.clear();
    list.firstRow.clear();
    // An empty index is the right one for an empty list, so the next find has nothing to rebuild.
    list.indexStale = false;
    notify(&WindowObserver::windowChanged, hwnd);
    return TRUE;
}

LRESULT onGetNextItem(const ListView& list, WPARAM start, LPARAM flags)
{
    // The LVNI_ flags for focus and selection have the same values as the LVIS_ states, so they
    // compare directly. Direction flags are masked away. With no state asked for, every row
    // matches and the next row is the answer; with both, a row needs both.
    const UINT wanted = LOWORD(static_cast<DWORD_PTR>(flags)) & kStates;
    // The search begins after the start row: -1 begins at row 0, 4 at row 5. Anything below -1
    // counts as -1.
    const int from = std::max(-1, static_cast<int>(static_cast<LPARAM>(start)));
    for (std::size_t i = static_cast<std::size_t>(from + 1); i < list.rows.size(); ++i)
        if ((list.rows[i].state & wanted) == wanted)
            return static_cast<LRESULT>(i);
    return -1;
}

LRESULT onFindItem(ListView& list, WPARAM start, const LVFINDINFOW* find)
{
    // Items are found by their data alone; a search by text, or with further flags, finds nothing.
    if (find == nullptr || find->flags != LVFI_PARAM)
        return -1;
    const int from = std::max(-1, static_cast<int>(static_cast<LPARAM>(start)));
    const auto& index = dataIndex(list);
    auto it = index.find(find->lParam);
    if (it == index.end())
        return -1;
    // The index knows just the first row with this data, which answers the search if it lies after
    // the start. With 7 in rows 0 and 4 and a start of 0, it says row 0, so the scan below goes on
    // from row 1 and finds row 4.
    if (static_cast<int>(it->second) > from)
        return static_cast<LRESULT>(it->second);
    for (std::size_t i = static_cast<std::size_t>(from + 1); i < list.rows.size(); ++i)
        if (list.rows[i].data == find->lParam)
            return static_cast<LRESULT>(i);
    return -1;
}

LRESULT onSetItemState(HWND hwnd, const ListView& list, WPARAM row, const LVITEMW* item)
{
    const int index = static_cast<int>(static_cast<LPARAM>(row));
    if (item == nullptr || (index != -1 && !hasRow(list, index)))
        return FALSE;
    if (index != -1) {
        setRowState(hwnd, index, item->state, item->stateMask);
        return TRUE;
    }
    // Index -1 addresses every row. Only one row can hold the focus, so focusing all of them
    // passes it along and leaves it on the last; in a single selection list the selection moves
    // the same way.
    for (std::size_t i = 0; listOf(hwnd) != nullptr && i < listOf(hwnd)->rows.size(); ++i)
        setRowState(hwnd, static_cast<int>(i), item->state, item->stateMask);
    return TRUE;
}

LRESULT onGetItemState(const ListView& list, WPARAM row, LPARAM mask)
{
    const int index = static_cast<int>(static_cast<LPARAM>(row));
    if (!hasRow(list, index))
        return 0;
    return static_cast<LRESULT>(list.rows[static_cast<std::size_t>(index)].state & static_cast<UINT>(mask));
}

LRESULT onGetSelectedCount(const ListView& list)
{
    return std::count_if(list.rows.begin(), list.rows.end(), [](const Row& r) { return r.state & LVIS_SELECTED; });
}

LRESULT onSetExtendedStyle(HWND hwnd, ListView& list, WPARAM mask, LPARAM style)
{
    const DWORD previous = list.extendedStyle;
    // A mask of 0 replaces the whole style. Otherwise only masked bits change: 0x21 with mask 0x20
    // and style 0 becomes 0x01.
    const DWORD change = mask == 0 ? ~DWORD(0) : static_cast<DWORD>(mask);
    list.extendedStyle = (previous & ~change) | (static_cast<DWORD>(style) & change);
    notify(&WindowObserver::windowChanged, hwnd);
    return static_cast<LRESULT>(previous);
}

} // namespace

LRESULT listViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before the lookup, since the record does not exist yet.
    if (message == WM_CREATE)
        return onCreate(hwnd);
    // Once the record is erased the lookup below fails, so the message still reaches
    // DefWindowProcW.
    if (message == WM_NCDESTROY)
        onDestroy(hwnd);
    ListView* list = listOf(hwnd);
    if (list == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Just a cast: lParam is a pointer to an item in some messages only, and the others do not use
    // this variable.
    auto* item = reinterpret_cast<LVITEMW*>(lParam);
    switch (message) {
    case LVM_INSERTCOLUMNW: return onInsertColumn(hwnd, *list, wParam, reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_INSERTITEMW: return onInsertItem(hwnd, *list, item);
    case LVM_SETITEMW: return onSetItem(hwnd, *list, item);
    case LVM_GETITEMW: return onGetItem(*list, item);
    case LVM_SETITEMTEXTW: return onSetItemText(hwnd, *list, wParam, item);
    case LVM_GETITEMTEXTW: return onGetItemText(*list, wParam, item);
    case LVM_DELETEITEM: return onDeleteItem(hwnd, *list, wParam);
    case LVM_DELETEALLITEMS: return onDeleteAllItems(hwnd, *list);
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(list->rows.size());
    case LVM_FINDITEMW: return onFindItem(*list, wParam, reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_GETNEXTITEM: return onGetNextItem(*list, wParam, lParam);
    case LVM_SETITEMSTATE: return onSetItemState(hwnd, *list, wParam, item);
    case LVM_GETITEMSTATE: return onGetItemState(*list, wParam, lParam);
    case LVM_GETSELECTEDCOUNT: return onGetSelectedCount(*list);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return onSetExtendedStyle(hwnd, *list, wParam, lParam);
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(list->extendedStyle);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool listViewClassRegistered()
{
    // The list view is one of the built-in control classes (classes.cpp).
    WNDCLASSEXW wc{};
    // Comparing the procedure rules out another class of the same name. The lookup registers the
    // built-in classes when needed, so this can be asked before any window is made.
    return GetClassInfoExW(hostInstance(), WC_LISTVIEWW, &wc) && wc.lpfnWndProc == &listViewProc;
}

bool listViewContents(HWND hwnd, ListViewContents& out)
{
    const ListView* list = listOf(hwnd);
    if (list == nullptr)
        return false;
    // Everything is copied, so the caller's picture does not follow later changes. When the window
    // is not a list, out is left as it was.
    out.style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    out.extendedStyle = list->extendedStyle;
    out.columns = list->columns;
    out.rows.clear();
    // Each row gets one cell per column, padded with empty text, and at least one even without
    // columns. Stored cells beyond the last column are not shown.
    const std::size_t cells = std::max<std::size_t>(1, list->columns.size());
    for (const Row& r : list->rows) {
        ListRowView row;
        for (std::size_t c = 0; c < cells; ++c)
            row.cells.push_back(cellText(r, static_cast<int>(c)));
        row.data = r.data;
        row.state = r.state;
        out.rows.push_back(std::move(row));
    }
    return true;
}

bool pressRow(HWND hwnd, int row, bool control)
{
    ListView* list = listOf(hwnd);
    if (list == nullptr)
        return false;
    if (!hasRow(*list, row)) {
        // A press outside the rows: with Control it changes nothing, without it the selection is
        // cleared but the focus stays where it is.
        if (control)
            return true;
        for (std::size_t i = 0; (list = listOf(hwnd)) != nullptr && i < list->rows.size(); ++i)
            changeRowState(hwnd, static_cast<int>(i), list->rows[i].state & ~UINT(LVIS_SELECTED));
        return true;
    }
    const UINT old = list->rows[static_cast<std::size_t>(row)].state;
    if (control) {
        // Control flips the selection of this row and moves the focus to it. Other rows stay
        // selected, except in a single selection list, where setRowState clears the selected one
        // if this row gains the selection.
        setRowState(hwnd, row, (old ^ LVIS_SELECTED) | LVIS_FOCUSED, kStates);
        return true;
    }
    // The other rows give up their states first, so the parent is not told of the new row while an
    // old one still holds the focus.
    for (std::size_t i = 0; (list = listOf(hwnd)) != nullptr && i < list->rows.size(); ++i)
        if (static_cast<int>(i) != row)
            changeRowState(hwnd, static_cast<int>(i), list->rows[i].state & ~kStates);
    changeRowState(hwnd, row, kStates);
    return true;
}

SelectRowsResult selectRows(HWND hwnd, const std::vector<int>& rows)
{
    const ListView* list = listOf(hwnd);
    if (list == nullptr)
        return SelectRowsResult::kNotAList;
    // The rows are all checked before anything changes, so a refused call leaves the list as it
    // was.
    for (int r : rows)
        if (!hasRow(*list, r))
            return SelectRowsResult::kNoSuchRow;
    std::vector<int> wanted = rows;
    std::sort(wanted.begin(), wanted.end());
    // Duplicates are removed for this count only: {2, 2} is one row and allowed in a single
    // selection list. The presses below follow the caller's order.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (wanted.size() > 1 && singleSelection(hwnd))
        return SelectRowsResult::kSingleSelection;
    if (rows.empty()) {
        (void)pressRow(hwnd, -1, false);
        return SelectRowsResult::kOk;
    }
    (void)pressRow(hwnd, rows.front(), false);
    // The first press was plain and dropped the old selection; these add to it. A Control press
    // flips, so in {1, 3, 3} the second 3 must be skipped or it would deselect the row again. The
    // row is checked once more because a handler may have removed it.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        list = listOf(hwnd);
        if (list == nullptr)
            break;
        if (hasRow(*list, rows[i]) && !(list->rows[static_cast<std::size_t>(rows[i])].state & LVIS_SELECTED))
            (void)pressRow(hwnd, rows[i], true);
    }
    return SelectRowsResult::kOk;
}

bool doubleClickRow(HWND hwnd, int row, bool control)
{
    // A person double-clicking with Control holds the key throughout, so a
    // parent that asks the key state while it handles the clicks sees it.
    struct ControlHeld {
        // True only if this guard pressed the key. A key that was already down is left down at the
        // end.
        bool taken;
        explicit ControlHeld(bool control) : taken(control && (GetAsyncKeyState(VK_CONTROL) & 0x8000) == 0)
        {
            if (taken)
                setKeyDown(VK_CONTROL, true);
        }
        // Releases the key on every way out, including the early returns.
        ~ControlHeld()
        {
            if (taken)
                setKeyDown(VK_CONTROL, false);
        }
    } held(control);
    // Each press notifies the parent as a single click does. With Control the two flips cancel
    // out, so the row ends focused and, unless a handler steps in, selected or not as before.
    if (!pressRow(hwnd, row, control) || !pressRow(hwnd, row, control))
        return false;
    const ListView* list = listOf(hwnd);
    // The second press destroyed the list; both presses were delivered, so this counts as done
    // although no double-click can be sent.
    if (list == nullptr)
        return true;
    NMITEMACTIVATE record{};
    record.hdr.code = NM_DBLCLK;
    // Tested after the presses, since their handlers may have deleted the row; a missing row is
    // reported as -1 with data 0.
    record.iItem = hasRow(*list, row) ? row : -1;
    record.lParam = hasRow(*list, row) ? list->rows[static_cast<std::size_t>(row)].data : 0;
    record.uKeyFlags = control ? LVKF_CONTROL : 0;
    notifyParent(hwnd, record.hdr);
    return true;
}

} // namespace arx::win
