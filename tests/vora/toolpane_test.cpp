// The tool pane as a child of a plain window, driven in-process through the
// host's window system: the pictures its paints record, the notifications
// its owner receives, its scroll bar and its icons.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "arx/afx.h"
#include "arx/commctrl.h"
#include "arx/wingdi.h"
#include "arx/winuser.h"
#include "support/scriptedfrontend.h"
#include "ui/palette/toolpane.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/resources.h"
#include "win/winsys.h"

// Defined outside this file. SetUp ties it to the fake module path's handle, through which the
// icons are found.
extern "C" const ARX_RESOURCE_TABLE arxResources;

namespace {

using arx::win::DrawKind;
using arx::win::DrawOp;
using arx::win::Picture;

// The row height of the pane's own 10-point SimSun: "Gg" is 15 high, plus 8.
constexpr int kRow = 23;

// What the owner received: one entry per item notification.
struct Notification {
    HWND from;
    UINT_PTR id;
    UINT code;
    int item;
    WPARAM wParam;
};
// Global because a window procedure has no way to the fixture. SetUp empties it, and so do tests
// that loop over several panes.
std::vector<Notification> notifications;

LRESULT ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        // Each WM_NOTIFY is read as the pane's record, so the owner can have no other kind of
        // notifying child. The fields are copied because the record need not outlive the message.
        const auto* record = reinterpret_cast<const NMTOOLPANE*>(lParam);
        notifications.push_back({record->hdr.hwndFrom, record->hdr.idFrom, record->hdr.code, record->iItem, wParam});
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::wstring str(const RECT& r)
{
    return L"(" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L","
           + std::to_wstring(r.bottom) + L")";
}

// The names of the system colours a colour is (the default scheme's
// highlight text is the window's white), else its number.
std::wstring colourName(COLORREF c)
{
    // All matching names are joined in the order of this table. White is both the window and the
    // highlight text colour, so it reads "window|hltext" in the expected pictures.
    const std::pair<int, const wchar_t*> names[] = {{COLOR_WINDOWTEXT, L"text"},
                                                    {COLOR_WINDOW, L"window"},
                                                    {COLOR_BTNFACE, L"face"},
                                                    {COLOR_HIGHLIGHT, L"highlight"},
                                                    {COLOR_HIGHLIGHTTEXT, L"hltext"}};
    std::wstring out;
    for (const auto& [index, name] : names)
        if (GetSysColor(index) == c)
            out += (out.empty() ? L"" : L"|") + std::wstring(name);
    return out.empty() ? L"#" + std::to_wstring(c) : out;
}

// One line per operation: kind, place, colour; texts with their formatting
// rectangle and weight.
std::wstring describe(const DrawOp& op)
{
    switch (op.kind) {
    case DrawKind::Fill: return L"fill " + str(op.rect) + L" " + colourName(op.colour);
    case DrawKind::Frame: return L"frame " + str(op.rect) + L" " + colourName(op.colour);
    case DrawKind::Line:
        return L"line " + std::to_wstring(op.from.x) + L"," + std::to_wstring(op.from.y) + L"-"
               + std::to_wstring(op.to.x) + L"," + std::to_wstring(op.to.y) + L" " + colourName(op.colour);
    // The first rectangle is where the text lands, the second the one it was formatted in. A text
    // 15 high in the row (44,23,200,46) lands at 27 to 42, four pixels from either edge.
    case DrawKind::Text:
        return L"text '" + op.text + L"' " + str(op.rect) + L" in " + str(op.bounds) + L" " + colourName(op.colour)
               + (op.font.weight >= FW_BOLD ? L" bold" : L"");
    case DrawKind::Image: return L"image " + std::to_wstring(op.image) + L" " + str(op.rect);
    case DrawKind::Blit: return L"blit " + str(op.rect);
    }
    return L"?";
}

using Log = std::vector<std::wstring>;

Log describe(const Picture& p)
{
    // Tests index this list by position: 0 is the blit, 1 the background, and 2 to 5 are an
    // expanded first header with its fill, box, minus sign and text.
    Log out;
    for (const DrawOp& op : p)
        out.push_back(describe(op));
    return out;
}

// The operations of one kind, in order.
std::vector<DrawOp> only(const Picture& p, DrawKind kind)
{
    // The operations are copied, so the result stays usable after the next paint.
    std::vector<DrawOp> out;
    for (const DrawOp& op : p)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

POINT at(int x, int y) { return {x, y}; }

// A parameter of two 16-bit halves, low first.
DWORD_PTR halves(int low, int high)
{
    // Each half is cut to 16 bits before it is widened. A distance of -120 becomes 0xFF88 in the
    // high half; without the cut its sign bits would spread into the upper bits of a wider
    // parameter.
    return static_cast<DWORD_PTR>(static_cast<WORD>(low)) | static_cast<DWORD_PTR>(static_cast<WORD>(high)) << 16;
}
// WM_MOUSEWHEEL's wParam for a distance.
WPARAM wheelBy(int distance) { return halves(0, distance); }

// Item texts "1" to "n".
std::vector<std::wstring> numbered(int n)
{
    // Texts start at 1 and item ids at 0, so in a pane's first group the text "9" belongs to item
    // 8.
    std::vector<std::wstring> texts;
    for (int i = 1; i <= n; ++i)
        texts.push_back(std::to_wstring(i));
    return texts;
}

class ToolPaneTest : public ::testing::Test {
protected:
    // The order matters: the window system is emptied first, then the module gets its resources
    // and becomes the current one, all before a pane exists, because a pane loads its icons when
    // its window is made.
    void SetUp() override
    {
        arx::win::reset();
        notifications.clear();
        m_module = arx::win::instanceForPath(L"/nowhere/vora2018.arx");
        arx::win::setResources(m_module, &arxResources);
        setModuleGlobals(nullptr, m_module);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = L"owner";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        // A popup without a border has a client area as large as the window, 200 by 115, and 115
        // is exactly five rows of 23. Standing at the screen's origin, it lets GetWindowRect
        // results be compared with client coordinates directly.
        m_owner = CreateWindowExW(0, L"owner", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 115, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(m_owner, nullptr);
        m_ownerObject.Attach(m_owner);
    }
    void TearDown() override
    {
        // Detached before the reset, since a CWnd that still holds a handle destroys that window
        // in its own destructor, by which time the handle would be stale.
        m_ownerObject.Detach();
        setModuleGlobals(nullptr, nullptr);
        arx::win::setResources(m_module, nullptr);
        arx::win::reset();
    }

    // Creates the pane over the owner's client area, as the palette does.
    void create(CToolPane& pane)
    {
        RECT client{};
        ::GetClientRect(m_owner, &client);
        // The id 111 comes back in the notifications. The assertion can only leave this helper,
        // not the test that called it.
        ASSERT_TRUE(pane.Create(client, &m_ownerObject, 111));
    }
    // A group with these items; answers the group's id.
    int fill(CToolPane& pane, const std::wstring& name, const std::vector<std::wstring>& items, bool collapsed = false)
    {
        const int group = pane.AddGroup(name, collapsed, -1);
        // Texts must be new to the group, since AddItem answers -1 for one already there.
        for (const auto& text : items)
            EXPECT_NE(pane.AddItem(group, text), -1) << "item " << testing::PrintToString(text);
        return group;
    }
    // The pane's picture after the pending paints.
    const Picture& painted(CToolPane& pane)
    {
        // Invalidate only marks an area, so the picture is out of date until the messages are
        // pumped. Painting also sets the hit areas, which is why tests call this before they
        // click.
        arx::win::pumpMessages();
        return arx::win::windowPicture(pane.GetSafeHwnd());
    }
    void resize(CToolPane& pane, int width, int height)
    {
        pane.MoveWindow(0, 0, width, height, TRUE);
        // Sent directly so that the pane has dealt with the new size before the paints are pumped.
        // The width goes in the low half.
        pane.SendMessage(WM_SIZE, 0, static_cast<LPARAM>(halves(width, height)));
        arx::win::pumpMessages();
    }
    void scroll(CToolPane& pane, WORD request, WORD thumb = 0)
    {
        // The pane acts only on requests that name its own bar, so the bar's handle has to go
        // along. The thumb position is in the high half and matters to the two thumb requests.
        pane.SendMessage(WM_VSCROLL, halves(request, thumb), reinterpret_cast<LPARAM>(pane.scrollBar()));
    }
    std::vector<int> clicked() const
    {
        std::vector<int> items;
        for (const auto& n : notifications)
            items.push_back(n.item);
        return items;
    }

    arx::test::ScriptedFrontEnd m_frontEnd;
    HINSTANCE m_module = nullptr;
    HWND m_owner = nullptr;
    CWnd m_ownerObject;
};

// ----- pictures

TEST_F(ToolPaneTest, AnEmptyPaneShowsOnlyItsTextInTheMiddleHalfBelowTheTop)
{
    CToolPane pane;
    create(pane);
    pane.Invalidate();
    // The formatting rectangle leaves a quarter of the width free on each side, 50 to 150 of 200,
    // and starts at 10. The text is 56 wide, so it is centred at 50 + (100 - 56) / 2 = 72.
    EXPECT_EQ(describe(painted(pane)), (Log{L"blit (0,0,200,115)", L"fill (0,0,200,115) window|hltext",
                                            L"text '空荡荡的' (72,10,128,25) in (50,10,150,115) text"}));
    const DrawOp text = only(painted(pane), DrawKind::Text).at(0);
    EXPECT_EQ(text.font.face, L"SimSun");
    // Ten points at 96 dots per inch are 10 * 96 / 72 = 13.3 pixels.
    EXPECT_EQ(text.font.height, 13);
}

TEST_F(ToolPaneTest, HeadersItemsAndExpanderBoxesStandWhereTheirRowsAre)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"组一", {L"甲", L"乙"});
    fill(pane, L"组二", {L"丙"}, true);
    // Rows start at 0, 23, 46 and 69. Within a header the box stands 4 from the left and 6 from
    // the top, with a minus sign inside; the collapsed group gets a second, upright line that
    // makes it a plus. Header texts start at 28, icons at 20 and item texts at 44. The collapsed
    // group's item adds nothing to the picture.
    EXPECT_EQ(describe(painted(pane)), (Log{
                                           L"blit (0,0,200,115)",
                                           L"fill (0,0,200,115) window|hltext",
                                           L"fill (0,0,200,23) face",
                                           L"frame (4,6,13,15) text",
                                           L"line 6,10-11,10 text",
                                           L"text '组一' (28,4,58,19) in (28,0,200,23) text bold",
                                           L"image 0 (20,23,36,39)",
                                           L"text '甲' (44,27,58,42) in (44,23,200,46) text",
                                           L"image 1 (20,46,36,62)",
                                           L"text '乙' (44,50,58,65) in (44,46,200,69) text",
                                           L"fill (0,69,200,92) face",
                                           L"frame (4,75,13,84) text",
                                           L"line 6,79-11,79 text",
                                           L"line 8,77-8,82 text",
                                           L"text '组二' (28,73,58,88) in (28,69,200,92) text bold",
                                       }));
    // The hit areas are those of the paint.
    const ToolGroup& first = pane.groups().at(0);
    EXPECT_EQ(str(first.boxRect), L"(4,6,13,15)");
    // The caption's hit area starts at 20, although its text is drawn from 28.
    EXPECT_EQ(str(first.captionRect), L"(20,0,200,23)");
    // An item can be hit across the whole row, also to the left of its icon.
    EXPECT_EQ(str(pane.FindItem(1)->rect), L"(0,46,200,69)");
    // The collapsed group's item was never painted.
    EXPECT_EQ(str(pane.FindItem(2)->rect), L"(0,0,0,0)");
}

TEST_F(ToolPaneTest, GroupsWithoutItemsShowOnlyTheirHeaders)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"甲", {});
    fill(pane, L"乙", {}, true);
    // An expanded group without items still shows a minus sign, and the next header follows
    // directly at 23.
    EXPECT_EQ(describe(painted(pane)), (Log{
                                           L"blit (0,0,200,115)",
                                           L"fill (0,0,200,115) window|hltext",
                                           L"fill (0,0,200,23) face",
                                           L"frame (4,6,13,15) text",
                                           L"line 6,10-11,10 text",
                                           L"text '甲' (28,4,43,19) in (28,0,200,23) text bold",
                                           L"fill (0,23,200,46) face",
                                           L"frame (4,29,13,38) text",
                                           L"line 6,33-11,33 text",
                                           L"line 8,31-8,36 text",
                                           L"text '乙' (28,27,43,42) in (28,23,200,46) text bold",
                                       }));
}

