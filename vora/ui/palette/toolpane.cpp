// CToolPane: groups of task items, painted off screen, scrolled by a bar of
// its own, reporting a press and release inside an item to its owner.
#include "ui/palette/toolpane.h"

#include <algorithm>
#include <cstdlib>

#include "app/application.h"

namespace {

// DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX: captions and
// item texts.
constexpr UINT kRowText = 0x8824;
// DT_CENTER | DT_WORDBREAK | DT_NOPREFIX: the empty pane's text.
constexpr UINT kEmptyText = 0x811;

// The icon resources in image order: image index = item id.
constexpr int kIconIds[] = {108, 104, 103, 102, 109, 106};

// Touching edges do not count as an overlap: a row that ends at y = 0 or starts at the client's
// bottom edge is skipped by paint.
bool intersects(const RECT& a, const RECT& b)
{
    RECT common;
    return IntersectRect(&common, &a, &b) != FALSE;
}

} // namespace

CToolPane::CToolPane()
    : m_itemText(GetSysColor(COLOR_WINDOWTEXT)), m_headerText(GetSysColor(COLOR_WINDOWTEXT)),
      m_background(GetSysColor(COLOR_WINDOW)), m_headerBand(GetSysColor(COLOR_BTNFACE)),
      m_highlight(GetSysColor(COLOR_HIGHLIGHT)), m_highlightText(GetSysColor(COLOR_HIGHLIGHTTEXT))
{}

CToolPane::~CToolPane()
{
    // While this object is whole, so that WM_DESTROY reaches it.
    if (m_hWnd != nullptr)
        DestroyWindow();
    // WM_DESTROY frees the list and clears the pointer, so this check keeps it from being
    // destroyed twice.
    if (m_images != nullptr)
        ImageList_Destroy(m_images);
}

BOOL CToolPane::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CToolPane::AddGroup(const std::wstring& name, bool collapsed, int before)
{
    ToolGroup group;
    group.id = m_nextGroup;
    group.name = name;
    group.collapsed = collapsed;
    // Ids start at 0, so -1 matches no group and the search ends at end(), where the insert
    // appends. Ids follow the order of creation, not of display: a group inserted in front does
    // not renumber the others.
    const auto at =
        std::find_if(m_groups.begin(), m_groups.end(), [before](const ToolGroup& g) { return g.id == before; });
    m_groups.insert(at, std::move(group));
    UpdateScrollState();
    return m_nextGroup++;
}

int CToolPane::AddItem(int group, const std::wstring& text)
{
    const auto g =
        std::find_if(m_groups.begin(), m_groups.end(), [group](const ToolGroup& x) { return x.id == group; });
    if (g == m_groups.end())
        return -1;
    if (std::any_of(g->items.begin(), g->items.end(), [&text](const ToolItem& i) { return i.text == text; }))
        return -1;
    ToolItem item;
    // The number is taken only after both checks have passed, so refused items leave no gap and
    // the ids stay in step with the icon order.
    item.id = m_nextItem++;
    item.text = text;
    g->items.push_back(std::move(item));
    UpdateScrollState();
    return g->items.back().id;
}

// The pointer leads into a group's item vector, and a later AddItem to that group may move the
// items. Use it at once, as release does, rather than keeping it.
const ToolItem* CToolPane::FindItem(int id) const
{
    for (const ToolGroup& g : m_groups)
        for (const ToolItem& i : g.items)
            if (i.id == id)
                return &i;
    return nullptr;
}

// A bar that is no longer needed is disabled and hidden but not reset, so its old position could
// remain. Testing for enabled makes the content start at 0 again once it fits.
int CToolPane::ScrollOffset() const
{
    if (m_scrollBar.GetSafeHwnd() != nullptr && m_scrollBar.IsWindowEnabled())
        return m_scrollBar.GetScrollPos();
    return 0;
}

