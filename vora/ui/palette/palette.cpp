// The palette set, the one-time activation hook and the tool palette.
#include "ui/palette/palette.h"

#include "app/application.h"

// Fills the tool palette and turns clicks in its pane into application actions. Creating the
// palette window creates the child pane, which is then filled from a fixed table; later size
// messages stretch the pane over the palette, and its item click arrives as WM_NOTIFY and is
// posted to the application object.
BEGIN_MESSAGE_MAP(arxPaletteSet, CAdUiPaletteSet)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ACTIVATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

void arxPalette::OnSetActive()
{
    // The flag is set after the hook returns, so activatedOnce() still answers false while
    // OnFirstActivate runs.
    if (!m_activatedOnce) {
        OnFirstActivate();
        m_activatedOnce = true;
    }
    CAdUiPalette::OnSetActive();
}

BEGIN_MESSAGE_MAP(ToolPalette, arxPalette)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The pane's groups and items in display order; the pane numbers the items
// 0, 1, 2, ... in this order, which makes each item's id its action code.
struct PaneGroup {
    const wchar_t* caption;
    const wchar_t* items[2];
};
// Ids count on across groups: 项目信息 is 0, 单体范围线提取 is 2, 使用手册 is 5. Moving an entry therefore
// changes both its action code and its icon.
constexpr PaneGroup kPaneContent[] = {
    {L"项目维护 ", {L"项目信息", nullptr}},
    {L"图层提取", {L"项目范围线提取", L"单体范围线提取"}},
    {L"输出", {L"数据预览", L"生成数据包"}},
    {L"帮助", {L"使用手册", nullptr}},
};

} // namespace

int ToolPalette::OnCreate(CREATESTRUCTW* cs)
{
    if (arxPalette::OnCreate(cs) == -1)
        return -1;
    RECT client{};
    GetClientRect(&client);
    if (!m_pane.Create(client, this, IDC_TOOLPANE))
        return -1;
    for (const PaneGroup& group : kPaneContent) {
        const int id = m_pane.AddGroup(group.caption, false, -1);
        for (const wchar_t* item : group.items)
            if (item != nullptr)
                m_pane.AddItem(id, item);
    }
    m_pane.Invalidate(TRUE);
    return 0;
}

void ToolPalette::OnSize(UINT kind, int width, int height)
{
    // A size message can come before OnCreate has made the pane, hence the handle check.
    if ((kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED) && m_pane.GetSafeHwnd() != nullptr)
        m_pane.MoveWindow(0, 0, width, height, TRUE);
    arxPalette::OnSize(kind, width, height);
}

BOOL ToolPalette::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_TOOLPANE && header->code == TPN_ITEMCLICK) {
        const auto* click = reinterpret_cast<const NMTOOLPANE*>(lParam);
        if (arxApplication* app = theApplication())
            app->postAction(click->iItem);
        if (result != nullptr)
            *result = 0;
        return TRUE;
    }
    return arxPalette::OnNotify(wParam, lParam, result);
}
