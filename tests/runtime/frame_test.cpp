// The host's main frame as modules reach it, across a stop and a restart of
// the editor.
#include "runtimefixture.h"

#include "arx/afx.h"
#include "arx/editor.h"
#include "arx/winuser.h"

namespace {

class FrameTest : public arx::test::RuntimeTest {};

TEST_F(FrameTest, TheFrameIsOneVisibleTopLevelWindowAndGoesWithTheEditor)
{
    CWnd* frame = acedGetAcadFrame();
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->GetSafeHwnd();
    EXPECT_EQ(hwnd, adsw_acadMainWnd());
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetParent(hwnd), nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_GT(r.right - r.left, 0);
    EXPECT_GT(r.bottom - r.top, 0);

    arx::editor::shutdown();
    EXPECT_EQ(acedGetAcadFrame(), nullptr);
    EXPECT_EQ(adsw_acadMainWnd(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));

    // Started again, the editor has a live frame of its own.
    arx::editor::start();
    ASSERT_NE(acedGetAcadFrame(), nullptr);
    EXPECT_TRUE(IsWindow(adsw_acadMainWnd()));
    EXPECT_EQ(acedGetAcadFrame()->GetSafeHwnd(), adsw_acadMainWnd());
}

} // namespace
