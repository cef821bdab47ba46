// The report-style list view control as the module calls it: its class name,
// styles, messages, item and column records, and the notifications it sends
// to its parent; and image lists of icons (at the end).
//
// A row is an item addressed by its zero-based index; column 0 shows the
// item's own text, column n its sub-item n. Texts are counted in wchar_t
// units (the platform counts UTF-16 units; a character outside the basic
// plane is one unit here). What is left out: icon, small-icon and list views,
// image lists in list views, groups, tiles, editing labels in place, sorting, owner data,
// callback texts, header and hit-test messages, and every notification but
// the two below.
#pragma once

#include "arx/winuser.h"

#define WC_LISTVIEWW L"SysListView32"

// Window styles of the control (the view is always the report view here).
#define LVS_REPORT 0x0001
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008

// Extended list view styles (LVM_SETEXTENDEDLISTVIEWSTYLE).
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_FULLROWSELECT 0x00000020

// Which members of LVITEMW a message reads or fills.
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008

// Item states. A list has at most one focused row; a list with LVS_SINGLESEL
// at most one selected row.
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002

// LVM_GETNEXTITEM flags: the next row after the start that has all the
// states asked for (LVNI_ALL: any row).
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

// LVFINDINFOW::flags: what LVM_FINDITEMW matches (only the item data here).
#define LVFI_PARAM 0x0001

// Which members of LVCOLUMNW LVM_INSERTCOLUMNW reads.
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

// NMITEMACTIVATE::uKeyFlags: the keys held at the click.
#define LVKF_ALT 0x0001
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT 0x0004

// An item or a sub-item. iSubItem 0 is the item itself; lParam and state
// belong to the item. pszText and cchTextMax: the text to set, or the
// caller's buffer and its capacity in units (terminator included) to fill.
struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
using LPLVITEMW = LVITEMW*;

// What LVM_FINDITEMW looks for: with LVFI_PARAM, a row whose item data is
// lParam. The text, point and direction members are not read here.
struct LVFINDINFOW {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};
using LPLVFINDINFOW = LVFINDINFOW*;

// A column: format, width in pixels, header text.
struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
};
using LPLVCOLUMNW = LVCOLUMNW*;

#define LVM_FIRST 0x1000
// Answers the number of rows.
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
// wParam row: deletes it; FALSE for a row that does not exist. No
// LVN_ITEMCHANGED is sent for the deleted row, selected or not.
#define LVM_DELETEITEM (LVM_FIRST + 8)
// Deletes every row (and sends no LVN_ITEMCHANGED); TRUE.
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
// wParam start row (-1: from the first row), LOWORD(lParam) LVNI_ flags:
// the index of the next row after the start with those states, -1 if none.
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
// wParam row (-1: every row), lParam LVITEMW* with state and stateMask:
// sets the states under the mask, with an LVN_ITEMCHANGED for each row
// whose state changed. FALSE for a row that does not exist.
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
// wParam row, lParam mask: the row's states under the mask (0 for a row
// that does not exist).
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
// Answers the number of selected rows.
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
// wParam the styles to change (0: all), lParam their new values; answers
// the previous extended styles.
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
// lParam LVITEMW* naming iItem and iSubItem: fills what the mask asks for
// (the text cut to cchTextMax - 1 units and terminated). FALSE for a row or
// column that does not exist.
#define LVM_GETITEMW (LVM_FIRST + 75)
// lParam LVITEMW*: sets what the mask names on iItem (text on iSubItem).
// FALSE for a row or column that does not exist.
#define LVM_SETITEMW (LVM_FIRST + 76)
// lParam LVITEMW* with iSubItem 0: inserts a row at iItem (at or past the
// end: appended); answers its index, -1 on failure.
#define LVM_INSERTITEMW (LVM_FIRST + 77)
// wParam start row (-1: from the first row), lParam LVFINDINFOW*: the index
// of the first row after the start that matches, -1 if none (or for flags
// other than LVFI_PARAM).
#define LVM_FINDITEMW (LVM_FIRST + 83)
// wParam index (at or past the end: appended), lParam LVCOLUMNW*: answers
// the new column's index, -1 on failure.
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
// wParam row, lParam LVITEMW* with iSubItem, pszText and cchTextMax: copies
// the cell's text, cut to cchTextMax - 1 units and terminated; answers the
// number of units copied. A row or column that does not exist, a null
// buffer or no room answer 0 and leave the buffer untouched.
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
// wParam row, lParam LVITEMW* with iSubItem and pszText: sets the cell's
// text; FALSE for a row or column that does not exist.
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

// Notification codes (NMHDR::code) the control sends its parent.
#define NM_FIRST 0u
#define NM_DBLCLK (NM_FIRST - 3u)
#define LVN_FIRST (0u - 100u)
#define LVN_ITEMCHANGED (LVN_FIRST - 1u)

// LVN_ITEMCHANGED: row iItem's states went from uOldState to uNewState
// (uChanged LVIF_STATE); lParam is the row's data.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// NM_DBLCLK: the row double-clicked, -1 below the rows; lParam the row's
// data (0 below the rows); uKeyFlags the LVKF_ keys held.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;
// ----- image lists ---------------------------------------------------------
// A list of images of one size. An icon added to it is scaled to that size.
struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;
#define ILC_MASK 0x00000001
#define ILC_COLOR32 0x00000020
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
// Null for sizes that are not positive. `initial` and `grow` only size the
// storage.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Replaces image `index` with the icon, or appends it for index -1; answers
// the image's index, -1 on failure (no such list, icon or index).
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// Draws image `index` with its top left at (x, y); FALSE for an index the
// list does not hold.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
