// The dialog lines the headless front end refuses: what the person reads for
// each, on a dialog made from a small template and held up as the modal
// dialog.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "arx/commctrl.h"
#include "arx/keyboard.h"
#include "arx/winuser.h"
#include "headless/headless.h"
#include "seam/frontend.h"
#include "win/dialog.h"
#include "win/dlgtemplate.h"
#include "win/keyboard.h"
#include "win/winsys.h"

namespace {

// The scripts below spell these ids out as digits, so changing one here means changing the scripts
// and expected messages too.
constexpr int kEdit = 1001;
constexpr int kDisabled = 1002;
constexpr int kHidden = 1003;
constexpr int kList = 1004;

// Gives each control the same size and sets no position, since the tests address controls by id
// and not by place.
arx::win::DialogItem item(const wchar_t* cls, const wchar_t* text, int id, DWORD style)
{
    arx::win::DialogItem i;
    i.className = cls;
    i.text = text;
    i.id = id;
    i.style = style;
    i.cx = 50;
    i.cy = 12;
    return i;
}

class DialogLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before as well as after each test, so that no window or pointer state is carried
        // over from another one.
        arx::win::reset();
        arx::win::DialogTemplate tmpl;
        tmpl.style = WS_POPUP | WS_CAPTION;
        tmpl.cx = 100;
        tmpl.cy = 100;
        tmpl.caption = L"refusals";
        tmpl.items = {
            item(L"Edit", L"", kEdit, WS_VISIBLE), item(L"Button", L"OK", IDOK, WS_VISIBLE | BS_DEFPUSHBUTTON),
            item(L"Button", L"off", kDisabled, WS_VISIBLE | WS_DISABLED), item(L"Button", L"away", kHidden, 0),
            item(L"SysListView32", L"", kList, WS_VISIBLE | LVS_REPORT)};
        m_dialog = arx::win::createDialog(tmpl, arx::win::hostInstance(), nullptr, nullptr);
        // A fatal failure here skips the test body but not TearDown, which is why TearDown asks
        // IsWindow before destroying.
        ASSERT_NE(m_dialog, nullptr);
        HWND list = GetDlgItem(m_dialog, kList);
        // Makes rows 0 and 1 of the list. Script lines count from 1, so they are rows 1 and 2
        // there, and "select 1004 3" is the first past the end.
        for (int row = 0; row < 2; ++row) {
            LVITEMW lv{};
            lv.mask = LVIF_TEXT;
            lv.iItem = row;
            // The field is not const because the same struct also receives text; an insert only
            // reads it.
            lv.pszText = const_cast<LPWSTR>(L"row");
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv));
        }
        ShowWindow(m_dialog, SW_SHOW);
    }
    void TearDown() override
    {
        if (IsWindow(m_dialog))
            DestroyWindow(m_dialog);
        arx::win::reset();
    }

    // Runs the script with the dialog up as the modal dialog; the transcript.
    std::string run(const std::string& script, bool dialogUp)
    {
        std::ostringstream out;
        std::istringstream in(script);
        // Declared outside the inner block, so that it outlives both the front end and the push
        // and pop.
        arx::win::DialogModal modal(m_dialog);
        {
            arx::headless::HeadlessFrontEnd frontEnd(out);
            frontEnd.addInput(in, L"test", L"/");
            if (dialogUp)
                arx::pushModal(modal);
            (void)frontEnd.run();
            // Takes the modal off again before it goes out of scope, so that no pointer to it
            // stays behind.
            if (dialogUp)
                arx::popModal(modal);
        }
        return out.str();
    }

    HWND m_dialog = nullptr;
};

TEST_F(DialogLines, RefusalsNameWhatIsWrong)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"press 1999", "the dialog has no control 1999"},
        {"press 1002", "button 1002 is disabled"},
        {"press 1003", "button 1003 is hidden"},
        {"press 1001", "control 1001 is no button"},
        {"press OK", "control id OK is not a number from 0"},
        {"type 1002 text", "control 1002 is no edit box"},
        {"select 1004 3", "list 1004 has no such row"},
        {"select 1004 1 9", "list 1004 has no such row"},
        {"select 1004 0", "row 0 is not a number from 1"},
        {"select 1001 1", "control 1001 is no list"},
        {"dblclick 1004 x", "row x is not a number from 1"},
        {"dblclick 1004 1 shift", "usage: dblclick ID ROW [ctrl]"},
    };
    for (const auto& c : cases) {
        const std::string transcript = run(std::string(c.line) + "\n", true);
        EXPECT_EQ(transcript, std::string("> ") + c.line + "\n!! line 1: " + c.message + "\n") << c.line;
    }
}

TEST_F(DialogLines, ARefusedSelectionChangesNoRow)
{
    (void)run("select 1004 2\nselect 1004 1 3\n", true);
    HWND list = GetDlgItem(m_dialog, kList);
    // Searching from -1 gives the first selected row, counted from 0, so 1 is the script's row 2.
    // Had the refused line selected row 1 before finding that row 3 does not exist, the answer
    // would be 0.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
}

TEST_F(DialogLines, ThePointerIsOverTheDialogTheLastLineAddressed)
{
    // Puts the pointer well away first, so that the test passes only if the line moves it.
    arx::win::setPointer({-500, -500});
    (void)run("show\n", true);
    POINT at{};
    RECT r{};
    ASSERT_TRUE(GetCursorPos(&at));
    ASSERT_TRUE(GetWindowRect(m_dialog, &r));
    // The right and bottom edges of a RECT lie outside it, hence < on those sides and >= on the
    // others.
    EXPECT_TRUE(at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom)
        << at.x << "," << at.y << " outside " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
}

TEST_F(DialogLines, WithoutADialogTheLinesAreRefused)
{
    // SetUp has created and shown the dialog even here. Only the push is left out, so a dialog
    // counts as up when it is the modal one, not when it is visible.
    EXPECT_EQ(run("show\n", false), "> show\n!! line 1: no dialog is up\n");
}

} // namespace
