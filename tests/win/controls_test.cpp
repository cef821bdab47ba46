// The system's controls (static text, edit box, push button, group box),
// focus, enabling and the colour messages, checked by what a recording
// parent window receives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arx/afx.h"
#include "arx/wingdi.h"
#include "arx/winuser.h"
#include "support/scriptedfrontend.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/winsys.h"

namespace {

using Log = std::vector<std::string>;

// Shared by the window procedures, which append, and the tests, which compare it entry by entry,
// so the order of messages counts as well as their number. It is a global because a window
// procedure has no parameter through which a fixture could be passed.
Log logged;
// How the parent answers a colour message; null hands it to the default.
std::function<LRESULT(UINT, HDC, HWND)> colourAnswer;

// One switch serves button and edit codes because their values do not overlap. A code without a
// case comes out as its number, so an unexpected notification still shows up in a failed
// comparison.
std::string notification(WORD code)
{
    switch (code) {
    case BN_CLICKED: return "BN_CLICKED";
    case EN_SETFOCUS: return "EN_SETFOCUS";
    case EN_KILLFOCUS: return "EN_KILLFOCUS";
    case EN_CHANGE: return "EN_CHANGE";
    case EN_UPDATE: return "EN_UPDATE";
    case EN_MAXTEXT: return "EN_MAXTEXT";
    default: return std::to_string(code);
    }
}

// Logs what reaches the parent (and children made of this class):
// "COMMAND <id> <code>", "CTLCOLOREDIT <id>", "SETFOCUS", "ENABLE 0".
LRESULT recorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reads lParam as a window handle, which holds only for messages sent on behalf of a control.
    // Being a lambda, it runs only in the colour branch that calls it, never for focus or enable
    // messages.
    const auto controlId = [&] { return std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(lParam))); };
    switch (message) {
    case WM_COMMAND:
        // WM_COMMAND names its sender twice, by id in the low word of wParam and by handle in
        // lParam. The log keeps only the id, so the handle is checked here.
        EXPECT_EQ(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), LOWORD(wParam)) << "the control's handle and id";
        logged.push_back("COMMAND " + std::to_string(LOWORD(wParam)) + " " + notification(HIWORD(wParam)));
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // Logged before the answer is chosen, so the request is recorded both when a test supplies
        // the colours and when the default does.
        logged.push_back((message == WM_CTLCOLOREDIT ? "CTLCOLOREDIT " : "CTLCOLORSTATIC ") + controlId());
        if (colourAnswer)
            return colourAnswer(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // The id here is the receiving window's own, since a focus message carries no control in
    // lParam. The fixture's parent is made without an id and so logs "SETFOCUS 0", while a
    // recorder child with id 7 logs "SETFOCUS 7".
    case WM_SETFOCUS: logged.push_back("SETFOCUS " + std::to_string(GetDlgCtrlID(hwnd))); return 0;
    case WM_KILLFOCUS: logged.push_back("KILLFOCUS " + std::to_string(GetDlgCtrlID(hwnd))); return 0;
    // Only the new state is logged, not the window: wParam is nonzero on enabling and 0 on
    // disabling.
    case WM_ENABLE: logged.push_back("ENABLE " + std::to_string(wParam)); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Puts each entry on an indented line of its own, so that the received and expected logs can be
// compared by eye in a failure message.
std::string describe(const Log& log)
{
    std::string out;
    for (const auto& entry : log)
        out += "  " + entry + "\n";
    return out;
}

// Compares the whole log and then empties it, so the next check sees only what arrived in between.
// Without arguments it asserts that nothing was logged. EXPECT_EQ does not leave the test on
// failure, so the clearing still happens and one mismatch does not spill into later checks. The
// do-while makes the macro a single statement.
#define EXPECT_LOG(...)                                                                                                \
    do {                                                                                                               \
        const Log expected{__VA_ARGS__};                                                                               \
        EXPECT_EQ(logged, expected) << "received:\n" << describe(logged) << "expected:\n" << describe(expected);       \
        logged.clear();                                                                                                \
    } while (0)

class ControlsTest : public ::testing::Test {
protected:
    // Builds the same starting point for each test: an empty log, default colours and a fresh
    // parent. The ASSERT lines stop the setup if the parent cannot be made, as the controls are
    // created inside it.
    void SetUp() override
    {
        // Has to come before the registration below: "recorder" is registered anew for each test,
        // and a class name that is already present is refused.
        arx::win::reset();
        logged.clear();
        colourAnswer = nullptr;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = recorderProc;
        wc.lpszClassName = L"recorder";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        // A pop-up without owner or menu handle, so its control id is 0 and it has no parent of
        // its own to receive focus.
        parent = CreateWindowExW(0, L"recorder", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override
    {
        arx::win::reset();
        colourAnswer = nullptr;
    }

    // Makes a visible child of the fixture's parent. Clearing the log at the end hides messages
    // caused by creation, but it also drops whatever was logged earlier, so a test must check its
    // log before it creates another control.
    HWND control(LPCWSTR className, int id, DWORD style, LPCWSTR text = L"", int width = 100)
    {
        // For a child window the menu argument carries the control id. The cast through intptr_t
        // widens the int to pointer size before it becomes a handle.
        HWND h = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, width, 20, parent,
                                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
        EXPECT_NE(h, nullptr) << "a control of the class can be made by name";
        logged.clear();
        return h;
    }
    // The style argument replaces ES_AUTOHSCROLL rather than adding to it: passing 0 gives a box
    // that does not scroll, and read-only boxes have to name both styles. The border is always
    // there and takes 4 of the pixels in the width.
    HWND edit(int id = 1003, DWORD style = ES_AUTOHSCROLL, int width = 100)
    {
        return control(L"Edit", id, WS_BORDER | WS_TABSTOP | style, L"", width);
    }

    // Holds up to 255 characters and the terminator; longer text would be cut and could make a
    // comparison misleading.
    static std::wstring text(HWND hwnd)
    {
        wchar_t buffer[256];
        GetWindowTextW(hwnd, buffer, 256);
        return buffer;
    }
    // EM_GETSEL reports the range through two pointers and also packed into its result, and both
    // forms are checked against each other. The packed form has 16 bits for each position, so this
    // helper suits only positions below 65536.
    static std::pair<DWORD, DWORD> selection(HWND hwnd)
    {
        // Starting at 99 rather than 0 makes a message that writes nothing visible, because 0, 0
        // is a selection the tests do expect.
        DWORD start = 99, end = 99;
        const LRESULT packed =
            SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(packed)), start);
        EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(packed)), end);
        return {start, end};
    }
    // Sends one WM_CHAR per wchar_t straight to the window, so neither focus nor a message queue
    // plays a part. A disabled box therefore gets the characters too and has to refuse them
    // itself.
    static void type(HWND hwnd, const std::wstring& keys)
    {
        for (wchar_t c : keys)
            SendMessageW(hwnd, WM_CHAR, static_cast<WPARAM>(c), 0);
    }

    // As a fixture member it is constructed before SetUp and destroyed after TearDown, so it
    // exists during both resets.
    arx::test::ScriptedFrontEnd frontEnd;
    HWND parent = nullptr;
};