TEST_F(ToolPaneTest, ItemsPastTheSixIconsAreDrawnWithoutOne)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"组", {L"1", L"2", L"3"});
    fill(pane, L"另", {L"4", L"5", L"6", L"7"});
    // Two headers and seven items take 9 * 23 = 207 pixels, so at a height of 300 all rows are in
    // view without a scroll bar.
    resize(pane, 200, 300);
    std::vector<int> images;
    for (const DrawOp& op : only(painted(pane), DrawKind::Image))
        images.push_back(op.image);
    // The icon is chosen by the item's id, which runs on from one group to the next: the second
    // group starts with image 3, and item 6 has none left.
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(only(painted(pane), DrawKind::Text).size(), 9u);
}

TEST_F(ToolPaneTest, ThePanesFontIsItsParentsWhenTheParentHasOne)
{
    LOGFONTW description{};
    // A negative height asks for the character height itself, which the recorded font shows as 11.
    description.lfHeight = -11;
    description.lfWeight = FW_NORMAL;
    std::wcscpy(description.lfFaceName, L"Tahoma");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&description));
    // The owner must have its font before the pane is created, since the pane takes it over then.
    // The inner block ends the pane's life before the font is withdrawn and destroyed.
    SendMessageW(m_owner, WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(font)), 0);
    {
        CToolPane pane;
        create(pane);
        fill(pane, L"组", {L"甲"});
        // The row height follows the font: a text height of 13 plus 8.
        EXPECT_EQ(pane.rowHeight(), 13 + 8);
        const auto texts = only(painted(pane), DrawKind::Text);
        ASSERT_EQ(texts.size(), 2u);
        // The header's font differs from the items' only in weight.
        EXPECT_EQ(texts[0].font, (arx::win::FontSpec{L"Tahoma", 11, FW_BOLD}));
        EXPECT_EQ(texts[1].font, (arx::win::FontSpec{L"Tahoma", 11, FW_NORMAL}));
    }
    SendMessageW(m_owner, WM_SETFONT, 0, 0);
}

