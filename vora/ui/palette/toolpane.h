// CToolPane: the custom-drawn list of task groups that fills the tool palette.
//
// Groups have a header row (a 9x9 expander box and a bold caption) and, while
// expanded, one row per item with a 16x16 icon and its text. The pane paints
// off screen, scrolls with a vertical bar of its own (created on first need),
// highlights the item last pressed and tells its owner of a press and release
// inside one item with WM_NOTIFY (TPN_ITEMCLICK). It knows nothing about what
// an item does.
#pragma once

#include <string>
#include <vector>

#include "arx/afx.h"
#include "arx/commctrl.h"

// The pane's scroll bar's control id.
#define IDC_PANESCROLL 1000
// The item notification's code.
#define TPN_ITEMCLICK 33254u

// What the item notification carries: the pane's window, its control id, the
// code and the clicked item's id. It lives only for the call.
struct NMTOOLPANE {
    NMHDR hdr;
    int iItem;
};

struct ToolItem {
    int id = 0; // also the index of its icon
    std::wstring text;
    RECT rect{}; // its row as last painted, client pixels; all zero until then
};

struct ToolGroup {
    int id = 0;
    std::wstring name;
    bool collapsed = false;
    std::vector<ToolItem> items;
    RECT boxRect{};     // the expander box as last painted; empty while not drawn
    RECT captionRect{}; // the caption area as last painted
};

class CToolPane : public CWnd {
public:
    // No window yet; reads the system colours once.
    CToolPane();
    ~CToolPane() override;

    // Creates the pane's window of the framework's default class (which
    // reports double clicks), style WS_CHILD | WS_VISIBLE, as a child of
    // `parent` with control id `id`.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // The framework's own call, for owners that spell the class and title
    // out (null for the default class).
    using CWnd::Create;

    // Inserts a group in front of the group whose id is `before`, or last
    // when none has it (-1); answers the new group's id (0, 1, ...).
    int AddGroup(const std::wstring& name, bool collapsed = false, int before = -1);
    // Appends an item to the group; answers its id (counted across all
    // groups), or -1 when no group has that id or the group already holds
    // an item of that exact text (no id is used up then).
    int AddItem(int group, const std::wstring& text);
    // The item with that id in any group, collapsed or not; null for none.
    const ToolItem* FindItem(int id) const;
    // The vertical scroll offset in pixels: the bar's position while its
    // window exists and is enabled, else 0.
    int ScrollOffset() const;
    // Recomputes the content height and the scroll bar; repaints.
    void UpdateScrollState();

    const std::vector<ToolGroup>& groups() const { return m_groups; }
    int highlightedItem() const { return m_highlighted; }
    int rowHeight() const { return m_rowHeight; }
    bool scrollBarShown() const { return m_scrollShown; }
    HWND scrollBar() const { return m_scrollBar.GetSafeHwnd(); }
    HIMAGELIST imageList() const { return m_images; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;

private:
    void preparePane();
    void paint();
    void drawItem(CDC& dc, const ToolItem& item, int y, int width);
    void press(POINT at);
    void release(POINT at);
    void scroll(UINT request, int thumb, HWND bar);
    void wheel(int distance);
    void size();
    void notifyItem(int item);

    CScrollBar m_scrollBar;
    bool m_scrollShown = false;
    int m_nextGroup = 0;
    int m_nextItem = 0;
    std::vector<ToolGroup> m_groups;
    int m_highlighted = -1;
    CFont m_normalFont;
    CFont m_boldFont;
    int m_rowHeight = 0;
    COLORREF m_itemText;
    COLORREF m_headerText;
    COLORREF m_background;
    COLORREF m_headerBand;
    COLORREF m_highlight;
    COLORREF m_highlightText;
    HIMAGELIST m_images = nullptr;
};
