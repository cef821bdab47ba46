// The scroll bar control's rules and requests, and the mouse input the
// window system delivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arx/winuser.h"
#include "support/scriptedfrontend.h"
#include "win/input.h"
#include "win/scrollbar.h"
#include "win/winsys.h"

namespace {

using Log = std::vector<std::string>;
// Filled by both window procedures below and compared whole with an expected Log, so a missing,
// extra or reordered message fails a test. SetUp empties it, and tests clear it again once their
// own setup is done.
Log received;

// The code indexes the table, so the names must keep the numeric order of the SB_ constants, from
// 0 for SB_LINEUP to 8 for SB_ENDSCROLL. A higher code is given as its number instead of reading
// past the end.
std::string requestName(WORD code)
{
    static const char* names[] = {"LINEUP",     "LINEDOWN", "PAGEUP", "PAGEDOWN", "THUMBPOSITION",
                                  "THUMBTRACK", "TOP",      "BOTTOM", "ENDSCROLL"};
    return code <= SB_ENDSCROLL ? names[code] : std::to_string(code);
}

// Logs scroll requests without acting on them, so the bar's position can change only through a
// test's own calls or the bar itself.
LRESULT parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_VSCROLL: {
        std::string entry = requestName(LOWORD(wParam));
        // Only the two thumb requests carry a position, in the high word of wParam: a low word of
        // 5 with a high word of 41 is logged as "THUMBTRACK 41".
        if (LOWORD(wParam) == SB_THUMBTRACK || LOWORD(wParam) == SB_THUMBPOSITION) {
            entry += ' ';
            entry += std::to_string(HIWORD(wParam));
        }
        received.push_back(entry);
        return 0;
    }
    // The delta is read as a signed 16-bit value; taken as a plain high word, -240 would be logged
    // as 65296.
    case WM_MOUSEWHEEL: received.push_back("parent WHEEL " + std::to_string(GET_WHEEL_DELTA_WPARAM(wParam))); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Serves both the "plain" and the "doubles" class, so a difference between their logs comes from
// the class style alone.
LRESULT mouseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::string at = " ";
    at += std::to_string(GET_X_LPARAM(lParam));
    at += ',';
    at += std::to_string(GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_LBUTTONDOWN: received.push_back("DOWN" + at); return 0;
    case WM_LBUTTONUP: received.push_back("UP" + at); return 0;
    case WM_LBUTTONDBLCLK: received.push_back("DBLCLK" + at); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A class name cannot be registered twice, so the previous test's classes must be gone
        // before the asserts in the loop below.
        arx::win::reset();
        received.clear();
        // The tuples in a braced list must all have one type, which is why the styles are written
        // as 0u and cast to UINT.
        for (auto [name, proc, style] : {std::tuple{L"parent", &parentProc, 0u}, std::tuple{L"plain", &mouseProc, 0u},
                                         std::tuple{L"doubles", &mouseProc, static_cast<UINT>(CS_DBLCLKS)}}) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = proc;
            wc.style = style;
            wc.lpszClassName = name;
            ASSERT_NE(RegisterClassExW(&wc), 0);
        }
        parent = CreateWindowExW(0, L"parent", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                 nullptr);
        // Fills the parent's right edge: 283 + 17 = 300. For a child window the menu argument
        // holds the control's id, here 1000.
        bar = CreateWindowExW(0, L"ScrollBar", L"", WS_CHILD | WS_VISIBLE | SBS_VERT, 283, 0, 17, 200, parent,
                              reinterpret_cast<HMENU>(1000), nullptr, nullptr);
        ASSERT_NE(bar, nullptr);
    }
    // Runs before the fixture's members are destroyed, so frontEnd still exists during the reset.
    void TearDown() override { arx::win::reset(); }

    // Range, page and position go in one call, so the position is clamped against the new range
    // and page, not against those of an earlier case. `extra` adds flags such as
    // SIF_DISABLENOSCROLL.
    void setAll(int min, int max, UINT page, int pos, UINT extra = 0)
    {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | extra, min, max, page, pos, 0};
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
    }
    SCROLLINFO get()
    {
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        EXPECT_TRUE(GetScrollInfo(bar, SB_CTL, &si));
        return si;
    }

    HWND parent = nullptr;
    HWND bar = nullptr;
    arx::test::ScriptedFrontEnd frontEnd;
};