// ----- groups and items

TEST_F(ToolPaneTest, GroupsGoInFrontOfTheOneNamedElseLastAndItemIdsAreFlat)
{
    CToolPane pane;
    create(pane);
    EXPECT_EQ(pane.AddGroup(L"甲", false, -1), 0);
    EXPECT_EQ(pane.AddGroup(L"乙", false, -1), 1);
    // Ids follow the order of creation, not the position: this group gets id 2 but stands in front
    // of group 1. Below, 7 names no group, so that one goes last.
    EXPECT_EQ(pane.AddGroup(L"丙", false, 1), 2);
    EXPECT_EQ(pane.AddGroup(L"丁", false, 7), 3);
    std::vector<std::wstring> order;
    for (const ToolGroup& g : pane.groups())
        order.push_back(g.name);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"甲", L"丙", L"乙", L"丁"}));

    // Ids are counted over all groups, and a refused text uses none up. The trailing space makes a
    // different text, which gets id 2; after two refusals the next success gets 3.
    const struct {
        int group;
        std::wstring text;
        int id;
    } cases[] = {
        {1, L"项目信息", 0},  {0, L"项目信息", 1},                    // the same text in another group
        {1, L"项目信息", -1},                                         // already in this group: no id used up
        {1, L"项目信息 ", 2}, {1, L"项目信息", -1}, {9, L"别处", -1}, // no such group
        {2, L"数据预览", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pane.AddItem(c.group, c.text), c.id) << testing::PrintToString(c.text) << " in " << c.group;
    ASSERT_NE(pane.FindItem(3), nullptr);
    EXPECT_EQ(pane.FindItem(3)->text, L"数据预览");
    // Four items were accepted, so 3 is the last id in use.
    EXPECT_EQ(pane.FindItem(4), nullptr);
}

