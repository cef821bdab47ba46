// The host's palette sets: a frame's control bars, palettes filling the set
// below its title bar, activation, the close box, resizing, and the docking
// state kept by tool identifier between runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "arx/aduipalette.h"
#include "support/scriptedfrontend.h"
#include "win/input.h"
#include "win/palettes.h"
#include "win/winsys.h"

namespace {

constexpr GUID kToolId = {0x8CDB41AD, 0x6200, 0x4425, {0xBF, 0x0D, 0x21, 0x1D, 0x3F, 0xC0, 0x52, 0x00}};
constexpr GUID kOtherId = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr int kFrameWidth = 1000;
constexpr int kFrameHeight = 700;

// A palette that tells what reached it; `gone` is set when it is deleted.
class RecordingPalette : public CAdUiPalette {
public:
    explicit RecordingPalette(bool* gone = nullptr) : m_gone(gone) {}
    ~RecordingPalette() override
    {
        if (m_gone != nullptr)
            *m_gone = true;
    }
    void OnSetActive() override
    {
        ++activations;
        CAdUiPalette::OnSetActive();
    }
    int activations = 0;
    std::vector<SIZE> sizes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SIZE)
            sizes.push_back({LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))});
        return CAdUiPalette::WindowProc(message, wParam, lParam);
    }

private:
    bool* m_gone;
};

RECT rectIn(HWND hwnd, HWND parent)
{
    RECT r{}, p{};
    GetWindowRect(hwnd, &r);
    GetWindowRect(parent, &p);
    OffsetRect(&r, -p.left, -p.top);
    return r;
}

void expectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

class PaletteSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::win::reset();
        config = std::filesystem::temp_directory_path()
                 / ("arx_palettes_" + std::to_string(::getpid()) + "_"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"frame";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        HWND hwnd = CreateWindowExW(0, L"frame", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kFrameWidth, kFrameHeight,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(frame.Attach(hwnd));
    }
    void TearDown() override
    {
        HWND hwnd = frame.Detach();
        DestroyWindow(hwnd);
        arx::win::reset();
        std::filesystem::remove_all(config);
    }

    // A set with one palette, made as a module makes its own; the set holds
    // the palette from then on.
    RecordingPalette* make(CAdUiPaletteSet& set, const GUID* id = &kToolId, bool* gone = nullptr)
    {
        set.SetToolID(id);
        EXPECT_TRUE(set.Create(L"面板", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 500}, &frame, 0x2E));
        set.EnableDocking(CBRS_ALIGN_ANY);
        auto* palette = new RecordingPalette(gone);
        EXPECT_TRUE(palette->Create(WS_CHILD | WS_VISIBLE, L"面板", &set, PS_EDIT_NAME));
        EXPECT_EQ(set.AddPalette(palette), 0);
        EXPECT_TRUE(set.SetActivePalette(palette));
        return palette;
    }

    std::string keptStates() const
    {
        std::ifstream in(config / "arxhost" / "palettes");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path config;
    CFrameWnd frame;
    arx::test::ScriptedFrontEnd frontEnd;
};

TEST_F(PaletteSetTest, APaletteFillsTheSetBelowItsTitleBarAndIsActivatedOnce)
{
    CAdUiPaletteSet set;
    RecordingPalette& palette = *make(set);
    EXPECT_EQ(arx::win::controlBars(frame.m_hWnd), std::vector<CControlBar*>{&set});
    expectRect(rectIn(palette.m_hWnd, set.m_hWnd), 0, CAdUiPaletteSet::kTitleBarHeight, 200, 500);
    EXPECT_EQ(palette.GetPaletteSet(), &set);
    EXPECT_EQ(set.GetActivePalette(), &palette);
    EXPECT_EQ(palette.activations, 1);
    EXPECT_TRUE(set.SetActivePalette(&palette));
    EXPECT_EQ(palette.activations, 1) << "activating the active palette again is no change";

    RecordingPalette stranger;
    EXPECT_EQ(set.AddPalette(&stranger), -1) << "a palette without a window";
    EXPECT_FALSE(set.SetActivePalette(&stranger));
    EXPECT_EQ(set.AddPalette(&palette), -1) << "a palette held already";
}