void CToolPane::UpdateScrollState()
{
    // Without a window there is nothing to measure or show: the state is
    // worked out again when the window is sized.
    if (m_hWnd == nullptr)
        return;
    // Read before the bar is changed below, so that an enabled bar keeps its place when groups,
    // items or the window's size change.
    const int offset = ScrollOffset();
    int content = 0;
    // A collapsed group counts as its header alone. With rows of 20 pixels, a group of two items
    // adds 60 when expanded and 20 when collapsed.
    for (const ToolGroup& g : m_groups)
        content += m_rowHeight * (1 + (g.collapsed ? 0 : static_cast<int>(g.items.size())));
    RECT client{};
    GetClientRect(&client);
    const int visible = client.bottom - client.top;
    // Content exactly as high as the client area takes the other branch and shows the bar.
    if (content < visible) {
        if (m_scrollBar.GetSafeHwnd() != nullptr) {
            m_scrollBar.EnableScrollBar(ESB_DISABLE_BOTH);
            m_scrollBar.ShowScrollBar(FALSE);
        }
        m_scrollShown = false;
    } else {
        if (m_scrollBar.GetSafeHwnd() == nullptr) {
            RECT bar = client;
            bar.left = client.right - GetSystemMetrics(SM_CXVSCROLL);
            // Without a bar the pane still works: ScrollOffset answers 0, and paint uses the full
            // width because m_scrollShown is false.
            if (!m_scrollBar.Create(WS_CHILD | SBS_VERT, bar, this, IDC_PANESCROLL)) {
                m_scrollShown = false;
                Invalidate();
                return;
            }
        }
        m_scrollBar.EnableScrollBar(ESB_ENABLE_BOTH);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = content;
        info.nPage = static_cast<UINT>(visible);
        // The offset may be too large after a group collapses or the window grows; the scroll bar
        // itself limits the position further, to leave room for the page.
        info.nPos = std::min(offset, content);
        m_scrollBar.SetScrollInfo(&info, TRUE);
        m_scrollBar.ShowScrollBar(TRUE);
        m_scrollShown = true;
    }
    Invalidate();
}

void CToolPane::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    preparePane();
}

// Runs from PreSubclassWindow and again after WM_CREATE. The checks on the font and the image list
// keep what an earlier run made; only the row height is measured each time. An image list freed by
// WM_DESTROY would be built anew for a next window.
void CToolPane::preparePane()
{
    if (m_normalFont.GetSafeHandle() == nullptr) {
        CWnd* source = GetParent();
        if (source == nullptr)
            source = GetOwner();
        const auto font = source ? reinterpret_cast<HFONT>(source->SendMessage(WM_GETFONT)) : nullptr;
        LOGFONTW description{};
        // Falls back to 10 point SimSun (the size is given in tenths of a point) when the parent
        // or owner has no font, or its font cannot be read or copied. The description is then read
        // back, so the bold font derives from whichever font is in use.
        if (font == nullptr || GetObjectW(font, sizeof description, &description) != sizeof description
            || !m_normalFont.CreateFontIndirect(&description)) {
            m_normalFont.CreatePointFont(100, L"SimSun");
            m_normalFont.GetLogFont(&description);
        }
        description.lfWeight = FW_BOLD;
        m_boldFont.CreateFontIndirect(&description);
    }
    {
        CClientDC dc(this);
        const HGDIOBJ previous = dc.SelectObject(&m_normalFont);
        // Text height plus 8 pixels of spacing: a 13 pixel font gives rows of 21. Scrolling,
        // painting and the content height all build on this value.
        m_rowHeight = dc.GetTextExtent(L"Gg", 2).cy + 8;
        dc.SelectObject(previous);
    }
    if (m_images == nullptr) {
        // Index -1 appends, so the images take the order of kIconIds, which drawItem relies on
        // when it uses an item's id as the image index.
        m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
        for (const int id : kIconIds)
            ImageList_ReplaceIcon(m_images, -1, LoadIconW(moduleInstance(), MAKEINTRESOURCEW(id)));
    }
}