// ----- presses, releases and notifications

TEST_F(ToolPaneTest, OnlyThe9x9BoxCollapsesAGroup)
{
    // The box is (4,6,13,15), and a rectangle's right and bottom edges lie outside it. So 12,14 is
    // its last point, while x = 13 or y = 15 misses.
    const struct {
        POINT press;
        bool collapsed;
    } cases[] = {
        {at(4, 6), true},   {at(12, 14), true},  {at(8, 10), true},    // the box, its corners included
        {at(3, 10), false}, {at(13, 10), false}, {at(8, 5), false},    // just outside it
        {at(8, 15), false}, {at(60, 10), false}, {at(199, 22), false}, // the caption
    };
    for (const auto& c : cases) {
        CToolPane pane;
        create(pane);
        fill(pane, L"组", {L"甲"});
        // The box has no hit area until the header has been painted.
        painted(pane);
        arx::win::click(pane.GetSafeHwnd(), c.press);
        painted(pane);
        EXPECT_EQ(pane.groups()[0].collapsed, c.collapsed) << c.press.x << "," << c.press.y;
        EXPECT_EQ(only(painted(pane), DrawKind::Image).size(), c.collapsed ? 0u : 1u);
        // A second press on the box undoes the first.
        arx::win::click(pane.GetSafeHwnd(), at(8, 10));
        // Where the first press missed, this one is the first to hit and collapses the group;
        // where it hit, this one opens the group again. Either way the state is now the opposite.
        EXPECT_EQ(pane.groups()[0].collapsed, !c.collapsed);
    }
    EXPECT_TRUE(notifications.empty());
}

TEST_F(ToolPaneTest, APressAndAReleaseInsideOneItemNotifyOnceAndNothingElseDoes)
{
    // The header takes the first row, so these lie five pixels into the first and second item, at
    // 28 and 51.
    const int item0 = kRow + 5, item1 = 2 * kRow + 5;
    // A notification needs the press and the release in the same item. The highlight depends on
    // the press alone: released on the next item or below the rows, the pressed item stays
    // highlighted and the owner hears nothing.
    const struct {
        const char* what;
        POINT press, release;
        std::vector<int> items;
        int highlighted;
    } cases[] = {
        {"inside one item", at(100, item0), at(150, item0 + 10), {0}, 0},
        {"the item's left edge", at(0, item0), at(0, item0), {0}, 0},
        {"released on the next item", at(100, item0), at(100, item1), {}, 0},
        {"released below the rows", at(100, item1), at(100, 110), {}, 1},
        {"pressed on the caption", at(100, 5), at(100, item0), {}, -1},
        {"pressed below the rows", at(100, 100), at(100, 100), {}, -1},
    };
    for (const auto& c : cases) {
        notifications.clear();
        CToolPane pane;
        create(pane);
        fill(pane, L"组", {L"甲", L"乙"});
        painted(pane);
        arx::win::mousePress(pane.GetSafeHwnd(), c.press);
        // No paint is pumped by the test between press and release, so the release is judged by
        // the areas set before the press.
        arx::win::mouseRelease(pane.GetSafeHwnd(), c.release);
        EXPECT_EQ(clicked(), c.items) << c.what;
        EXPECT_EQ(pane.highlightedItem(), c.highlighted) << c.what;
    }
}

TEST_F(ToolPaneTest, TheNotificationNamesThePaneItsIdAndTheItem)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"组", {L"甲", L"乙"});
    painted(pane);
    // The y of 49 lies in the row from 46 to 69, the second item.
    arx::win::click(pane.GetSafeHwnd(), at(60, 2 * kRow + 3));
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].from, pane.GetSafeHwnd());
    EXPECT_EQ(notifications[0].id, 111u);
    // The id travels twice, in the record's header and in wParam.
    EXPECT_EQ(notifications[0].wParam, 111u);
    EXPECT_EQ(notifications[0].code, 33254u);
    EXPECT_EQ(notifications[0].item, 1);
}