TEST_F(ControlsTest, TheControlClassesExistFromTheStartForEveryInstanceAndByAnyLetterCase)
{
    // The lookups and creations below use this module's handle although the module registered none
    // of the classes, which is what shows that they are available to every instance.
    const HINSTANCE module = arx::win::instanceForPath(L"/modules/some.arx");
    for (LPCWSTR name : {L"Static", L"Edit", L"Button", L"EDIT", L"button"}) {
        WNDCLASSEXW wc{};
        EXPECT_TRUE(GetClassInfoExW(module, name, &wc));
        HWND h = CreateWindowExW(0, name, L"x", WS_CHILD, 0, 0, 10, 10, parent, nullptr, module, nullptr);
        EXPECT_NE(h, nullptr);
    }
    // The host registering its own class of such a name is refused: it is there.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = recorderProc;
    wc.lpszClassName = L"Edit";
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

// Typing first is what gives the later checks meaning: it sets the modified flag and moves the
// caret to 3, so that SetWindowTextW has something to reset.
TEST_F(ControlsTest, SettingAnEditBoxsTextTellsTheParentAndResetsSelectionAndModifiedFlag)
{
    HWND box = edit();
    type(box, L"abc");
    EXPECT_TRUE(SendMessageW(box, EM_GETMODIFY, 0, 0));
    logged.clear();

    EXPECT_TRUE(SetWindowTextW(box, L"发改委"));
    // The text is replaced in one step, so three characters give one pair of notifications,
    // whereas typing gives a pair per character.
    EXPECT_LOG("COMMAND 1003 EN_UPDATE", "COMMAND 1003 EN_CHANGE");
    EXPECT_EQ(text(box), L"发改委");
    EXPECT_EQ(GetWindowTextLengthW(box), 3);
    EXPECT_EQ(selection(box), std::make_pair(DWORD{0}, DWORD{0}));
    EXPECT_FALSE(SendMessageW(box, EM_GETMODIFY, 0, 0)) << "text set by the program is not the person's change";

    // The typing limit does not cut text set by the program.
    SendMessageW(box, EM_LIMITTEXT, 2, 0);
    SetWindowTextW(box, L"longer");
    EXPECT_EQ(text(box), L"longer");
}

TEST_F(ControlsTest, EditOperations)
{
    // One row describes the starting state, the operation and the expected outcome. The text,
    // start, end and log fields are what should hold afterwards; log lists only the codes, and the
    // loop adds the "COMMAND 1003 " prefix.
    struct Case {
        const char* what;
        std::wstring initial;
        int selStart, selEnd;   // EM_SETSEL before the operation
        std::size_t limit;      // 0: the default
        std::wstring typed;     // WM_CHAR, one per character; L"\b" is backspace
        const wchar_t* replace; // EM_REPLACESEL after the typing, when not null
        std::wstring text;
        DWORD start, end;
        Log log;
    };
    // Two rows show how the limit is reported. With limit 3, typing "abcd" gives three update and
    // change pairs and then EN_MAXTEXT for the refused "d". With limit 4, replacing at the end of
    // "ab" with "cdef" leaves room for two characters: EN_MAXTEXT comes first, then one pair for
    // the inserted "cd". In the row that selects from -1, the caret is still at 0 from setting the
    // text, so "Z" lands in front.
    const Case cases[] = {
        {"typing at the end", L"ab", 2, 2, 0, L"c", nullptr, L"abc", 3, 3, {"EN_UPDATE", "EN_CHANGE"}},
        {"typing replaces the selection", L"abcd", 1, 3, 0, L"X", nullptr, L"aXd", 2, 2, {"EN_UPDATE", "EN_CHANGE"}},
        {"a selection made backwards", L"abcd", 3, 1, 0, L"X", nullptr, L"aXd", 2, 2, {"EN_UPDATE", "EN_CHANGE"}},
        {"0 to -1 selects all", L"abcd", 0, -1, 0, L"Z", nullptr, L"Z", 1, 1, {"EN_UPDATE", "EN_CHANGE"}},
        {"-1 removes the selection and keeps the caret",
         L"abcd",
         -1,
         0,
         0,
         L"Z",
         nullptr,
         L"Zabcd",
         1,
         1,
         {"EN_UPDATE", "EN_CHANGE"}},
        {"positions past the end are the end", L"ab", 7, 9, 0, L"c", nullptr, L"abc", 3, 3, {"EN_UPDATE", "EN_CHANGE"}},
        {"backspace deletes before the caret",
         L"abc",
         2,
         2,
         0,
         L"\b",
         nullptr,
         L"ac",
         1,
         1,
         {"EN_UPDATE", "EN_CHANGE"}},
        {"backspace deletes the selection", L"abcd", 1, 3, 0, L"\b", nullptr, L"ad", 1, 1, {"EN_UPDATE", "EN_CHANGE"}},
        {"backspace at the start changes nothing", L"abc", 0, 0, 0, L"\b", nullptr, L"abc", 0, 0, {}},
        {"control characters and Enter are not text", L"ab", 2, 2, 0, L"\r\n\t\x1b", nullptr, L"ab", 2, 2, {}},
        {"the limit refuses what does not fit",
         L"",
         0,
         0,
         3,
         L"abcd",
         nullptr,
         L"abc",
         3,
         3,
         {"EN_UPDATE", "EN_CHANGE", "EN_UPDATE", "EN_CHANGE", "EN_UPDATE", "EN_CHANGE", "EN_MAXTEXT"}},
        {"typing over a selection at the limit",
         L"abc",
         0,
         1,
         3,
         L"Z",
         nullptr,
         L"Zbc",
         1,
         1,
         {"EN_UPDATE", "EN_CHANGE"}},
        {"a replacement is cut to the limit",
         L"ab",
         2,
         2,
         4,
         L"",
         L"cdef",
         L"abcd",
         4,
         4,
         {"EN_MAXTEXT", "EN_UPDATE", "EN_CHANGE"}},
        {"a replacement in the middle", L"abef", 2, 2, 0, L"", L"cd", L"abcdef", 4, 4, {"EN_UPDATE", "EN_CHANGE"}},
        {"an empty replacement deletes the selection",
         L"abcd",
         1,
         3,
         0,
         L"",
         L"",
         L"ad",
         1,
         1,
         {"EN_UPDATE", "EN_CHANGE"}},
        {"an empty replacement of nothing changes nothing", L"ab", 1, 1, 0, L"", L"", L"ab", 1, 1, {}},
        {"Chinese typed through an input method",
         L"",
         0,
         0,
         0,
         L"西溪花园",
         nullptr,
         L"西溪花园",
         4,
         4,
         {"EN_UPDATE", "EN_CHANGE", "EN_UPDATE", "EN_CHANGE", "EN_UPDATE", "EN_CHANGE", "EN_UPDATE", "EN_CHANGE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new box for each row, so the limit, selection and modified flag of one row cannot leak
        // into the next.
        HWND box = edit(1003, ES_AUTOHSCROLL, 300);
        SetWindowTextW(box, c.initial.c_str());
        // A row's 0 must not be sent, because EM_LIMITTEXT with 0 sets the largest limit instead
        // of leaving the default.
        if (c.limit != 0)
            SendMessageW(box, EM_LIMITTEXT, c.limit, 0);
        // The casts keep -1 as all one bits at full message width, which is how EM_SETSEL receives
        // "no start" or "to the end".
        SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
        // Drops the pair caused by setting the initial text, leaving only what the operation
        // itself sends.
        logged.clear();
        type(box, c.typed);
        if (c.replace != nullptr)
            SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.replace));
        EXPECT_EQ(text(box), c.text);
        EXPECT_EQ(selection(box), std::make_pair(c.start, c.end));
        Log expected;
        for (const auto& code : c.log)
            expected.push_back("COMMAND 1003 " + code);
        EXPECT_EQ(logged, expected) << "received:\n" << describe(logged) << "expected:\n" << describe(expected);
        // SetWindowTextW cleared the modified flag, so it must be set exactly when the operation
        // changed something. Comparing texts is enough because no row edits the text and ends with
        // the text it began with; a row that did would need its own expectation.
        EXPECT_EQ(SendMessageW(box, EM_GETMODIFY, 0, 0) != 0, c.text != c.initial);
        DestroyWindow(box);
    }
}

// Reads the limit back after each change. The largest value for such a single-line box is
// 0x7FFFFFFE, not 0, so zero is translated when it is set.
TEST_F(ControlsTest, TheEditLimitDefaultsTo30000AndZeroMeansTheLargest)
{
    HWND box = edit();
    EXPECT_EQ(SendMessageW(box, EM_GETLIMITTEXT, 0, 0), 30000);
    SendMessageW(box, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(box, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    SendMessageW(box, EM_SETLIMITTEXT, 255, 0);
    EXPECT_EQ(SendMessageW(box, EM_GETLIMITTEXT, 0, 0), 255);
}

// WM_CHAR stands for the person and EM_REPLACESEL for the program. Both boxes start empty, so
// "set" as the result also shows that none of the typed "abc" was kept.
TEST_F(ControlsTest, ADisabledOrReadOnlyEditBoxTakesNoTypingButTheProgramsChanges)
{
    HWND readOnly = edit(1003, ES_AUTOHSCROLL | ES_READONLY);
    HWND disabled = edit(1004, ES_AUTOHSCROLL | WS_DISABLED);
    for (HWND box : {readOnly, disabled}) {
        type(box, L"abc");
        EXPECT_EQ(text(box), L"");
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"set"));
        EXPECT_EQ(text(box), L"set");
    }
}

TEST_F(ControlsTest, AutoScrollKeepsTheCaretInViewWithoutItTheWidthLimitsTyping)
{
    // 100 pixels wide with a border: 96 for the text, 16 narrow characters
    // of 6 pixels or 8 wide ones of 12.
    HWND scrolling = edit(1003, ES_AUTOHSCROLL, 100);
    type(scrolling, std::wstring(20, L'a') + L"xyz");
    EXPECT_EQ(text(scrolling), std::wstring(20, L'a') + L"xyz");
    // 23 characters were typed and 16 fit, so the first 7 are scrolled off: 23 - 16 = 7. The
    // visible rest is 13 times "a" and "xyz".
    EXPECT_EQ(arx::win::editFirstVisible(scrolling), 7);
    EXPECT_EQ(arx::win::editVisibleText(scrolling), std::wstring(13, L'a') + L"xyz");

    SendMessageW(scrolling, EM_SETSEL, 0, 0);
    EXPECT_EQ(arx::win::editFirstVisible(scrolling), 0) << "the caret at the start scrolls back";
    // With everything selected, the first typed character replaces the old text and the others
    // follow it. Seven wide characters take 7 * 12 = 84 of the 96 pixels.
    SendMessageW(scrolling, EM_SETSEL, 0, -1);
    type(scrolling, L"发改委项目赋码");
    EXPECT_EQ(arx::win::editFirstVisible(scrolling), 0) << "seven wide characters fit";
    // Nine wide characters need 108 pixels. Dropping one leaves 8 * 12 = 96, which fits exactly,
    // so the first visible position is 1.
    type(scrolling, L"必须");
    EXPECT_EQ(arx::win::editFirstVisible(scrolling), 1);
    EXPECT_EQ(arx::win::editVisibleText(scrolling), L"改委项目赋码必须");
    // Back to seven characters, or 84 pixels. Keeping position 1 would leave unused room on the
    // right while text is hidden on the left, so the view returns to 0.
    type(scrolling, L"\b\b");
    EXPECT_EQ(arx::win::editFirstVisible(scrolling), 0) << "shorter text slides back into view";

    // Without ES_AUTOHSCROLL the width acts as a limit: 16 * 6 = 96 pixels are full, and the
    // seventeenth "b" is refused with EN_MAXTEXT, as at the character limit.
    HWND fixed = edit(1004, 0, 100);
    logged.clear();
    type(fixed, std::wstring(17, L'b'));
    EXPECT_EQ(text(fixed), std::wstring(16, L'b'));
    EXPECT_EQ(logged.back(), "COMMAND 1004 EN_MAXTEXT");
    EXPECT_EQ(arx::win::editFirstVisible(fixed), 0);
    SendMessageW(fixed, EM_SETSEL, 0, -1);
    // The width cuts a replacement as well: of ten wide characters, eight fill the 96 pixels and
    // the last two are dropped.
    SendMessageW(fixed, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"项目名称项目名称项目"));
    EXPECT_EQ(text(fixed), L"项目名称项目名称");
}