TEST_F(ScrollBarTest, ThePositionStaysWithinTheRangeThePageLeaves)
{
    // The last position is max - max(page - 1, 0): 20 - 5 + 1 = 16 for a page of 5 in 10..20. A
    // page of 500 in 0..100 is first cut to 101, which leaves 0 as the only position.
    const struct {
        int min, max;
        UINT page;
        int pos;
        UINT pageAfter;
        int posAfter;
    } cases[] = {
        {0, 100, 10, 95, 10, 91},                             // the last position is max - page + 1
        {0, 100, 10, 91, 10, 91},  {0, 100, 0, 150, 0, 100},  // no page: max itself
        {0, 100, 1, 150, 1, 100},                             // a page of one leaves max too
        {0, 100, 10, -5, 10, 0},   {0, 100, 100, 50, 100, 1}, // content as tall as the page: one step
        {0, 100, 101, 50, 101, 0}, {0, 100, 500, 50, 101, 0}, // the page is kept within max - min + 1
        {10, 20, 5, 0, 5, 10},     {10, 20, 5, 30, 5, 16},
        {5, 2, 0, 9, 0, 5}, // a maximum below the minimum becomes it
    };
    for (const auto& c : cases) {
        setAll(c.min, c.max, c.page, c.pos);
        const SCROLLINFO si = get();
        EXPECT_EQ(si.nPage, c.pageAfter) << c.min << ".." << c.max << " page " << c.page << " pos " << c.pos;
        EXPECT_EQ(si.nPos, c.posAfter) << c.min << ".." << c.max << " page " << c.page << " pos " << c.pos;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.posAfter);
    }
}

TEST_F(ScrollBarTest, SetScrollPosAnswersThePreviousPositionAndClampsTheNewOne)
{
    // The last position is 100 - 20 + 1 = 81, which is where the 500 below ends up.
    setAll(0, 100, 20, 30);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 500, TRUE), 30);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 81);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, -1, TRUE), 81);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    // A narrower range moves the position into it.
    SCROLLINFO range{sizeof range, SIF_RANGE, 0, 50, 0, 0, 0};
    // Starts from the old range's last position. The mask of `range` holds SIF_RANGE alone, so the
    // page of 20 stays and the position falls to 50 - 20 + 1 = 31, which SetScrollInfo returns.
    SetScrollPos(bar, SB_CTL, 81, TRUE);
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &range, TRUE), 31);
}

TEST_F(ScrollBarTest, OnlyAControlBarAnswers)
{
    // Position 5 is valid in 0..10, so an answer of 0 below means the call was refused, not that
    // the position was clamped.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 10, 1, 5, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_VERT, &si, TRUE), 0);
    EXPECT_EQ(SetScrollInfo(parent, SB_CTL, &si, TRUE), 0);
    EXPECT_FALSE(GetScrollInfo(parent, SB_CTL, &si));
    EXPECT_FALSE(EnableScrollBar(parent, SB_CTL, ESB_DISABLE_BOTH));
    // Hiding must not be applied to a window that is no scroll bar; the next line checks that the
    // parent stays visible.
    EXPECT_FALSE(ShowScrollBar(parent, SB_CTL, FALSE));
    EXPECT_TRUE(IsWindowVisible(parent));
}