TEST_F(ToolPaneTest, TheHighlightStaysAfterTheReleaseUntilTheNextPress)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"组", {L"甲", L"乙"});
    painted(pane);
    arx::win::click(pane.GetSafeHwnd(), at(60, kRow + 3));
    const Log after = describe(painted(pane));
    // The highlight starts at 12, left of the icon, and is filled before the icon and text so that
    // both stay on top of it.
    const Log highlighted = {L"fill (12,23,200,46) highlight", L"image 0 (20,23,36,39)",
                             L"text '甲' (44,27,58,42) in (44,23,200,46) window|hltext"};
    // The header takes entries 2 to 5, so the first item starts at 6; with its highlight it has
    // three entries instead of two.
    EXPECT_EQ(Log(after.begin() + 6, after.begin() + 9), highlighted);
    EXPECT_EQ(after[9], L"image 1 (20,46,36,62)");
    EXPECT_EQ(after[10], L"text '乙' (44,50,58,65) in (44,46,200,69) text");

    // A press on the caption clears it and repaints.
    arx::win::mousePress(pane.GetSafeHwnd(), at(60, 5));
    EXPECT_EQ(pane.highlightedItem(), -1);
    // The two fills left are the background and the header. A highlight would be a third.
    EXPECT_EQ(only(painted(pane), DrawKind::Fill).size(), 2u);
    EXPECT_FALSE(pane.groups()[0].collapsed);
}

TEST_F(ToolPaneTest, ADoubleClickOnAnItemNotifiesTwice)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"组", {L"甲", L"乙"});
    painted(pane);
    // The double click message takes the place of the second press, and the release after it still
    // finds item 1 highlighted from the first.
    arx::win::doubleClick(pane.GetSafeHwnd(), at(60, 2 * kRow + 3));
    EXPECT_EQ(clicked(), (std::vector<int>{1, 1}));
    // The second press came as a double click, which the pane leaves alone.
    WNDCLASSEXW wc{};
    ASSERT_TRUE(GetClassInfoExW(nullptr, L"AfxWnd", &wc));
    // Windows sends double click messages only to classes with this style. Without it the test
    // would see two ordinary clicks and prove nothing about double clicks.
    EXPECT_TRUE(wc.style & CS_DBLCLKS);
}

TEST_F(ToolPaneTest, ThePaneWantsArrowsAndCharacters)
{
    CToolPane pane;
    create(pane);
    // 0x01 asks for the arrow keys and 0x80 for characters. The mask keeps other flags out of the
    // comparison.
    EXPECT_EQ(pane.SendMessage(WM_GETDLGCODE) & 0x81, 0x81);
}

// ----- the scroll bar

TEST_F(ToolPaneTest, TheBarShowsOnlyWhenTheContentIsAtLeastAsTallAsThePane)
{
    // The pane is 115 high: five rows.
    const struct {
        int items;
        bool shown;
    } cases[] = {{3, false}, {4, true}, {5, true}};
    for (const auto& c : cases) {
        CToolPane pane;
        create(pane);
        // The bar's window is made only when the content first needs it, so callers must expect
        // null until then.
        EXPECT_EQ(pane.scrollBar(), nullptr) << "made before it was needed";
        fill(pane, L"组", numbered(c.items));
        EXPECT_EQ(pane.scrollBarShown(), c.shown) << c.items << " items";
        EXPECT_EQ(pane.scrollBar() != nullptr, c.shown) << c.items << " items";
        if (!c.shown)
            continue;
        HWND bar = pane.scrollBar();
        EXPECT_TRUE(IsWindowVisible(bar));
        EXPECT_EQ(GetDlgCtrlID(bar), IDC_PANESCROLL);
        EXPECT_EQ(GetWindowLongW(bar, GWL_STYLE) & (WS_CHILD | SBS_VERT), WS_CHILD | SBS_VERT);
        RECT r{};
        GetWindowRect(bar, &r);
        // The bar is 17 wide, stands at the right edge and is as high as the pane.
        EXPECT_EQ(str(r), L"(183,0,200,115)");
        // Content exactly as tall as the pane does not scroll.
        scroll(pane, SB_BOTTOM);
        // Four items give 5 * 23 - 115 = 0, so the bar is shown with nowhere to go. Five items
        // give 23.
        EXPECT_EQ(pane.ScrollOffset(), (c.items + 1) * kRow - 115);
    }
}