// The edit box is focused first so that the order can be seen: it loses the focus before the click
// is reported. The button's own gain of focus sends the parent nothing. IDOK is 1, hence "COMMAND
// 1".
TEST_F(ControlsTest, AClickedPushButtonTakesTheFocusAndTellsItsParent)
{
    HWND box = edit();
    HWND save = control(L"Button", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, L"保  存");
    SetFocus(box);
    logged.clear();

    SendMessageW(save, BM_CLICK, 0, 0);
    EXPECT_LOG("COMMAND 1003 EN_KILLFOCUS", "COMMAND 1 BN_CLICKED");
    EXPECT_EQ(GetFocus(), save);
}

// Covers a button disabled at creation, a group box, and a button disabled later. None may notify
// the parent or take the focus.
TEST_F(ControlsTest, ButtonsThatDoNotClick)
{
    HWND disabled = control(L"Button", 1014, BS_PUSHBUTTON | WS_DISABLED, L"定 位");
    HWND group = control(L"Button", 1020, BS_GROUPBOX, L"基本信息");
    HWND later = control(L"Button", 1007, BS_PUSHBUTTON, L"移除");
    EnableWindow(later, FALSE);
    for (HWND button : {disabled, group, later})
        SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_LOG();
    EXPECT_EQ(GetFocus(), nullptr);

    // The same button clicks once it is enabled, so its silence above came from being disabled and
    // not from how it was made.
    EnableWindow(later, TRUE);
    SendMessageW(later, BM_CLICK, 0, 0);
    EXPECT_LOG("COMMAND 1007 BN_CLICKED");
}