TEST_F(PaletteSetTest, TheFrameShowsAndHidesItsBarsAndLeavesARemovedOneAlone)
{
    CAdUiPaletteSet set;
    make(set);
    frame.ShowControlBar(&set, FALSE, FALSE);
    EXPECT_FALSE(set.IsWindowVisible());
    frame.ShowControlBar(&set, TRUE, FALSE);
    EXPECT_TRUE(set.IsWindowVisible());
    frame.RemoveControlBar(&set);
    EXPECT_TRUE(arx::win::controlBars(frame.m_hWnd).empty());
    frame.ShowControlBar(&set, FALSE, FALSE);
    EXPECT_TRUE(set.IsWindowVisible());
}

TEST_F(PaletteSetTest, TheCloseBoxHidesTheSetWhenPressedAndReleasedOnIt)
{
    CAdUiPaletteSet set;
    make(set);
    const RECT box = set.closeBox();
    ASSERT_FALSE(IsRectEmpty(&box));
    const POINT on{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const POINT off{box.left - 20, on.y};
    const struct {
        const char* what;
        POINT press, release;
        bool hidden;
    } cases[] = {
        {"press off the box, release on it", off, on, false},
        {"press on the box, release off it", on, off, false},
        {"press and release on the box", on, on, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame.ShowControlBar(&set, TRUE, FALSE);
        ASSERT_TRUE(arx::win::mousePress(set.m_hWnd, c.press));
        ASSERT_TRUE(arx::win::mouseRelease(set.m_hWnd, c.release));
        EXPECT_EQ(!set.IsWindowVisible(), c.hidden);
    }
    EXPECT_EQ(arx::win::controlBars(frame.m_hWnd).size(), 1u) << "a closed set stays the frame's";
    frame.ShowControlBar(&set, TRUE, FALSE);
    EXPECT_TRUE(set.IsWindowVisible());
}

TEST_F(PaletteSetTest, ResizingMovesThePaletteAndKeepsADockedSetAtItsSide)
{
    CAdUiPaletteSet set;
    RecordingPalette& palette = *make(set);
    ASSERT_TRUE(set.RestoreControlBar(AFX_IDW_DOCKBAR_RIGHT));
    expectRect(rectIn(set.m_hWnd, frame.m_hWnd), kFrameWidth - 200, 0, kFrameWidth, 500);
    palette.sizes.clear();
    ASSERT_TRUE(set.SetWindowPos(nullptr, 0, 0, 260, 300, SWP_NOMOVE | SWP_NOZORDER));
    expectRect(rectIn(set.m_hWnd, frame.m_hWnd), kFrameWidth - 260, 0, kFrameWidth, 300);
    ASSERT_EQ(palette.sizes.size(), 1u);
    EXPECT_EQ(palette.sizes[0].cx, 260);
    EXPECT_EQ(palette.sizes[0].cy, 300 - CAdUiPaletteSet::kTitleBarHeight);
}

TEST_F(PaletteSetTest, TheDockingStateOutlivesTheSetUnderItsToolIdentifier)
{
    {
        CAdUiPaletteSet set;
        make(set);
        ASSERT_TRUE(set.RestoreControlBar(AFX_IDW_DOCKBAR_RIGHT));
        set.DockAt(AFX_IDW_DOCKBAR_LEFT);
        ASSERT_TRUE(set.SetWindowPos(nullptr, 0, 0, 240, 420, SWP_NOMOVE | SWP_NOZORDER));
    }
    EXPECT_EQ(keptStates(), "{8CDB41AD-6200-4425-BF0D-211D3FC05200} left 0 0 240 420\n");

    // The next run: the same identifier finds its side and size again, another
    // one docks where it is asked to.
    CAdUiPaletteSet again;
    make(again);
    ASSERT_TRUE(again.RestoreControlBar(AFX_IDW_DOCKBAR_RIGHT));
    EXPECT_EQ(again.GetDockBarID(), static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
    expectRect(rectIn(again.m_hWnd, frame.m_hWnd), 0, 0, 240, 420);

    CAdUiPaletteSet other;
    make(other, &kOtherId);
    ASSERT_TRUE(other.RestoreControlBar(AFX_IDW_DOCKBAR_RIGHT));
    EXPECT_EQ(other.GetDockBarID(), static_cast<UINT>(AFX_IDW_DOCKBAR_RIGHT));
    expectRect(rectIn(other.m_hWnd, frame.m_hWnd), kFrameWidth - 200, 0, kFrameWidth, 500);
    EXPECT_NE(keptStates().find("{8CDB41AD-6200-4425-BF0D-211D3FC05200} left 0 0 240 420\n"), std::string::npos)
        << "keeping one identifier's state keeps the others'";
}

TEST_F(PaletteSetTest, AKeptStateIsTakenOnlyWhereItMakesSense)
{
    const struct {
        const char* what;
        const char* kept;
        DWORD docking;
        UINT dockBar;
        RECT rect;
    } cases[] = {
        {"a kept side",
         "{8CDB41AD-6200-4425-BF0D-211D3FC05200} bottom 0 0 300 150\n",
         CBRS_ALIGN_ANY,
         AFX_IDW_DOCKBAR_BOTTOM,
         {0, kFrameHeight - 150, 300, kFrameHeight}},
        {"a side the set may not dock at floats it",
         "{8CDB41AD-6200-4425-BF0D-211D3FC05200} top 30 40 300 150\n",
         CBRS_ALIGN_RIGHT,
         AFX_IDW_DOCKBAR_FLOAT,
         {30, 40, 330, 190}},
        {"a line of another form is passed over",
         "{8CDB41AD-6200-4425-BF0D-211D3FC05200} left 0 0 0 150\n",
         CBRS_ALIGN_ANY,
         AFX_IDW_DOCKBAR_RIGHT,
         {kFrameWidth - 200, 0, kFrameWidth, 500}},
        {"an unknown side is passed over",
         "{8CDB41AD-6200-4425-BF0D-211D3FC05200} middle 0 0 90 150\n",
         CBRS_ALIGN_ANY,
         AFX_IDW_DOCKBAR_RIGHT,
         {kFrameWidth - 200, 0, kFrameWidth, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(config / "arxhost");
        std::ofstream(config / "arxhost" / "palettes") << c.kept;
        CAdUiPaletteSet set;
        make(set);
        set.EnableDocking(c.docking);
        ASSERT_TRUE(set.RestoreControlBar(AFX_IDW_DOCKBAR_RIGHT));
        EXPECT_EQ(set.GetDockBarID(), c.dockBar);
        expectRect(rectIn(set.m_hWnd, frame.m_hWnd), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    }
}

TEST_F(PaletteSetTest, HeldPalettesGoWithTheSet)
{
    bool gone = false;
    {
        CAdUiPaletteSet set;
        make(set, &kToolId, &gone);
        ASSERT_TRUE(set.DestroyWindow());
        EXPECT_TRUE(gone) << "destroying the set's window frees its palette";
        EXPECT_EQ(set.GetPaletteCount(), 0);
        EXPECT_TRUE(arx::win::controlBars(frame.m_hWnd).empty());
    }
    gone = false;
    auto* set = new CAdUiPaletteSet;
    make(*set, &kToolId, &gone);
    delete set; // its window still up
    EXPECT_TRUE(gone);
    EXPECT_TRUE(arx::win::controlBars(frame.m_hWnd).empty());
}

} // namespace