TEST_F(ToolPaneTest, WithTheBarShownEverythingEndsAtItsLeftEdgeAndLongTextsAreCut)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"很长很长很长很长很长很长的组名", {L"1", L"2", L"很长很长很长很长很长很长的条目"});
    fill(pane, L"组", {L"4"});
    // Two headers and four items take 138 pixels, more than the 115 there are.
    ASSERT_TRUE(pane.scrollBarShown());
    painted(pane);
    // The y of 72 falls in the row from 69 to 92, the long third item, so its highlight is checked
    // against the bar's edge as well.
    arx::win::click(pane.GetSafeHwnd(), at(60, 3 * kRow + 3));
    const Picture& p = painted(pane);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(describe(p[0]), L"blit (0,0,183,115)");
    for (const DrawOp& op : p) {
        EXPECT_LE(op.rect.right, 183) << testing::PrintToString(describe(op));
        // The clip is checked too, as a text could fit its rectangle and still be allowed to draw
        // under the bar.
        EXPECT_LE(op.clip.right, 183) << testing::PrintToString(describe(op));
    }
    const Log lines = describe(p);
    EXPECT_EQ(lines[2], L"fill (0,0,183,23) face");
    // Eight bold characters of 15 and three dots of 8 are 144 wide, which ends at 172. A ninth
    // character would end at 187, past the bar's edge at 183.
    EXPECT_EQ(lines[5], L"text '很长很长很长很长...' (28,4,172,19) in (28,0,183,23) text bold");
    EXPECT_EQ(lines[10], L"fill (12,69,183,92) highlight");
    // Item texts start further right, at 44, but are not bold: 8 * 14 + 3 * 7 = 133 ends at 177.
    EXPECT_EQ(lines[12], L"text '很长很长很长很长...' (44,73,177,88) in (44,69,183,92) window|hltext");
}

TEST_F(ToolPaneTest, ScrollRequestsStayBetweenTheTopAndMaximumLessPage)
{
    // Ten rows, 230 high, in a pane of 115: the bottom limit is 115.
    const struct {
        int from;
        WORD request;
        WORD thumb;
        int to;
    } cases[] = {
        {0, SB_LINEDOWN, 0, kRow},   {100, SB_LINEDOWN, 0, 115},
        {115, SB_LINEDOWN, 0, 115},  {10, SB_LINEUP, 0, 0},
        {0, SB_PAGEDOWN, 0, 115},    {115, SB_PAGEUP, 0, 0},
        {50, SB_TOP, 0, 0},          {50, SB_BOTTOM, 0, 115},
        {50, SB_THUMBTRACK, 70, 70}, {50, SB_THUMBPOSITION, 20, 20},
        {0, SB_THUMBTRACK, 0, 0},    {115, SB_THUMBTRACK, 116, 115},
        {50, SB_ENDSCROLL, 0, 50},
    };
    for (const auto& c : cases) {
        CToolPane pane;
        create(pane);
        fill(pane, L"组", numbered(9));
        ASSERT_TRUE(pane.scrollBarShown());
        // The position is set on the bar itself, because that is where the pane keeps its offset;
        // there is no second copy to bring in line.
        SetScrollPos(pane.scrollBar(), SB_CTL, c.from, FALSE);
        scroll(pane, c.request, c.thumb);
        EXPECT_EQ(pane.ScrollOffset(), c.to) << "request " << c.request << " from " << c.from;
    }
    // A request from another scroll bar is not the pane's.
    {
        CToolPane pane;
        create(pane);
        // Twenty rows leave plenty of room to scroll, so an offset of 0 can only mean that the
        // request was ignored.
        fill(pane, L"组", numbered(19));
        pane.SendMessage(WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(m_owner));
        EXPECT_EQ(pane.ScrollOffset(), 0);
    }
}

TEST_F(ToolPaneTest, AddingRowsKeepsTheScrollOffset)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"组", numbered(9));
    scroll(pane, SB_BOTTOM);
    ASSERT_EQ(pane.ScrollOffset(), 115);
    // More rows raise the limit but must not move what the user is looking at.
    pane.AddItem(0, L"10");
    fill(pane, L"另", {L"1"});
    EXPECT_EQ(pane.ScrollOffset(), 115);
    // Adding items does not place them; the areas come with the next paint.
    EXPECT_EQ(str(pane.FindItem(8)->rect), L"(0,0,0,0)") << "not painted yet";
    painted(pane);
    // Item 8 is in row 9, counting from the header as 0: 9 * 23 - 115 = 92. Its right edge is that
    // of the bar.
    EXPECT_EQ(str(pane.FindItem(8)->rect), L"(0,92,183,115)");
}

TEST_F(ToolPaneTest, AtTheBottomLimitTheLastRowEndsAtThePanesBottom)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"组", numbered(9));
    // Painted once at the top so that the header's box gets an area. The paint after the scroll
    // has to empty it again, or the click at 8,10 below would collapse a group that is out of
    // view.
    painted(pane);
    scroll(pane, SB_BOTTOM);
    const Log lines = describe(painted(pane));
    // The last of ten rows spans 207 to 230, less the offset of 115, which is 92 to 115.
    EXPECT_EQ(lines.back(), L"text '9' (44,96,51,111) in (44,92,183,115) text");
    EXPECT_EQ(str(pane.FindItem(8)->rect), L"(0,92,183,115)");
    // The header scrolled away: its box cannot be hit.
    EXPECT_TRUE(IsRectEmpty(&pane.groups()[0].boxRect));
    arx::win::click(pane.GetSafeHwnd(), at(8, 10));
    EXPECT_FALSE(pane.groups()[0].collapsed);
}

