// Message boxes: asked through the front end, answered by the person, with
// posted messages still dispatched while the box is up.
#include <gtest/gtest.h>

#include "arx/afx.h"
#include "arx/winuser.h"
#include "support/scriptedfrontend.h"
#include "win/winsys.h"

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { arx::win::reset(); }
    void TearDown() override { arx::win::reset(); }
    arx::test::ScriptedFrontEnd frontEnd;
};

TEST_F(MessageBoxTest, TheAnswerOfThePersonIsTheResult)
{
    frontEnd.answer(IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, L"继续?", L"导出", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].caption, L"导出");
    EXPECT_EQ(frontEnd.boxes[0].text, L"继续?");
    EXPECT_EQ(frontEnd.boxes[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(arx::topModal(), nullptr);
}

TEST_F(MessageBoxTest, NoAnswerComingAbandonsTheBoxWithZero)
{
    EXPECT_EQ(MessageBoxW(nullptr, L"text", nullptr, MB_OK), 0);
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].caption, L"Error");
}

TEST_F(MessageBoxTest, ButtonsAndIconOfAStyle)
{
    struct Case {
        UINT style;
        std::vector<int> buttons;
        std::wstring icon;
    } cases[] = {
        {MB_OK, {IDOK}, L""},
        {MB_ICONEXCLAMATION, {IDOK}, L"warning"},
        {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, L"question"},
        {MB_OKCANCEL | MB_ICONERROR, {IDOK, IDCANCEL}, L"error"},
        {MB_YESNOCANCEL | MB_ICONINFORMATION, {IDYES, IDNO, IDCANCEL}, L"information"},
    };
    for (const Case& c : cases) {
        arx::MessageBoxModal box(nullptr, L"", L"", c.style);
        EXPECT_EQ(box.buttons(), c.buttons) << c.style;
        EXPECT_EQ(box.iconName(), c.icon) << c.style;
    }
}

int deliveredWhileUp = 0;

TEST_F(MessageBoxTest, PostedMessagesAreDispatchedWhileTheBoxIsUp)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER && arx::topModal() != nullptr)
            ++deliveredWhileUp;
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"target";
    RegisterClassExW(&wc);
    HWND target = CreateWindowExW(0, L"target", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The person's first input posts a message; the second closes the box.
    frontEnd.inputs.push_back([target](arx::Modal&) { PostMessageW(target, WM_USER, 0, 0); });
    frontEnd.answer(IDOK);
    deliveredWhileUp = 0;
    EXPECT_EQ(MessageBoxW(nullptr, L"t", L"c", MB_OK), IDOK);
    EXPECT_EQ(deliveredWhileUp, 1);
}

TEST_F(MessageBoxTest, AfxMessageBoxIsOwnedByTheMainWindowAndCaptionedWithTheHost)
{
    frontEnd.answer(IDOK);
    EXPECT_EQ(AfxMessageBox(L"导出成功", MB_ICONEXCLAMATION), IDOK);
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].caption, L"arxhost");
    EXPECT_EQ(frontEnd.boxes[0].style, 0x30u);
}

} // namespace
