// The module's message helpers, as the person and the debugger see them.
#include <gtest/gtest.h>

#include <string>

#include "arx/winuser.h"
#include "arx/wstr.h"
#include "base/debuglog.h"
#include "editor/editorsys.h"
#include "support/messages.h"
#include "support/scriptedfrontend.h"

namespace {

// Calls the message helpers directly, with the editor running but no module loaded, and reads what
// reached the command line, the message boxes or the debug log. The three outlets are kept apart:
// a test of one may also check that another stayed empty. Boxes need an answer queued before the
// helper is called.
class SupportTest : public ::testing::Test {
protected:
    void SetUp() override { arx::editor::start(); }
    void TearDown() override { arx::editor::shutdown(); }
    arx::test::ScriptedFrontEnd frontEnd;
};

TEST_F(SupportTest, PrintStatusPrintsOnlyFailures)
{
    printStatus(Acad::eOk);
    EXPECT_EQ(frontEnd.printed, L"");
    printStatus(Acad::eLockViolation);
    EXPECT_EQ(frontEnd.printed, L"\nARX 错误: eLockViolation");
}

TEST_F(SupportTest, ReportStatusBoxTexts)
{
    // A null and an empty text both fall back to the prefix ARX; a given text takes its place, so
    // 保存 yields "保存 错误: eKeyNotFound".
    struct Case {
        const wchar_t* text;
        std::wstring shown;
    } cases[] = {
        {nullptr, L"ARX 错误: eKeyNotFound"},
        {L"", L"ARX 错误: eKeyNotFound"},
        {L"保存", L"保存 错误: eKeyNotFound"},
    };
    for (const Case& c : cases) {
        frontEnd.boxes.clear();
        frontEnd.answer(IDOK);
        reportStatusBox(Acad::eKeyNotFound, c.text);
        ASSERT_EQ(frontEnd.boxes.size(), 1u);
        EXPECT_EQ(frontEnd.boxes[0].text, c.shown);
        EXPECT_EQ(frontEnd.boxes[0].style, 0x30u);
    }
    // No answer is queued this time, as success must not open a box even when a text is given.
    frontEnd.boxes.clear();
    reportStatusBox(Acad::eOk, L"保存");
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(SupportTest, ShowWarningIsTheFrameworksExclamationBox)
{
    frontEnd.answer(IDOK);
    showWarning(L"导出成功");
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].text, L"导出成功");
    EXPECT_EQ(frontEnd.boxes[0].caption, L"arxhost");
    EXPECT_EQ(frontEnd.boxes[0].style, 0x30u);
    EXPECT_TRUE(frontEnd.inputs.empty());
}

TEST_F(SupportTest, DebugPrintFormatsAndCutsAt4095)
{
    arx::clearDebugLog();
    // The wide text argument has to come through whole beside the number.
    debugPrint(L"%s=%d", L"行", 7);
    EXPECT_EQ(arx::debugLog(), L"行=7");
    arx::clearDebugLog();
    // Of the 5000 characters the first 4095 are kept and 905 dropped, without a mark where the
    // text was cut.
    const std::wstring big(5000, L'x');
    debugPrint(L"%s", big.c_str());
    EXPECT_EQ(arx::debugLog(), std::wstring(4095, L'x'));
    EXPECT_EQ(frontEnd.printed, L"");
}

} // namespace
