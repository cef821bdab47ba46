// The module's palette set, loaded as the host loads it: voraPanel making the
// set once and showing it again, the tool pane in its palette, clicks posted
// as actions, resizing, and unloading with the set shown.
#include "runtimefixture.h"

#include <string>
#include <vector>

#include "arx/aduipalette.h"
#include "arx/editor.h"
#include "base/utf8.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/palettes.h"

namespace {

using arx::editor::LoadResult;

// Loads the module for each test and works its palette set as a person would: the command shows
// it, clicks land on text found in the painted picture, and the frame or the close box hides it.
// The helpers look up the set, its active palette and the pane inside it on each call, so they
// keep working after an unload has destroyed the windows. A click posts an action and returns; the
// action's output appears once pumpMessages has run. Tests that need the set must call panel
// first, as loading alone doesn't make one.
class PaletteModuleTest : public arx::test::RuntimeTest {
protected:
    // The base comes first: it starts the editor and opens the document the module is loaded into.
    void SetUp() override
    {
        RuntimeTest::SetUp();
        load();
    }
    void load()
    {
        std::wstring why;
        ASSERT_EQ(arx::editor::loadModule(modulePath, why), LoadResult::kLoaded) << arx::toUtf8(why);
    }
    void unload()
    {
        std::wstring why;
        ASSERT_TRUE(arx::editor::unloadModule(modulePath, why)) << arx::toUtf8(why);
    }
    // The pump after the command handles whatever showing the set has posted, so the tests see a
    // settled state.
    static void panel()
    {
        ASSERT_EQ(arx::editor::runCommand(L"voraPanel"), Acad::eOk);
        arx::win::pumpMessages();
    }
    static CAdUiPaletteSet* onlySet()
    {
        const std::vector<CAdUiPaletteSet*> sets = arx::win::paletteSets();
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. No set or several sets give null.
        EXPECT_EQ(sets.size(), 1u);
        return sets.size() == 1 ? sets.front() : nullptr;
    }
    static HWND pane()
    {
        CAdUiPaletteSet* set = onlySet();
        if (set == nullptr || set->GetActivePalette() == nullptr)
            return nullptr;
        // 111 is the pane's control id within the palette. A palette without such a child gives
        // null as well.
        return GetDlgItem(set->GetActivePalette()->m_hWnd, 111);
    }
    // The texts the pane shows, top to bottom.
    static std::vector<std::wstring> paneTexts()
    {
        // Gathered from the recorded drawing operations in their order, so this order is the order
        // of painting.
        std::vector<std::wstring> texts;
        for (const arx::win::DrawOp& op : arx::win::windowPicture(pane()))
            if (op.kind == arx::win::DrawKind::Text)
                texts.push_back(op.text);
        return texts;
    }
    // Clicks the middle of the painted text.
    static void clickText(const std::wstring& text)
    {
        // The text has to match exactly and the first match is taken. Its position comes from the
        // picture, so the tests hold no coordinates that a new layout would break.
        for (const arx::win::DrawOp& op : arx::win::windowPicture(pane()))
            if (op.kind == arx::win::DrawKind::Text && op.text == text) {
                ASSERT_TRUE(
                    arx::win::click(pane(), {(op.rect.left + op.rect.right) / 2, (op.rect.top + op.rect.bottom) / 2}));
                return;
            }
        FAIL() << "no text " << arx::toUtf8(text) << " in the pane";
    }

    const std::wstring modulePath = arx::test::binPath("vora2018.arx");
};

TEST_F(PaletteModuleTest, VoraPanelMakesTheSetOnceAndShowsItAgainAfterItWasHidden)
{
    EXPECT_TRUE(arx::win::paletteSets().empty()) << "no set before the first voraPanel";
    panel();
    CAdUiPaletteSet* set = onlySet();
    ASSERT_NE(set, nullptr);
    // Kept to tell showing the old window again from making a new one under the same set.
    const HWND hwnd = set->m_hWnd;
    EXPECT_TRUE(set->IsWindowVisible());
    EXPECT_EQ(arx::win::windowText(hwnd), L"空间数据");
    EXPECT_EQ(set->GetPaletteSetStyle(), 0x2Eu);
    EXPECT_EQ(set->GetDockingStyle(), 0xFF45u);
    EXPECT_EQ(set->GetDockBarID(), static_cast<UINT>(AFX_IDW_DOCKBAR_RIGHT));
    ASSERT_EQ(set->GetPaletteCount(), 1);
    EXPECT_STREQ(set->GetPalette(0)->GetName(), L"空间数据");
    EXPECT_EQ(set->GetActivePalette(), set->GetPalette(0));
    // The set is the frame's one control bar, so the frame can show and hide it.
    EXPECT_EQ(arx::win::controlBars(acedGetAcadFrame()->m_hWnd), std::vector<CControlBar*>{set});

    panel();
    EXPECT_EQ(onlySet(), set);

    // Both ways have to hide the set without destroying it, since the loop goes on using the same
    // pointer and handle. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const struct {
        const char* how;
        void (*hide)(CAdUiPaletteSet*);
    } hidings[] = {
        {"the frame hides it", [](CAdUiPaletteSet* s) { acedGetAcadFrame()->ShowControlBar(s, FALSE, FALSE); }},
        {"its close box",
         [](CAdUiPaletteSet* s) {
             const RECT box = s->closeBox();
             ASSERT_TRUE(arx::win::click(s->m_hWnd, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}));
         }},
    };
    for (const auto& h : hidings) {
        SCOPED_TRACE(h.how);
        h.hide(set);
        EXPECT_FALSE(set->IsWindowVisible());
        panel();
        ASSERT_EQ(onlySet(), set);
        EXPECT_EQ(set->m_hWnd, hwnd);
        EXPECT_TRUE(set->IsWindowVisible());
    }
}