// Being the default is read from the type bits of the window style, so moving it takes two
// messages: one to demote the old button and one to promote the new. WM_GETDLGCODE reports the
// same state to a dialog, and a group box answers as static text.
TEST_F(ControlsTest, TheDefaultPushButtonIsItsStyleChangedWithSetStyle)
{
    HWND save = control(L"Button", IDOK, BS_DEFPUSHBUTTON, L"保  存");
    HWND close = control(L"Button", IDCANCEL, BS_PUSHBUTTON, L"关  闭");
    HWND group = control(L"Button", 1020, BS_GROUPBOX, L"基本信息");
    EXPECT_TRUE(arx::win::isDefaultButton(save));
    EXPECT_FALSE(arx::win::isDefaultButton(close));
    EXPECT_EQ(SendMessageW(save, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessageW(close, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    EXPECT_EQ(SendMessageW(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);

    SendMessageW(save, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendMessageW(close, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_FALSE(arx::win::isDefaultButton(save));
    EXPECT_TRUE(arx::win::isDefaultButton(close));
    // The type is a value within BS_TYPEMASK, not a set of independent flags, so it has to be
    // masked out before comparing.
    EXPECT_EQ(GetWindowLongW(close, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_NE(GetWindowLongW(close, GWL_STYLE) & WS_CHILD, 0) << "the other style bits stay";

    SendMessageW(group, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLongW(group, GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX) << "a group box stays one";
}

// SetFocus returns the window that had the focus before, so each call's result names the target of
// the call above it. Edit boxes report through their parent by WM_COMMAND, while the recorder
// child logs the focus messages it receives itself.
TEST_F(ControlsTest, FocusMovesWithKillFocusBeforeSetFocus)
{
    HWND code = edit(1003);
    HWND name = edit(1004);
    HWND child = CreateWindowExW(0, L"recorder", L"", WS_CHILD, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(std::intptr_t{7}), nullptr, nullptr);
    logged.clear();

    EXPECT_EQ(SetFocus(code), nullptr);
    EXPECT_EQ(SetFocus(name), code);
    EXPECT_EQ(SetFocus(child), name);
    // Focusing the window that already has the focus returns that window and sends nothing, so
    // this call has no entry in the log below.
    EXPECT_EQ(SetFocus(child), child);
    EXPECT_EQ(SetFocus(code), child);
    EXPECT_LOG("COMMAND 1003 EN_SETFOCUS", "COMMAND 1003 EN_KILLFOCUS", "COMMAND 1004 EN_SETFOCUS",
               "COMMAND 1004 EN_KILLFOCUS", "SETFOCUS 7", "KILLFOCUS 7", "COMMAND 1003 EN_SETFOCUS");

    // A dead window takes nothing; destroying the focused one leaves none.
    HWND gone = edit(1005);
    // The handle value stays in gone after destruction. SetFocus must turn it down without taking
    // the focus away from code.
    DestroyWindow(gone);
    EXPECT_EQ(SetFocus(gone), nullptr);
    EXPECT_EQ(GetFocus(), code);
    logged.clear();
    DestroyWindow(code);
    EXPECT_EQ(GetFocus(), parent) << "a focused child destroyed hands the focus to its parent";
    EXPECT_LOG("COMMAND 1003 EN_KILLFOCUS", "SETFOCUS 0");
}

// The focus sits in a child of the window being destroyed. Were it handed to the dialog on the
// way, the dialog would log "SETFOCUS 0"; the single EN_KILLFOCUS shows that this does not happen.
TEST_F(ControlsTest, DestroyingAWindowWithTheFocusInsideLeavesNoneAndTellsTheFocusedOneOnce)
{
    HWND dialog = CreateWindowExW(0, L"recorder", L"", WS_POPUP, 0, 0, 200, 100, parent, nullptr, nullptr, nullptr);
    HWND box = CreateWindowExW(0, L"Edit", L"", WS_CHILD, 0, 0, 50, 20, dialog,
                               reinterpret_cast<HMENU>(std::intptr_t{1013}), nullptr, nullptr);
    SetFocus(box);
    logged.clear();
    DestroyWindow(dialog);
    EXPECT_EQ(GetFocus(), nullptr) << "a pop-up has no parent to take the focus";
    EXPECT_LOG("COMMAND 1013 EN_KILLFOCUS");

    SetFocus(parent);
    // The parent already has the focus, so the previous window returned is the parent itself.
    // Comparing the pointers also relies on FromHandle giving the same object for the same handle.
    EXPECT_EQ(CWnd::FromHandle(parent)->SetFocus(), CWnd::FromHandle(parent));
    EXPECT_EQ(CWnd::GetFocus()->GetSafeHwnd(), parent);
    CWnd::FromHandle(parent)->EnableWindow(FALSE);
    EXPECT_FALSE(CWnd::FromHandle(parent)->IsWindowEnabled());
    EXPECT_EQ(CWnd::GetFocus(), nullptr);
}

// EnableWindow returns whether the window was disabled before the call, not whether the call
// succeeded. Of the four calls on the live child two change its state, so there are two ENABLE
// entries.
TEST_F(ControlsTest, EnablingTellsTheWindowOnlyWhenItChangesAndDisablingTakesTheFocus)
{
    HWND child = CreateWindowExW(0, L"recorder", L"", WS_CHILD, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(std::intptr_t{7}), nullptr, nullptr);
    SetFocus(child);
    logged.clear();

    EXPECT_TRUE(IsWindowEnabled(child));
    EXPECT_FALSE(EnableWindow(child, TRUE)) << "it was not disabled";
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_TRUE(EnableWindow(child, FALSE)) << "it was disabled";
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_NE(GetWindowLongW(child, GWL_STYLE) & WS_DISABLED, 0);
    // Disabling leaves no window focused, unlike destroying a focused child, which passes the
    // focus to the parent. Enabling the child again does not bring it back either, as the log has
    // no SETFOCUS.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_LOG("KILLFOCUS 7", "ENABLE 0", "ENABLE 1");

    // A destroyed window counts as not enabled, and enabling it returns FALSE without reviving it.
    DestroyWindow(child);
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_FALSE(EnableWindow(child, TRUE));
}

TEST_F(ControlsTest, TheParentColoursItsControlsWhenTheyDraw)
{
    // As the project dialog does: its code and the code's label in red on
    // the window colour's brush; everything else the system's colours.
    colourAnswer = [](UINT message, HDC dc, HWND control) -> LRESULT {
        const int id = GetDlgCtrlID(control);
        // Both the message and the id must match. A disabled edit box asks with WM_CTLCOLORSTATIC,
        // so 1003 would fall through to the default if it were disabled.
        if ((message == WM_CTLCOLOREDIT && id == 1003) || (message == WM_CTLCOLORSTATIC && id == 1002)) {
            SetTextColor(dc, RGB(255, 0, 0));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        // The answer function is not given the parent's handle, so it finds it through the control
        // before calling the default.
        return DefWindowProcW(GetParent(control), message, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(control));
    };
    HWND code = edit(1003);
    HWND label = control(L"Static", 1002, SS_LEFT, L"发改委项目赋码:");
    HWND name = edit(1004);
    HWND other = control(L"Static", 1005, SS_LEFT, L"项目名称:");
    HWND group = control(L"Button", 1020, BS_GROUPBOX, L"基本信息");
    HWND button = control(L"Button", 1, BS_PUSHBUTTON, L"保  存");
    EXPECT_FALSE(arx::win::controlColours(code).asked) << "nothing asked before drawing";

    // Drawing is what makes a control ask. Six are drawn but five requests are logged, in drawing
    // order, since the push button does not ask.
    for (HWND h : {code, label, name, other, group, button})
        arx::win::drawControl(h);
    EXPECT_LOG("CTLCOLOREDIT 1003", "CTLCOLORSTATIC 1002", "CTLCOLOREDIT 1004", "CTLCOLORSTATIC 1005",
               "CTLCOLORSTATIC 1020");

    struct Expected {
        HWND control;
        UINT message;
        COLORREF text, background, brush;
    };
    // The handler sets only the text colour, so code and label keep the white background a context
    // starts with. The label would otherwise be on face, as other is, where the default handling
    // sets the static colours.
    const COLORREF white = RGB(255, 255, 255), face = RGB(240, 240, 240), red = RGB(255, 0, 0), black = 0;
    for (const Expected& e :
         {Expected{code, WM_CTLCOLOREDIT, red, white, white}, Expected{label, WM_CTLCOLORSTATIC, red, white, white},
          Expected{name, WM_CTLCOLOREDIT, black, white, white}, Expected{other, WM_CTLCOLORSTATIC, black, face, face},
          Expected{group, WM_CTLCOLORSTATIC, black, face, face}}) {
        SCOPED_TRACE(GetDlgCtrlID(e.control));
        const arx::win::ControlColours c = arx::win::controlColours(e.control);
        EXPECT_TRUE(c.asked);
        EXPECT_EQ(c.message, e.message);
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.background, e.background);
        EXPECT_EQ(c.mode, OPAQUE);
        EXPECT_EQ(c.brushColour, e.brush);
    }
    // Compares the handle and not just the colour: COLOR_HIGHLIGHTTEXT is white too but has a
    // brush of its own.
    EXPECT_EQ(arx::win::controlColours(code).brush, GetSysColorBrush(COLOR_WINDOW));
    EXPECT_FALSE(arx::win::controlColours(button).asked) << "push buttons are not coloured by the parent";
}

// The answer's return value decides. With 0 for the brush, the blue text and transparent mode
// already set on the context are discarded, and the control uses window text on the button face,
// opaque.
TEST_F(ControlsTest, ADisabledEditBoxAsksForStaticColoursAndAParentWithoutBrushGetsTheSystems)
{
    colourAnswer = [](UINT, HDC dc, HWND) -> LRESULT {
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkMode(dc, TRANSPARENT);
        return 0; // no brush: the colours set are not used
    };
    HWND box = edit(1003, ES_AUTOHSCROLL | WS_DISABLED);
    arx::win::drawControl(box);
    EXPECT_LOG("CTLCOLORSTATIC 1003");
    const arx::win::ControlColours c = arx::win::controlColours(box);
    EXPECT_EQ(c.message, static_cast<UINT>(WM_CTLCOLORSTATIC));
    EXPECT_EQ(c.text, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(c.background, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(c.mode, OPAQUE);
    EXPECT_EQ(c.brush, GetSysColorBrush(COLOR_BTNFACE));

    // A control without a parent draws in the system's colours too.
    HWND alone = CreateWindowExW(0, L"Edit", L"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    arx::win::drawControl(alone);
    EXPECT_EQ(arx::win::controlColours(alone).brush, GetSysColorBrush(COLOR_WINDOW));
}

TEST_F(ControlsTest, SystemColoursAndDeviceContexts)
{
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 120, 215));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), RGB(255, 255, 255));
    // An unknown index gives 0, which is also black, so the colour alone cannot reveal a bad
    // index. The brush lookup can, as it returns null.
    EXPECT_EQ(GetSysColor(999), 0u);
    EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_WINDOW)) << "one brush per colour";
    EXPECT_NE(GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_HIGHLIGHTTEXT)) << "even of the same colour";
    EXPECT_EQ(GetSysColorBrush(999), nullptr);
    EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
    EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);

    const HDC dc = arx::win::openContext(parent);
    // Each setter returns the previous value, so these three lines also check the defaults of a
    // new context: black text, white background, opaque.
    EXPECT_EQ(SetTextColor(dc, RGB(255, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // A refused mode returns 0 and leaves the earlier one in place, as the next line confirms.
    EXPECT_EQ(SetBkMode(dc, 7), 0) << "no such mode";
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
    // The handle is used once more after closing to pin the failure values: CLR_INVALID for
    // colours and 0 for the mode, neither of which is a valid setting.
    arx::win::closeContext(dc);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID) << "a closed context";
    EXPECT_EQ(GetBkColor(dc), CLR_INVALID);
    EXPECT_EQ(GetBkMode(dc), 0);
}

// Filled in by the test when it installs subclassProc. It must be set before the box gets its next
// message, since every message is forwarded through it.
WNDPROC editClassProc = nullptr;

// A subclass as a framework's control binding makes one: it sees the message
// first and hands it on to the class's procedure.
LRESULT subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only two messages are logged, to keep the expected log short; everything is forwarded,
    // logged or not.
    if (message == EM_REPLACESEL || message == WM_PAINT)
        logged.push_back("subclass " + std::to_string(message));
    return CallWindowProcW(editClassProc, hwnd, message, wParam, lParam);
}

// Text and selection are set before the procedure is swapped, so the "c" appended to "ab" shows
// that the box's state survives the change.
TEST_F(ControlsTest, ASubclassedEditBoxKeepsItsStateAndBehaviour)
{
    HWND box = edit(1003);
    SetWindowTextW(box, L"ab");
    SendMessageW(box, EM_SETSEL, 2, 2);
    // SetWindowLongPtrW returns the procedure it replaces, and that value is the only link back to
    // the edit box's behaviour.
    editClassProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassProc)));
    ASSERT_NE(editClassProc, nullptr);
    logged.clear();
    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"c"));
    arx::win::drawControl(box);
    // The subclass entries come before the notifications they lead to. The WM_PAINT entry also
    // shows that drawControl goes through the window's current procedure and does not call the
    // edit class directly.
    EXPECT_LOG("subclass " + std::to_string(EM_REPLACESEL), "COMMAND 1003 EN_UPDATE", "COMMAND 1003 EN_CHANGE",
               "subclass " + std::to_string(WM_PAINT), "CTLCOLOREDIT 1003");
    EXPECT_EQ(text(box), L"abc");
    EXPECT_EQ(selection(box), std::make_pair(DWORD{3}, DWORD{3}));
}