TEST_F(ToolPaneTest, AWheelNotchScrollsThreeRows)
{
    // A notch is 120 and moves 3 * 23 = 69 pixels. Only whole notches count, so -119 does nothing
    // and -240 moves 138. A negative distance scrolls down, and 200 - 207 is held at 0.
    const struct {
        int distance;
        int from;
        int to;
    } cases[] = {
        {-120, 0, 3 * kRow}, {-119, 0, 0}, {-240, 0, 6 * kRow}, {120, 200, 200 - 3 * kRow}, {360, 200, 0},
    };
    for (const auto& c : cases) {
        CToolPane pane;
        create(pane);
        fill(pane, L"组", numbered(19));
        SetScrollPos(pane.scrollBar(), SB_CTL, c.from, FALSE);
        EXPECT_EQ(pane.SendMessage(WM_MOUSEWHEEL, wheelBy(c.distance), 0), TRUE);
        EXPECT_EQ(pane.ScrollOffset(), c.to) << "distance " << c.distance << " from " << c.from;
    }
    // Nothing happens while the bar is hidden.
    CToolPane pane;
    create(pane);
    // Two rows fit, so no bar has been made, and the wheel message must cope with that.
    fill(pane, L"组", numbered(1));
    pane.SendMessage(WM_MOUSEWHEEL, wheelBy(-120), 0);
    EXPECT_EQ(pane.ScrollOffset(), 0);
}

TEST_F(ToolPaneTest, CollapsingUntilTheContentFitsHidesTheBarAndDrawsFromTheTop)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"组", numbered(9));
    fill(pane, L"另", {});
    // The first header only just in view.
    SetScrollPos(pane.scrollBar(), SB_CTL, 10, FALSE);
    pane.Invalidate();
    painted(pane);
    ASSERT_EQ(pane.ScrollOffset(), 10);
    const RECT box = pane.groups()[0].boxRect;
    // The click goes to y = 3, in the visible part of the box.
    arx::win::click(pane.GetSafeHwnd(), at(8, box.bottom - 2));
    ASSERT_TRUE(pane.groups()[0].collapsed);
    // Two headers of 46 pixels in all remain. The bar is kept but hidden and disabled, and the
    // offset has to return to 0, since otherwise the rows would be drawn above the top with no bar
    // to bring them back.
    EXPECT_FALSE(pane.scrollBarShown());
    EXPECT_FALSE(IsWindowVisible(pane.scrollBar()));
    EXPECT_FALSE(IsWindowEnabled(pane.scrollBar()));
    EXPECT_EQ(pane.ScrollOffset(), 0);
    const Log lines = describe(painted(pane));
    // With the bar gone the header reaches the full width of 200 again.
    EXPECT_EQ(lines[2], L"fill (0,0,200,23) face");
}

TEST_F(ToolPaneTest, SizingMovesTheBarAndShowsOrHidesIt)
{
    CToolPane pane;
    create(pane);
    fill(pane, L"组", numbered(3));
    ASSERT_EQ(pane.scrollBar(), nullptr);
    // Four rows need 92 pixels, which fit in 115 but not in 80, so the resize is what first makes
    // the bar. It stands at 160 - 17 = 143.
    resize(pane, 160, 80);
    ASSERT_NE(pane.scrollBar(), nullptr);
    EXPECT_TRUE(pane.scrollBarShown());
    RECT r{};
    GetWindowRect(pane.scrollBar(), &r);
    EXPECT_EQ(str(r), L"(143,0,160,80)");
    resize(pane, 240, 200);
    EXPECT_FALSE(pane.scrollBarShown());
    GetWindowRect(pane.scrollBar(), &r);
    // The bar is moved even while hidden, so it is in the right place when it is next shown.
    EXPECT_EQ(str(r), L"(223,0,240,200)");
    // A hidden bar takes no width from the picture.
    EXPECT_EQ(describe(painted(pane))[0], L"blit (0,0,240,200)");
}

// ----- icons, objects and windows

TEST_F(ToolPaneTest, TheIconListHoldsTheSixModuleIconsAsSixteenPixelImages)
{
    CToolPane pane;
    create(pane);
    HIMAGELIST list = pane.imageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    // Resource id and the size LoadIconW chose, by image index.
    const struct {
        int iconId;
        int loaded;
    } images[] = {{108, 16}, {104, 32}, {103, 16}, {102, 32}, {109, 32}, {106, 16}};
    for (int i = 0; i < 6; ++i) {
        arx::win::IconImage image;
        int iconId = 0;
        SIZE from{};
        ASSERT_TRUE(arx::win::imageListImage(list, i, image, iconId, from)) << i;
        EXPECT_EQ(iconId, images[i].iconId) << i;
        // The size before scaling, which shows which image of the icon was loaded.
        EXPECT_EQ(from.cx, images[i].loaded) << i;
        EXPECT_EQ(image.width, 16);
        EXPECT_EQ(image.bitCount, 32);
        // Drawn with alpha: a transparent corner, opaque parts.
        EXPECT_EQ(image.pixels.at(0) >> 24, 0u) << i;
        unsigned opaque = 0;
        for (std::uint32_t pixel : image.pixels)
            opaque += (pixel >> 24) == 255u;
        EXPECT_GT(opaque, 40u) << i;
    }
}