TEST_F(ScrollBarTest, DisablingBothArrowsDisablesTheBarAndNoScrollDisablesItOnlyWhenAsked)
{
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
    EXPECT_FALSE(IsWindowEnabled(bar));
    EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH)) << "no change";
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH));
    EXPECT_TRUE(IsWindowEnabled(bar));

    // A page of 200 covers all of 0..100, so nothing scrolls; the bar still stays enabled until
    // the flag asks otherwise.
    setAll(0, 100, 200, 0);
    EXPECT_TRUE(IsWindowEnabled(bar)) << "without SIF_DISABLENOSCROLL";
    setAll(0, 100, 200, 0, SIF_DISABLENOSCROLL);
    EXPECT_FALSE(IsWindowEnabled(bar));
    // A page of 50 leaves positions 0..51, so the same flag now enables the bar again.
    setAll(0, 100, 50, 0, SIF_DISABLENOSCROLL);
    EXPECT_TRUE(IsWindowEnabled(bar));

    EXPECT_TRUE(ShowScrollBar(bar, SB_CTL, FALSE));
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_TRUE(ShowScrollBar(bar, SB_CTL, TRUE));
    EXPECT_TRUE(IsWindowVisible(bar));
}

TEST_F(ScrollBarTest, ClicksAskTheParentAndLeaveThePositionToIt)
{
    // 200 high: arrows of 17, a track of 166; a page of 20 in 0..100 makes a
    // thumb of 32 that moves over 134 pixels for positions 0..81.
    const struct {
        int pos;
        std::vector<POINT> drag; // press, moves, release
        // At position 0 the thumb covers y 17 to 49, so a press at 100 pages down; at 81 it starts
        // at 17 + 134 = 151, so the same press pages up. Dragging from 20 to 87 is 67 of 134
        // pixels, half of 81, rounded to 41. Dragging to 400 stops at 81.
        Log sent;
    } cases[] = {
        {0, {{8, 5}, {8, 5}}, {"LINEUP", "ENDSCROLL"}},
        {0, {{8, 195}, {8, 195}}, {"LINEDOWN", "ENDSCROLL"}},
        {0, {{8, 100}, {8, 100}}, {"PAGEDOWN", "ENDSCROLL"}},
        {81, {{8, 100}, {8, 100}}, {"PAGEUP", "ENDSCROLL"}},
        {0, {{8, 20}, {8, 87}, {8, 87}}, {"THUMBTRACK 41", "THUMBPOSITION 41", "ENDSCROLL"}},
        {0, {{8, 20}, {8, 400}, {8, 400}}, {"THUMBTRACK 81", "THUMBPOSITION 81", "ENDSCROLL"}},
        {0, {{8, 20}, {8, 20}}, {"THUMBPOSITION 0", "ENDSCROLL"}},
    };
    for (const auto& c : cases) {
        setAll(0, 100, 20, c.pos);
        received.clear();
        ASSERT_TRUE(arx::win::mousePress(bar, c.drag.front()));
        // Only the points between the first and the last are moves. A two-point case has none, so
        // a press and release on the thumb gives THUMBPOSITION without THUMBTRACK.
        for (std::size_t i = 1; i + 1 < c.drag.size(); ++i)
            arx::win::mouseMove(bar, c.drag[i], true);
        arx::win::mouseRelease(bar, c.drag.back());
        EXPECT_EQ(received, c.sent) << "pos " << c.pos << " press at " << c.drag.front().y;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.pos) << "the bar moved itself";
    }
}

TEST_F(ScrollBarTest, WhileTheThumbIsDraggedTheTrackPositionMovesAndThePositionWaits)
{
    setAll(0, 100, 20, 0);
    arx::win::mousePress(bar, {8, 20});
    arx::win::mouseMove(bar, {8, 87}, true);
    SCROLLINFO si = get();
    // 67 of the 134 free pixels give 41 of 81. nPos stays 0 because the parent only logs the
    // request.
    EXPECT_EQ(si.nTrackPos, 41);
    EXPECT_EQ(si.nPos, 0);
    arx::win::mouseRelease(bar, {8, 87});
    si = get();
    EXPECT_EQ(si.nTrackPos, 0) << "no drag: the track position is the position";
}