TEST_F(PaletteModuleTest, ThePaneListsTheGroupsAndItemsInOrder)
{
    panel();
    // Group captions and items come in one list, as both are painted as text. The blank at the end
    // of the first caption is part of the expected text.
    const std::vector<std::wstring> expected = {L"项目维护 ",      L"项目信息", L"图层提取", L"项目范围线提取",
                                                L"单体范围线提取", L"输出",     L"数据预览", L"生成数据包",
                                                L"帮助",           L"使用手册"};
    EXPECT_EQ(paneTexts(), expected);
}

TEST_F(PaletteModuleTest, AClickIsPostedAndRunsOnlyAfterTheClickHandlingReturned)
{
    panel();
    frontEnd.printed.clear();
    const struct {
        const wchar_t* text;
        const wchar_t* printed;
        std::size_t boxes;
    } cases[] = {
        {L"使用手册", L"功能实现中.\n", 0},
        {L"数据预览", L"功能实现中.\n", 0},
        {L"生成数据包", L"", 1}, // action 4 asks first
        {L"输出", L"", 0},       // a group caption is no item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(arx::toUtf8(c.text));
        frontEnd.printed.clear();
        frontEnd.boxes.clear();
        // An answer is queued for each row, though just action 4 opens a box.
        frontEnd.answer(IDNO);
        clickText(c.text);
        // Checked before the pump: an action run straight from the mouse handler would already
        // have printed or opened its box here.
        EXPECT_EQ(frontEnd.printed, L"");
        EXPECT_TRUE(frontEnd.boxes.empty()) << "nothing runs inside the click";
        arx::win::pumpMessages();
        EXPECT_EQ(frontEnd.printed, c.printed);
        ASSERT_EQ(frontEnd.boxes.size(), c.boxes);
        if (c.boxes == 1) {
            EXPECT_EQ(frontEnd.boxes[0].text, L"请确认项目信息和单体信息填写完整, 是否继续?");
        }
    }
}

TEST_F(PaletteModuleTest, ThePaneFillsThePaletteWhenRestoredOrMaximisedOnly)
{
    panel();
    CAdUiPaletteSet* set = onlySet();
    ASSERT_NE(set, nullptr);
    HWND palette = set->GetActivePalette()->m_hWnd;
    const struct {
        WPARAM kind;
        int width, height;
        bool follows;
    } cases[] = {
        {SIZE_RESTORED, 180, 300, true},
        {SIZE_MAXIMIZED, 240, 420, true},
        {SIZE_MINIMIZED, 20, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The size before the message is what the minimised row is held to: the pane stays at the
        // 240 by 420 of the row above and doesn't shrink to 20 by 30.
        RECT before{};
        GetClientRect(pane(), &before);
        // The message is sent by hand, with the width in the low word and the height in the high
        // word. It tests the palette's answer to each kind of sizing without resizing the palette
        // itself.
        SendMessageW(palette, WM_SIZE, c.kind, static_cast<LPARAM>(MAKELONG(c.width, c.height)));
        RECT after{};
        GetClientRect(pane(), &after);
        EXPECT_EQ(after.right, c.follows ? c.width : before.right);
        EXPECT_EQ(after.bottom, c.follows ? c.height : before.bottom);
    }
    // Resizing the set reaches the pane through the palette.
    ASSERT_TRUE(set->SetWindowPos(nullptr, 0, 0, 230, 350, SWP_NOMOVE | SWP_NOZORDER));
    RECT client{};
    GetClientRect(pane(), &client);
    EXPECT_EQ(client.right, 230);
    // The title bar takes its height from the 350, while the full width of 230 is left to the
    // pane.
    EXPECT_EQ(client.bottom, 350 - CAdUiPaletteSet::kTitleBarHeight);
}

TEST_F(PaletteModuleTest, UnloadingWithTheSetShownTakesItDownAndALoadAgainMakesANewOne)
{
    panel();
    ASSERT_NE(onlySet(), nullptr);
    unload();
    EXPECT_TRUE(arx::win::paletteSets().empty());
    EXPECT_TRUE(arx::win::controlBars(acedGetAcadFrame()->m_hWnd).empty());
    // Searched by class, because the pane and palette handles can no longer be reached through a
    // set.
    EXPECT_EQ(arx::win::findWindowOfClass(L"AfxWnd"), nullptr) << "no palette or pane window is left";

    load();
    EXPECT_TRUE(arx::win::paletteSets().empty());
    panel();
    ASSERT_NE(onlySet(), nullptr);
    frontEnd.printed.clear();
    // Goes the whole way once more: the new pane has to post to the message window of the second
    // load, not to the one destroyed with the first.
    clickText(L"数据预览");
    arx::win::pumpMessages();
    EXPECT_EQ(frontEnd.printed, L"功能实现中.\n");
}

TEST_F(PaletteModuleTest, UnloadingBeforeAnyVoraPanelLeavesTheFrameAsItWas)
{
    // SetUp has loaded the module, but no set was made, so the unload has none to take down and
    // must cope with that.
    unload();
    EXPECT_TRUE(arx::win::paletteSets().empty());
    EXPECT_TRUE(arx::win::controlBars(acedGetAcadFrame()->m_hWnd).empty());
}

} // namespace