TEST_F(ControlsTest, DialogItemTextsByIdAndAStaticsText)
{
    HWND label = control(L"Static", 1002, SS_LEFT, L"名称:");
    HWND box = edit(1013);
    wchar_t buffer[8] = L"junk";
    // The count excludes the terminator: three characters here, and with a buffer size of 3
    // further down, two characters and the terminator.
    EXPECT_EQ(GetDlgItemTextW(parent, 1002, buffer, 8), 3u);
    EXPECT_EQ(std::wstring(buffer), L"名称:");
    EXPECT_TRUE(SetDlgItemTextW(parent, 1013, L"未命名"));
    EXPECT_EQ(text(box), L"未命名");
    EXPECT_LOG("COMMAND 1013 EN_UPDATE", "COMMAND 1013 EN_CHANGE");
    EXPECT_EQ(GetDlgItemTextW(parent, 1013, buffer, 3), 2u) << "cut to the buffer, terminated";
    EXPECT_EQ(std::wstring(buffer), L"未命");
    // The buffer still holds text from the call above, so an empty first character proves that a
    // failed lookup clears it. The count of 0 alone could not show that.
    EXPECT_EQ(GetDlgItemTextW(parent, 4242, buffer, 8), 0u);
    EXPECT_EQ(buffer[0], 0) << "no such control: an empty buffer";
    EXPECT_FALSE(SetDlgItemTextW(parent, 4242, L"x"));
    EXPECT_EQ(SendMessageW(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

} // namespace