LRESULT CToolPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (CWnd::WindowProc(message, wParam, lParam) == -1)
            return -1;
        preparePane();
        return 0;
    case WM_DESTROY:
        if (m_images != nullptr) {
            ImageList_Destroy(m_images);
            m_images = nullptr;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_PAINT: paint(); return 0;
    // Reported as erased without drawing anything: paint copies a finished picture over the area,
    // and erasing first would make it flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_SIZE: size(); return 0;
    case WM_LBUTTONDOWN: press({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: release({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_VSCROLL: scroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)); return 0;
    case WM_MOUSEWHEEL: wheel(GET_WHEEL_DELTA_WPARAM(wParam)); return TRUE;
    // Adds to the default answer, so that a dialog leaves arrow keys and characters to the pane.
    case WM_GETDLGCODE: return CWnd::WindowProc(message, wParam, lParam) | DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CToolPane::paint()
{
    // Constructed before the early return below, because it validates the update region; otherwise
    // an empty pane would be sent WM_PAINT again and again.
    CPaintDC screen(this);
    RECT area{};
    GetClientRect(&area);
    if (m_scrollShown)
        area.right -= GetSystemMetrics(SM_CXVSCROLL);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return; // nothing to show, and no bitmap of that size

    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, width, height);
    const HGDIOBJ oldBitmap = dc.SelectObject(&bitmap);
    CBrush brush;
    brush.CreateSolidBrush(m_headerText);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, m_headerText);
    const HGDIOBJ oldPen = dc.SelectObject(&pen);
    const HGDIOBJ oldFont = dc.SelectObject(&m_normalFont);

    dc.FillSolidRect(&area, m_background);
    dc.SetBkMode(TRANSPARENT);

    if (m_groups.empty()) {
        RECT text{area.left + width / 4, area.top + 10, area.right - width / 4, area.bottom};
        dc.DrawText(L"空荡荡的", -1, &text, kEmptyText);
    } else {
        const int row = m_rowHeight;
        // Painting is also the layout step: it stores the rectangles that press and release test,
        // in client pixels with scrolling applied. At an offset of 40 with rows of 20, the first
        // two rows lie at -40 and -20 and are not drawn.
        int y = -ScrollOffset();
        for (ToolGroup& g : m_groups) {
            SetRectEmpty(&g.boxRect);
            SetRectEmpty(&g.captionRect);
            g.captionRect = {0, y, width, y + row};
            if (intersects(g.captionRect, area)) {
                const RECT band{0, y, width, y + row};
                dc.FillSolidRect(&band, m_headerBand);
                // The box covers x 4 to 12 and y+6 to y+14. LineTo leaves out its end point, so
                // both strokes are five pixels long and cross at the centre (8, y+10): a minus
                // when expanded, a plus when collapsed.
                g.boxRect = {4, y + 6, 13, y + 15};
                dc.FrameRect(&g.boxRect, &brush);
                dc.MoveTo(6, y + 10);
                dc.LineTo(11, y + 10);
                if (g.collapsed) {
                    dc.MoveTo(8, y + 8);
                    dc.LineTo(8, y + 13);
                }
                g.captionRect = {20, y, width, y + row};
                dc.SelectObject(&m_boldFont);
                dc.SetTextColor(m_headerText);
                RECT caption{28, y, width, y + row};
                dc.DrawText(g.name.c_str(), -1, &caption, kRowText);
                dc.SelectObject(&m_normalFont);
            }
            y += row;
            if (g.collapsed)
                continue;
            for (ToolItem& item : g.items) {
                // Stored even for rows out of view, so that no row keeps an old rectangle at a
                // place where another is now shown.
                item.rect = {0, y, width, y + row};
                if (intersects(item.rect, area))
                    drawItem(dc, item, y, width);
                y += row;
            }
        }
    }

    screen.BitBlt(area.left, area.top, width, height, &dc, 0, 0, SRCCOPY);
    // The old objects go back in before the pen and bitmap are destroyed, since GDI does not
    // delete an object that is still selected into a device context.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBitmap);
}

void CToolPane::drawItem(CDC& dc, const ToolItem& item, int y, int width)
{
    if (item.id == m_highlighted) {
        const RECT band{12, y, width, y + m_rowHeight};
        dc.FillSolidRect(&band, m_highlight);
        dc.SetTextColor(m_highlightText);
    } else {
        dc.SetTextColor(m_itemText);
    }
    // Items past the icons (id 6 and up) have no image: the list draws none.
    ImageList_Draw(m_images, item.id, dc, 20, y, ILD_NORMAL);
    RECT text{44, y, width, y + m_rowHeight};
    dc.DrawText(item.text.c_str(), -1, &text, kRowText);
}

// Works on the rectangles of the last paint. The expander box is tried before the caption, then
// the items of expanded groups. Any press first drops the highlight, so toggling a group or
// pressing a caption leaves no item for release to report.
void CToolPane::press(POINT at)
{
    // Wheel messages go to the window with the focus, so a click makes the pane scrollable by
    // wheel.
    SetFocus();
    const int before = m_highlighted;
    m_highlighted = -1;
    bool onCaption = false;
    for (ToolGroup& g : m_groups) {
        if (PtInRect(&g.boxRect, at)) {
            g.collapsed = !g.collapsed;
            UpdateScrollState();
            return;
        }
        if (PtInRect(&g.captionRect, at)) {
            onCaption = true;
            break;
        }
    }
    if (!onCaption) {
        for (const ToolGroup& g : m_groups) {
            if (g.collapsed)
                continue;
            for (const ToolItem& item : g.items) {
                if (PtInRect(&item.rect, at)) {
                    m_highlighted = item.id;
                    Invalidate();
                    return;
                }
            }
        }
    }
    if (before != -1)
        Invalidate();
}

// Only the item that took the press can be reported. Letting go elsewhere in the pane sends
// nothing, and the item stays highlighted until the next press.
void CToolPane::release(POINT at)
{
    if (m_highlighted == -1)
        return;
    const ToolItem* item = FindItem(m_highlighted);
    if (item != nullptr && PtInRect(&item->rect, at))
        notifyItem(item->id);
}

void CToolPane::notifyItem(int item)
{
    NMTOOLPANE record{};
    record.hdr.hwndFrom = m_hWnd;
    record.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    record.hdr.code = TPN_ITEMCLICK;
    record.iItem = item;
    // GetOwner answers the parent for a pane without an owner.
    CWnd* target = GetOwner();
    // Sent rather than posted, because the record is on the stack: the owner must read it before
    // returning.
    if (target != nullptr)
        ::SendMessageW(target->GetSafeHwnd(), WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<LPARAM>(&record));
}

void CToolPane::scroll(UINT request, int thumb, HWND bar)
{
    if (!m_scrollShown || bar == nullptr || bar != m_scrollBar.GetSafeHwnd() || request == SB_ENDSCROLL)
        return;
    SetFocus();
    SCROLLINFO info{};
    m_scrollBar.GetScrollInfo(&info, SIF_ALL);
    const int top = info.nMin;
    // The last useful position puts the content's end at the client's bottom: content 300 and page
    // 200 give 100. A line down from 90 with rows of 20 is then cut from 110 to 100.
    const int bottom = info.nMax - static_cast<int>(info.nPage);
    const int line = m_rowHeight;
    RECT client{};
    GetClientRect(&client);
    const int page = client.bottom - client.top;
    const int position = info.nPos;
    int next = position;
    switch (request) {
    case SB_LINEUP: next = std::max(position - line, top); break;
    case SB_LINEDOWN: next = std::min(position + line, bottom); break;
    case SB_PAGEUP: next = std::max(position - page, top); break;
    case SB_PAGEDOWN: next = std::min(position + page, bottom); break;
    case SB_TOP: next = top; break;
    case SB_BOTTOM: next = bottom; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // Ignores a thumb that has not moved or that would pull past an end already reached, which
        // avoids a needless repaint.
        if (thumb == position || (position <= top && thumb < position) || (position >= bottom && thumb > position))
            return;
        next = thumb;
        break;
    default: Invalidate(); return;
    }
    // The bar holds the only copy of the offset; the repaint picks it up through ScrollOffset.
    m_scrollBar.SetScrollPos(next, TRUE);
    Invalidate();
}

void CToolPane::wheel(int distance)
{
    // Three rows for each full wheel notch of 120: a distance of 240 gives 6 steps, one below 120
    // gives none. Each step goes through scroll, which applies the limits and does nothing while
    // the bar is not shown.
    const int steps = std::abs(distance) / WHEEL_DELTA * 3;
    for (int i = 0; i < steps; ++i)
        scroll(distance > 0 ? SB_LINEUP : SB_LINEDOWN, 0, m_scrollBar.GetSafeHwnd());
}

void CToolPane::size()
{
    // Only an existing bar is moved to the new right edge; one first needed at this size is
    // created in place by UpdateScrollState.
    if (m_scrollBar.GetSafeHwnd() != nullptr) {
        RECT client{};
        GetClientRect(&client);
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        m_scrollBar.MoveWindow(client.right - width, client.top, width, client.bottom - client.top, TRUE);
    }
    UpdateScrollState();
}