TEST_F(ScrollBarTest, ADisabledArrowOrBarSendsNothing)
{
    setAll(0, 100, 20, 40);
    // Turns off the up arrow alone: the click at y 5 is dropped, while the one at 195, in the down
    // arrow, still sends its requests.
    EnableScrollBar(bar, SB_CTL, ESB_DISABLE_UP);
    received.clear();
    arx::win::click(bar, {8, 5});
    EXPECT_TRUE(received.empty());
    arx::win::click(bar, {8, 195});
    EXPECT_EQ(received, (Log{"LINEDOWN", "ENDSCROLL"}));
    EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
    received.clear();
    EXPECT_FALSE(arx::win::click(bar, {8, 195}));
    EXPECT_TRUE(received.empty());
}

TEST_F(ScrollBarTest, TheThumbFollowsThePositionAndGoesWhenNothingScrolls)
{
    arx::win::ScrollBarView v;
    setAll(0, 100, 20, 0);
    ASSERT_TRUE(arx::win::scrollBarView(bar, v));
    // The track starts below the 17-pixel arrow and the thumb is 32 high, hence 17 and 49. At
    // position 81 its bottom is 17 + 134 + 32 = 183, where the lower arrow begins.
    EXPECT_EQ(v.thumb.top, 17);
    EXPECT_EQ(v.thumb.bottom, 49);
    setAll(0, 100, 20, 81);
    ASSERT_TRUE(arx::win::scrollBarView(bar, v));
    EXPECT_EQ(v.thumb.bottom, 183) << "the last position puts the thumb at the track's end";
    // A page of 101 fills 0..100 exactly, so there is no thumb to draw, though the view itself is
    // still available.
    setAll(0, 100, 101, 0);
    ASSERT_TRUE(arx::win::scrollBarView(bar, v));
    EXPECT_TRUE(IsRectEmpty(&v.thumb));
    EXPECT_FALSE(arx::win::scrollBarView(parent, v));
}

// ----- mouse input -----------------------------------------------------------

TEST_F(ScrollBarTest, ASecondPressIsADoubleClickOnlyForClassesThatAskForThem)
{
    // With CS_DBLCLKS the second press arrives as a double click in place of the button-down
    // message; both releases stay ordinary.
    const struct {
        const wchar_t* cls;
        Log log;
    } cases[] = {
        {L"plain", {"DOWN 3,4", "UP 3,4", "DOWN 3,4", "UP 3,4"}},
        {L"doubles", {"DOWN 3,4", "UP 3,4", "DBLCLK 3,4", "UP 3,4"}},
    };
    for (const auto& c : cases) {
        HWND w = CreateWindowExW(0, c.cls, L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
        received.clear();
        ASSERT_TRUE(arx::win::doubleClick(w, {3, 4}));
        // The class name is wide and the message stream narrow, so the name is chosen by its first
        // letter.
        EXPECT_EQ(received, c.log) << "class " << (c.cls[0] == L'p' ? "plain" : "doubles");
        EnableWindow(w, FALSE);
        received.clear();
        EXPECT_FALSE(arx::win::click(w, {3, 4}));
        EXPECT_TRUE(received.empty()) << "a disabled window takes no clicks";
    }
}

TEST_F(ScrollBarTest, AWheelTurnNobodyHandlesGoesUpToTheParent)
{
    HWND child =
        CreateWindowExW(0, L"plain", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, nullptr, nullptr, nullptr);
    received.clear();
    // mouseProc has no case for the wheel, so DefWindowProcW passes the message on to the parent
    // with its delta unchanged.
    ASSERT_TRUE(arx::win::mouseWheel(child, -240, {10, 10}));
    EXPECT_EQ(received, (Log{"parent WHEEL -240"}));
}

} // namespace