TEST_F(ToolPaneTest, TheModulesIconResourcesHoldTheirSizes)
{
    const std::map<int, std::vector<int>> sizes = {{102, {16, 32, 48}}, {103, {16}}, {104, {16, 32}},
                                                   {106, {16}},         {108, {16}}, {109, {16, 32, 48}}};
    for (const auto& [id, expected] : sizes) {
        arx::win::ResourceData group;
        // Resource type 14 is a group icon, the directory that lists an icon's images.
        ASSERT_TRUE(arx::win::findResource(m_module, 14, static_cast<WORD>(id), group)) << id;
        const auto* bytes = static_cast<const unsigned char*>(group.data);
        // Numbers are stored low byte first. The count is at offset 4, and entries of 14 bytes
        // follow from offset 6.
        const int count = bytes[4] | bytes[5] << 8;
        std::vector<int> held;
        for (int i = 0; i < count; ++i) {
            const unsigned char* entry = bytes + 6 + 14 * i;
            // An entry starts with its width and height, so equal bytes mean a square image.
            EXPECT_EQ(entry[0], entry[1]) << id;
            EXPECT_EQ(entry[6] | entry[7] << 8, 32) << id << ": bits per pixel";
            held.push_back(entry[0]);
        }
        EXPECT_EQ(held, expected) << id;
    }
}

TEST_F(ToolPaneTest, PaintingFreesWhatItMakesAndDestroyingLeavesNothing)
{
    // Counts are compared with these starting values, because the window system may hold objects
    // of its own before the pane exists.
    const int objects = arx::win::liveObjectCount();
    const int lists = arx::win::liveImageListCount();
    HWND window = nullptr;
    HWND bar = nullptr;
    {
        CToolPane pane;
        create(pane);
        fill(pane, L"组", numbered(9));
        arx::win::click(pane.GetSafeHwnd(), at(60, kRow + 3));
        painted(pane);
        const int prepared = arx::win::liveObjectCount();
        // Between paints only the normal and the bold font may stay alive; anything else made for
        // a paint has to be gone by now.
        EXPECT_EQ(prepared, objects + 2) << "the two fonts";
        // Repeated because a leak of one object per paint would show as a growing count.
        for (int i = 0; i < 3; ++i) {
            pane.Invalidate();
            painted(pane);
            EXPECT_EQ(arx::win::liveObjectCount(), prepared);
        }
        // Kept outside the block so that both handles can be tested after the pane's destructor
        // has run.
        window = pane.GetSafeHwnd();
        bar = pane.scrollBar();
        EXPECT_EQ(arx::win::liveImageListCount(), lists + 1);
    }
    EXPECT_FALSE(IsWindow(window));
    // The bar is a child of the pane and goes with it.
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_EQ(arx::win::liveObjectCount(), objects);
    EXPECT_EQ(arx::win::liveImageListCount(), lists);
}

TEST_F(ToolPaneTest, APaneSubclassingAnExistingControlPreparesItselfToo)
{
    // A window that already exists, with the id 111 in the menu parameter as is usual for
    // children. Its creation is over before the pane takes it on, so the pane cannot rely on a
    // creation message for its fonts and icons.
    HWND child = CreateWindowExW(0, L"owner", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 115, m_owner,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(111)), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    CToolPane pane;
    ASSERT_TRUE(pane.SubclassWindow(child));
    EXPECT_EQ(pane.rowHeight(), kRow);
    ASSERT_NE(pane.imageList(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(pane.imageList()), 6);
    fill(pane, L"组", {L"甲"});
    painted(pane);
    arx::win::click(child, at(60, kRow + 3));
    // The notification reaches the owner just as it does from a pane that made its own window.
    EXPECT_EQ(clicked(), (std::vector<int>{0}));
}

TEST_F(ToolPaneTest, KeysReachThePaneAndChangeNothing)
{
    CToolPane pane;
    create(pane);
    // Ten rows leave room to scroll, so a pane that acted on the down keys would show it in the
    // offset and the picture.
    fill(pane, L"组", numbered(9));
    const Log before = describe(painted(pane));
    for (WPARAM key : {WPARAM{0x28}, WPARAM{0x22}, WPARAM{0x0D}}) // down, page down, enter
        pane.SendMessage(WM_KEYDOWN, key, 0);
    pane.SendMessage(WM_CHAR, L'a', 0);
    EXPECT_EQ(pane.ScrollOffset(), 0);
    EXPECT_EQ(describe(painted(pane)), before);
    EXPECT_TRUE(notifications.empty());
}

TEST_F(ToolPaneTest, DestroyingTheWindowFreesTheIconListAndKeepsThePaneUsable)
{
    const int lists = arx::win::liveImageListCount();
    CToolPane pane;
    create(pane);
    EXPECT_EQ(arx::win::liveImageListCount(), lists + 1);
    // The window goes while the object lives on. The icon list has to be freed here already and
    // not wait for the destructor.
    pane.DestroyWindow();
    EXPECT_EQ(pane.GetSafeHwnd(), nullptr);
    EXPECT_EQ(arx::win::liveImageListCount(), lists);
    // Groups belong to the object, not to the window, so one can be added without a handle, and it
    // gets the first id.
    EXPECT_EQ(pane.AddGroup(L"组", false, -1), 0);
}

} // namespace
