// Dialogs: templates decoded from a module's own resources, the font model and
// dialog units, modal and modeless life cycles as message sequences, the
// dialog keys, control exchange and the editor handing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "arx/acui.h"
#include "arx/afx.h"
#include "arx/keyboard.h"
#include "arx/winuser.h"
#include "base/utf8.h"
#include "support/dialogtemplate.h"
#include "support/scriptedfrontend.h"
#include "win/dialog.h"
#include "win/dlgtemplate.h"
#include "win/font.h"
#include "win/keyboard.h"
#include "win/resources.h"
#include "win/winsys.h"

namespace {

using Log = std::vector<std::string>;
// Shared by the recording procedures below and by the test dialog. SetUp clears it last, after the
// owner exists, so a test's log starts with what the test itself does.
Log events;

using arx::test::ItemSpec;
using arx::test::makeTemplate;

TEST(DialogTemplate, DecodesTheHeaderTheFontAndEachControl)
{
    // An item names its class either by a string or, when the string is empty, by the number after
    // it: here 0x0080 becomes Button, 0x0081 Edit and 0x0082 Static. The last member is the
    // creation data, and -3 checks that coordinates are read as signed.
    const auto bytes = makeTemplate(L"项目信息", WS_POPUP | WS_CAPTION | WS_SYSMENU, 289, 277,
                                    {{L"", 0x0080, L"确定", IDOK, BS_DEFPUSHBUTTON, 7, 256, 50, 14, {}},
                                     {L"SysListView32", 0, L"", 1001, 0x0001, -3, 15, 270, 220, {}},
                                     {L"", 0x0082, L"名称", 1002, 0, 1, 2, 3, 4, {0xAB, 0xCD, 0xEF}},
                                     {L"", 0x0081, L"x", 1003, 0, 0, 0, 1, 1, {}}});
    arx::win::DialogTemplate t;
    std::string error;
    ASSERT_TRUE(arx::win::decodeDialogTemplate(bytes.data(), bytes.size(), t, error)) << error;
    EXPECT_EQ(t.caption, L"项目信息");
    // DS_SETFONT is not in the style passed in. It arrives with the font, which makeTemplate adds
    // unless its last argument is false, so the style and the font block agree.
    EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT));
    EXPECT_EQ(t.cx, 289);
    EXPECT_EQ(t.cy, 277);
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.weight, 400);
    EXPECT_EQ(t.charset, 1);
    EXPECT_EQ(t.typeface, L"MS Shell Dlg");
    struct Expected {
        std::wstring cls;
        std::wstring text;
        int id;
        int x, y, cx, cy;
        std::size_t extra;
    };
    const std::vector<Expected> expected = {
        {L"Button", L"确定", IDOK, 7, 256, 50, 14, 0},
        {L"SysListView32", L"", 1001, -3, 15, 270, 220, 0},
        {L"Static", L"名称", 1002, 1, 2, 3, 4, 3},
        {L"Edit", L"x", 1003, 0, 0, 1, 1, 0},
    };
    ASSERT_EQ(t.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& item = t.items[i];
        EXPECT_EQ(item.className, expected[i].cls);
        EXPECT_EQ(item.text, expected[i].text);
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ((std::vector<int>{item.x, item.y, item.cx, item.cy}),
                  (std::vector<int>{expected[i].x, expected[i].y, expected[i].cx, expected[i].cy}));
        EXPECT_EQ(item.creationData.size(), expected[i].extra);
    }
    // The class number picks only the class name. The style word of a control comes through as it
    // was written, so the default-button bit survives for the dialog to find.
    EXPECT_EQ(t.items[0].style, static_cast<DWORD>(BS_DEFPUSHBUTTON));
}

TEST(DialogTemplate, RefusesWhatIsNotAWholeExtendedTemplate)
{
    const auto good = makeTemplate(L"A", WS_POPUP, 10, 10, {{L"", 0x0080, L"OK", 1, 0, 0, 0, 5, 5, {}}});
    std::vector<BYTE> oldForm = good;
    // Only these two bytes change. The rest stays a well-formed template, so the refusal can come
    // from nothing but the signature check.
    oldForm[2] = 0; // signature no longer 0xFFFF: the old DLGTEMPLATE
    oldForm[3] = 0;
    // The two cuts end in different places: three bytes off the end damage the last item, while 30
    // bytes hold the 26 bytes of fixed header fields and stop among the variable-length ones. The
    // empty case must be refused before a single byte is read.
    const std::vector<std::pair<std::vector<BYTE>, std::string>> cases = {
        {std::vector<BYTE>(good.begin(), good.end() - 3), "the dialog template ends early"},
        {std::vector<BYTE>(good.begin(), good.begin() + 30), "the dialog template ends early"},
        {oldForm, "not an extended dialog template"},
        {{}, "no template"},
    };
    for (const auto& [bytes, message] : cases) {
        arx::win::DialogTemplate t;
        std::string error;
        EXPECT_FALSE(arx::win::decodeDialogTemplate(bytes.data(), bytes.size(), t, error));
        EXPECT_EQ(error, message);
    }
    // Without DS_SETFONT the template carries no font.
    const auto plain = makeTemplate(L"B", WS_POPUP, 10, 10, {}, false);
    arx::win::DialogTemplate t;
    std::string error;
    ASSERT_TRUE(arx::win::decodeDialogTemplate(plain.data(), plain.size(), t, error));
    EXPECT_EQ(t.caption, L"B");
    EXPECT_TRUE(t.typeface.empty());
}

TEST(FontModel, DialogUnitsBecomePixelsWithBaseUnitsSixByThirteen)
{
    // x * 6 / 4 and y * 13 / 8, to the nearest pixel, halves away from zero:
    // 289 * 1.5 = 433.5 -> 434, 277 * 1.625 = 450.125 -> 450,
    // 7 * 1.5 = 10.5 -> 11, 4 * 1.625 = 6.5 -> 7, -3 * 1.5 = -4.5 -> -5.
    const std::vector<std::pair<RECT, RECT>> cases = {
        {{0, 0, 289, 277}, {0, 0, 434, 450}},
        {{7, 4, 277, 251}, {11, 7, 416, 408}},
        {{-3, -1, 1, 8}, {-5, -2, 2, 13}},
        {{4, 8, 40, 80}, {6, 13, 60, 130}},
    };
    // RECT has no comparison operator, so the corners go into vectors, which also print readably
    // on failure. The cases mix exact halves with plain rounding, such as 251 * 1.625 = 407.875 ->
    // 408.
    for (const auto& [units, pixels] : cases) {
        const RECT r = arx::win::dialogUnitsToPixels(units);
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{pixels.left, pixels.top, pixels.right, pixels.bottom}));
    }
    // The horizontal unit is in the low word and the vertical one in the high word. Swapping them
    // would give 13 by 6.
    EXPECT_EQ(GetDialogBaseUnits(), static_cast<LONG>(MAKELONG(6, 13)));
}

TEST(FontModel, MeasuresNarrowWideAndZeroWidthCharacters)
{
    // Widths add up by character: two full-width characters with two blanks between them give 12 +
    // 6 + 6 + 12 = 36. A combining accent adds nothing to its letter, so that pair stays at 6, and
    // a tab counts as 0.
    const std::vector<std::pair<std::wstring, int>> cases = {
        {L"", 0}, {L"OK", 12}, {L"确定", 24}, {L"关  闭", 36}, {L"a\u0301", 6}, {L"Ａ1", 18}, {L"\t", 0},
    };
    for (const auto& [text, width] : cases)
        EXPECT_EQ(arx::win::textWidth(text), width) << arx::win::textWidth(text);
    EXPECT_EQ(arx::win::textHeight(), 13);
}

// ----- dialogs at run time -------------------------------------------------

std::string messageName(UINT m)
{
    // An empty name means that the message is not logged. Sizing, painting and font messages
    // therefore never disturb the expected sequences; adding a case here changes the logs that the
    // tests compare exactly.
    switch (m) {
    case WM_CREATE: return "CREATE";
    case WM_INITDIALOG: return "INITDIALOG";
    case WM_SHOWWINDOW: return "SHOW";
    case WM_ENABLE: return "ENABLE";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_COMMAND: return "COMMAND";
    default: return "";
    }
}

// Builds entries such as "dlg:SHOW/1" or "dlg:COMMAND/1004". SHOW and ENABLE carry their flag from
// wParam, and the other messages have no suffix except COMMAND.
void record(const std::string& who, UINT message, WPARAM wParam)
{
    const std::string name = messageName(message);
    if (name.empty())
        return;
    std::string entry = who;
    entry += ':';
    entry += name;
    if (message == WM_SHOWWINDOW || message == WM_ENABLE)
        entry += wParam ? "/1" : "/0";
    if (message == WM_COMMAND) {
        // The low word is the control's id. The notification code in the high word is left out, so
        // a click and another notification from one control look the same in the log.
        entry += '/';
        entry += std::to_string(LOWORD(wParam));
    }
    events.push_back(entry);
}

// A control class of the test's own: logs its creation as "ctl".
LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // DefWindowProcW would not answer 77, so this value proves that a message has reached the
    // class's own procedure, even through a subclassing object.
    if (message == WM_USER + 7)
        return 77;
    // Only creation is logged. Entries for the controls' destruction would otherwise stand between
    // the dialog's own last messages.
    if (message == WM_CREATE)
        record("ctl", message, wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT ownerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    record("owner", message, wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The module and the host both hold a template under this id, with different captions. A dialog's
// caption thus tells which of the two tables was searched.
constexpr WORD kTemplate = 105;
// WS_VISIBLE is why the logs show SHOW/1 right after INITDIALOG although no test calls ShowWindow.
constexpr DWORD kVisible = WS_POPUP | WS_CAPTION | WS_VISIBLE;

// A dialog that logs its messages and whose behaviour a test sets through public members before
// creating it. It uses the fixture's template id, so an instance is all it needs to find its
// resources.
class TestDialog : public CAcUiDialog {
public:
    TestDialog(CWnd* parent, HINSTANCE resources) : CAcUiDialog(kTemplate, parent, resources) {}
    std::function<void(TestDialog&)> onInit;
    // Only for objects made with new. A dialog on the stack must leave this false, or
    // PostNcDestroy would delete memory that was never allocated.
    bool deleteItself = false;
    CWnd list;
    // Set before Create, because the first exchange already runs while the dialog is initialised.
    // It is off by default, so dialogs whose template lacks control 1001 can still be created.
    bool bindList = false;
    using CAcUiDialog::m_modal;

protected:
    BOOL OnInitDialog() override
    {
        CAcUiDialog::OnInitDialog();
        // The template gives no useful position, so the dialog centres itself here, before it is
        // shown. The placement test relies on this call.
        CenterWindow();
        if (onInit)
            onInit(*this);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        if (bindList)
            DDX_Control(dx, 1001, list);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Logged before the base handles it, so a message stands ahead of those it causes:
        // COMMAND/1 comes before the SHOW/0 that OnOK brings about.
        record("dlg", message, wParam);
        return CAcUiDialog::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override
    {
        // The last call the object gets, after WM_NCDESTROY. The entry is written first because
        // nothing of the object may be touched once it has deleted itself.
        events.push_back("dlg:PostNcDestroy");
        if (deleteItself)
            delete this;
    }
};

// A dialog whose message map answers the keep-focus query.
class MappedDialog : public CAcUiDialog {
public:
    explicit MappedDialog(HINSTANCE resources) : CAcUiDialog(kTemplate, nullptr, resources) {}
    int destroyed = 0;
    int applied = 0;

protected:
    // As a person working in the dialog: keep the focus while the pointer is
    // over the dialog.
    LRESULT onKeepFocus(WPARAM, LPARAM)
    {
        // Both the pointer and the window rectangle are in screen coordinates, so no conversion is
        // needed. The right and bottom edges are outside: for a dialog from 425 to 575, x = 574
        // still counts and 575 does not.
        POINT p{};
        RECT r{};
        GetCursorPos(&p);
        GetWindowRect(&r);
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    }
    void OnDestroy() { ++destroyed; }
    void onApply() { ++applied; }
    DECLARE_MESSAGE_MAP()
};

// A click entry needs both the id and the BN_CLICKED code to match. What has no entry here goes on
// to CAcUiDialog and its own handling.
BEGIN_MESSAGE_MAP(MappedDialog, CAcUiDialog)
ON_MESSAGE(WM_ACAD_KEEPFOCUS, onKeepFocus)
ON_WM_DESTROY()
ON_BN_CLICKED(1004, onApply)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset comes first so that classes and windows of an earlier test are gone; registering
        // the same class names again would otherwise fail.
        arx::win::reset();
        events.clear();
        for (const wchar_t* name : {L"testctl", L"owner"}) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            // The first letter decides: "testctl" gets the procedure that logs creation only,
            // "owner" the one that logs each message with a name.
            wc.lpfnWndProc = name[0] == L't' ? controlProc : ownerProc;
            wc.lpszClassName = name;
            ASSERT_NE(RegisterClassExW(&wc), 0);
        }
        // No file has to exist at this path. The instance serves as a key, and the resources are
        // attached to it by hand below.
        module = arx::win::instanceForPath(L"/nowhere/vora.arx");
        moduleBytes = makeTemplate(L"module's", kVisible, 100, 80,
                                   {{L"testctl", 0, L"list", 1001, WS_VISIBLE, 7, 4, 40, 20, {}},
                                    {L"Button", 0, L"OK", IDOK, 0, 7, 60, 20, 10, {}},
                                    {L"testctl", 0, L"apply", 1004, 0, 30, 60, 20, 10, {}}});
        hostBytes = makeTemplate(L"host's", kVisible, 10, 10, {});
        // The entry points into the vector and copies nothing, so the bytes must live as long as
        // the table is attached. A test that assigns moduleBytes anew must fill this entry again.
        moduleEntries[0] = {5, kTemplate, moduleBytes.data(), static_cast<DWORD>(moduleBytes.size())};
        hostEntries[0] = {5, kTemplate, hostBytes.data(), static_cast<DWORD>(hostBytes.size())};
        moduleTable = {1, moduleEntries};
        hostTable = {1, hostEntries};
        arx::win::setResources(module, &moduleTable);
        arx::win::setResources(arx::win::hostInstance(), &hostTable);
        // "Button" is the window system's own push button.
        owner = CreateWindowExW(0, L"owner", L"frame", WS_OVERLAPPEDWINDOW, 100, 50, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
        // A dialog constructed without a parent takes the main window as its owner. That is why
        // tests passing nullptr still see this window disabled and the dialog centred over it.
        arx::win::setMainWindow(owner);
        events.clear();
    }
    void TearDown() override
    {
        // The tables are fixture members, so they are detached while they still exist. Afterwards
        // nothing in the window system points into the fixture.
        arx::win::setResources(module, nullptr);
        arx::win::setResources(arx::win::hostInstance(), nullptr);
        arx::win::setMainWindow(nullptr);
        arx::win::reset();
    }

    // Makes the front end do `what` with the dialog that is up.
    void whenUp(std::function<void(HWND)> what)
    {
        // The action is captured by value because it runs later, inside DoModal, when whenUp has
        // long returned. It has to be queued before the modal run starts, and a failed ASSERT
        // leaves only this lambda, not the test.
        frontEnd.inputs.push_back([what](arx::Modal& m) {
            auto* d = dynamic_cast<arx::win::DialogModal*>(&m);
            ASSERT_NE(d, nullptr);
            what(d->dialog);
        });
    }

    arx::test::ScriptedFrontEnd frontEnd;
    HINSTANCE module = nullptr;
    HWND owner = nullptr;
    std::vector<BYTE> moduleBytes, hostBytes;
    ARX_RESOURCE moduleEntries[1]{}, hostEntries[1]{};
    ARX_RESOURCE_TABLE moduleTable{}, hostTable{};
};

TEST_F(DialogTest, TemplatesComeFromTheInstanceTheDialogNames)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kTemplate), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // The pointer is the very one that was registered: a resource is handed out in place, with no
    // copy made.
    EXPECT_EQ(LockResource(LoadResource(module, found)), moduleBytes.data());
    EXPECT_EQ(SizeofResource(module, found), moduleBytes.size());
    // Id and type must both match. An unknown id and a known id under another type each give null.
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(106), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(kTemplate), RT_ICON), nullptr);

    TestDialog fromModule(nullptr, module);
    ASSERT_TRUE(fromModule.Create(kTemplate));
    EXPECT_EQ(arx::win::windowText(fromModule.m_hWnd), L"module's");
    // A null instance means the host's resources, even while a module holds the same id.
    TestDialog fromHost(nullptr, nullptr);
    ASSERT_TRUE(fromHost.Create(kTemplate));
    EXPECT_EQ(arx::win::windowText(fromHost.m_hWnd), L"host's");
}

TEST_F(DialogTest, ControlsArePlacedInPixelsAndTheDialogCentredOverItsOwner)
{
    TestDialog dlg(nullptr, module);
    ASSERT_TRUE(dlg.Create(kTemplate));
    RECT r{};
    // The owner's centre is (100 + 400, 50 + 300) = (500, 350). Half the dialog's size taken off
    // gives 500 - 75 = 425 and 350 - 65 = 285.
    ASSERT_TRUE(GetWindowRect(dlg.m_hWnd, &r));
    // 100 x 80 units = 150 x 130 pixels, centred over 800 x 600 at (100, 50).
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{425, 285, 575, 415}));
    HWND list = GetDlgItem(dlg.m_hWnd, 1001);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(arx::win::className(list), L"testctl");
    RECT c{};
    // Converting the height by itself would give another answer: 20 * 1.625 = 32.5 -> 33, while
    // the rounded corners give 39 - 7 = 32.
    ASSERT_TRUE(GetWindowRect(list, &c));
    // (7, 4) to (47, 24) units: (11, 7) to (71, 39) pixels inside the dialog,
    // each corner rounded on its own.
    EXPECT_EQ((std::vector<LONG>{c.left - r.left, c.top - r.top, c.right - c.left, c.bottom - c.top}),
              (std::vector<LONG>{11, 7, 60, 32}));
    EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
}

TEST_F(DialogTest, AModalDialogDisablesItsOwnerWhileUpAndEndsWithItsResult)
{
    TestDialog dlg(nullptr, module);
    whenUp([this](HWND d) {
        events.push_back(IsWindowEnabled(owner) ? "up, owner enabled" : "up");
        // Posted, not sent, so the key is handled by the modal run's own message loop after this
        // callback has returned.
        PostMessageW(d, WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // The owner is disabled before the dialog exists and enabled again before the dialog is
    // destroyed. The second half matters: while the dialog goes away there must be an enabled
    // owner for the activation to return to.
    EXPECT_EQ(events, (Log{"owner:ENABLE/0", "dlg:CREATE", "ctl:CREATE", "ctl:CREATE", "dlg:INITDIALOG", "dlg:SHOW/1",
                           "up", "dlg:COMMAND/1", "dlg:SHOW/0", "owner:ENABLE/1", "dlg:DESTROY", "dlg:NCDESTROY",
                           "dlg:PostNcDestroy"}));
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, AModalRunThatNoInputCanReachEndsAsCancelled)
{
    // Nothing is queued for the front end, so the run would wait without end. It has to give up
    // and report a cancel instead.
    TestDialog dlg(nullptr, module);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(arx::win::windows().size() == 1); // only the owner is left
}

TEST_F(DialogTest, AMissingTemplateFailsTheRunAndLeavesTheOwnerEnabled)
{
    arx::win::setResources(module, nullptr);
    TestDialog dlg(nullptr, module);
    // -1 tells a failed start from any button's result. The owner check guards against a path that
    // disables the owner and then leaves early.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, AModelessDialogFreesItselfAfterItsLastMessage)
{
    auto* dlg = new TestDialog(nullptr, module);
    dlg->deleteItself = true;
    ASSERT_TRUE(dlg->Create(kTemplate));
    // Taken now because the object deletes itself during DestroyWindow. After that call dlg may
    // not be read, and only this handle can be checked.
    HWND hwnd = dlg->m_hWnd;
    EXPECT_EQ(events, (Log{"dlg:CREATE", "ctl:CREATE", "ctl:CREATE", "dlg:INITDIALOG", "dlg:SHOW/1"}));
    EXPECT_TRUE(IsWindowEnabled(owner)); // a modeless dialog leaves its owner alone
    events.clear();
    // Enter presses IDOK: the base's OnOK ends a modeless dialog by hiding it.
    ASSERT_TRUE(arx::win::dialogKey(hwnd, VK_RETURN));
    EXPECT_EQ(events, (Log{"dlg:COMMAND/1", "dlg:SHOW/0"}));
    events.clear();
    // Hiding was not the end of the window: it lives until this call, and only then does the
    // object get its last messages and free itself.
    ASSERT_TRUE(dlg->DestroyWindow());
    EXPECT_EQ(events, (Log{"dlg:DESTROY", "dlg:NCDESTROY", "dlg:PostNcDestroy"}));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    struct Case {
        const char* name;
        int key;
        int setDefault;     // DM_SETDEFID, 0: none
        bool disableTarget; // the button the key would press is disabled
        Log expected;
    };
    // Without a default, Enter falls back to IDOK (1). With one it presses that button, and since
    // 1004 is neither OK nor Cancel the dialog stays up. A disabled target swallows the key with
    // no command at all, and Escape sends IDCANCEL (2) whatever the default is.
    const std::vector<Case> cases = {
        {"enter, no default", VK_RETURN, 0, false, {"dlg:COMMAND/1", "dlg:SHOW/0"}},
        {"enter, default 1004", VK_RETURN, 1004, false, {"dlg:COMMAND/1004"}},
        {"enter, disabled default", VK_RETURN, 1004, true, {}},
        {"escape", VK_ESCAPE, 1004, false, {"dlg:COMMAND/2", "dlg:SHOW/0"}},
        {"another key", VK_SHIFT, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so that a default or a disabled button set by one does not
        // leak into the next.
        TestDialog dlg(nullptr, module);
        ASSERT_TRUE(dlg.Create(kTemplate));
        if (c.setDefault)
            SendMessageW(dlg.m_hWnd, DM_SETDEFID, static_cast<WPARAM>(c.setDefault), 0);
        if (c.disableTarget)
            EnableWindow(GetDlgItem(dlg.m_hWnd, c.setDefault), FALSE);
        events.clear();
        // Sent, so whatever the key causes is in the log when the call returns.
        SendMessageW(dlg.m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(c.key), 0);
        EXPECT_EQ(events, c.expected);
        ASSERT_TRUE(dlg.DestroyWindow());
    }
}

TEST_F(DialogTest, TheDefaultPushButtonStyleNamesTheDefaultButton)
{
    moduleBytes = makeTemplate(
        L"m", kVisible, 50, 50,
        {{L"Button", 0, L"a", 1010, 0, 0, 0, 5, 5, {}}, {L"Button", 0, L"b", 1011, BS_DEFPUSHBUTTON, 0, 0, 5, 5, {}}});
    // Assigning moduleBytes has moved the data, so the registered entry must get the new address
    // and size before a dialog is created.
    moduleEntries[0] = {5, kTemplate, moduleBytes.data(), static_cast<DWORD>(moduleBytes.size())};
    TestDialog dlg(nullptr, module);
    ASSERT_TRUE(dlg.Create(kTemplate));
    // The plain button 1010 comes first in the template, so this shows that the style decides and
    // not the order.
    EXPECT_EQ(arx::win::defaultButton(dlg.m_hWnd), 1011);
}

TEST_F(DialogTest, TheCloseBoxCancelsAModalRun)
{
    TestDialog dlg(nullptr, module);
    // WM_CLOSE is what the close box leads to. It ends the run with the same result as Escape.
    whenUp([](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ControlExchangeSubclassesTheTemplatesControlOnce)
{
    TestDialog dlg(nullptr, module);
    dlg.bindList = true;
    ASSERT_TRUE(dlg.Create(kTemplate));
    HWND list = GetDlgItem(dlg.m_hWnd, 1001);
    EXPECT_EQ(dlg.list.m_hWnd, list);
    EXPECT_EQ(CWnd::FromHandlePermanent(list), &dlg.list);
    // Messages reach the object and, unhandled, the control's own class.
    EXPECT_EQ(dlg.list.SendMessage(WM_USER + 7), 77);
    // Each exchange runs the same DDX_Control line, so a bound object has to be recognised.
    // Subclassing it twice would make the object take its own procedure for the control's original
    // one.
    EXPECT_TRUE(dlg.UpdateData(TRUE)); // bound already: nothing to do again
    EXPECT_EQ(dlg.list.m_hWnd, list);
    ASSERT_TRUE(dlg.DestroyWindow());
    // The control is destroyed with its dialog, and the object lets go of the handle then, so it
    // holds no stale window afterwards.
    EXPECT_EQ(dlg.list.m_hWnd, nullptr);
}

TEST_F(DialogTest, ControlExchangeFailsForAMissingControl)
{
    moduleBytes = makeTemplate(L"m", kVisible, 50, 50, {});
    moduleEntries[0] = {5, kTemplate, moduleBytes.data(), static_cast<DWORD>(moduleBytes.size())};
    TestDialog dlg(nullptr, module);
    dlg.bindList = true;
    // The exchange during initialisation fails too, for control 1001 is missing, yet the dialog is
    // still created.
    ASSERT_TRUE(dlg.Create(kTemplate));
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    // OnOK keeps the dialog as it is when the exchange fails.
    events.clear();
    // The command arrives, but OnOK runs the exchange first and stops when it fails. That is why
    // COMMAND/1 is not followed by SHOW/0.
    ASSERT_TRUE(arx::win::dialogKey(dlg.m_hWnd, VK_RETURN));
    EXPECT_EQ(events, (Log{"dlg:COMMAND/1"}));
    EXPECT_TRUE(IsWindowVisible(dlg.m_hWnd));
}

TEST_F(DialogTest, AnEditorCommandHidesTheDialogAndGivesTheOwnerItsInputBack)
{
    TestDialog dlg(&*CWnd::FromHandle(owner), module);
    whenUp([&dlg](HWND) {
        events.push_back("-- begin");
        dlg.BeginEditorCommand();
        events.push_back("-- complete");
        dlg.CompleteEditorCommand();
        events.push_back("-- begin");
        dlg.BeginEditorCommand();
        events.push_back("-- cancel");
        dlg.CancelEditorCommand();
        // An arbitrary result, to show that DoModal hands back exactly what EndDialog was given.
        dlg.EndDialog(1234);
    });
    EXPECT_EQ(dlg.DoModal(), 1234);
    // Drops the opening messages, which another test covers, and keeps everything from the first
    // marker on.
    const Log whileUp(std::find(events.begin(), events.end(), "-- begin"), events.end());
    // Begin hides the dialog and then enables the owner; complete and cancel go the other way
    // round, disabling the owner before the dialog shows. The owner is thus never enabled while
    // the dialog is visible. Cancelling the editor command brings the dialog back and does not end
    // it.
    EXPECT_EQ(whileUp, (Log{"-- begin", "dlg:SHOW/0", "owner:ENABLE/1", "-- complete", "owner:ENABLE/0", "dlg:SHOW/1",
                            "-- begin", "dlg:SHOW/0", "owner:ENABLE/1", "-- cancel", "owner:ENABLE/0", "dlg:SHOW/1",
                            "dlg:SHOW/0", "owner:ENABLE/1", "dlg:DESTROY", "dlg:NCDESTROY", "dlg:PostNcDestroy"}));
}

TEST_F(DialogTest, TheMessageMapAnswersBeforeTheDialogsOwnHandling)
{
    MappedDialog dlg(module);
    ASSERT_TRUE(dlg.Create(kTemplate));
    // Unlike TestDialog, this class does not centre itself, and the pointer positions below depend
    // on the centred rectangle.
    dlg.CenterWindow();
    // The dialog lies at (425, 285) to (575, 415).
    const std::vector<std::pair<POINT, bool>> pointers = {
        {{0, 0}, false}, {{425, 285}, true}, {{574, 414}, true}, {{575, 300}, false}, {{500, 415}, false}};
    for (const auto& [pointer, keeps] : pointers) {
        // Sets what GetCursorPos reports to the handler. No mouse message is sent.
        arx::win::setPointer(pointer);
        EXPECT_EQ(arx::win::dialogKeepsFocus(dlg.m_hWnd), keeps) << pointer.x << "," << pointer.y;
    }
    arx::win::setPointer({0, 0});
    // Only the notification code differs between these two commands, so a count of 1 proves that
    // the map compares it as well as the id.
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);
    SendMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(1004, 1), 0); // another notification
    EXPECT_EQ(dlg.applied, 1);
    ASSERT_TRUE(dlg.DestroyWindow());
    EXPECT_EQ(dlg.destroyed, 1);

    // Without an entry of its own a dialog keeps the focus.
    TestDialog plain(nullptr, module);
    ASSERT_TRUE(plain.Create(kTemplate));
    EXPECT_TRUE(arx::win::dialogKeepsFocus(plain.m_hWnd));
}

} // namespace

namespace {

TEST_F(DialogTest, AModelessDialogGoesWithItsOwner)
{
    auto* dlg = new TestDialog(CWnd::FromHandle(owner), module);
    dlg->deleteItself = true;
    ASSERT_TRUE(dlg->Create(kTemplate, CWnd::FromHandle(owner)));
    HWND hwnd = dlg->m_hWnd;
    events.clear();
    ASSERT_TRUE(DestroyWindow(owner));
    // An owned window is destroyed completely, down to its object, before the owner gets its own
    // WM_DESTROY.
    const Log expected = {"dlg:DESTROY", "dlg:NCDESTROY", "dlg:PostNcDestroy", "owner:DESTROY", "owner:NCDESTROY"};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DialogTest, ANestedModalDialogDisablesTheDialogUnderIt)
{
    TestDialog outer(nullptr, module);
    TestDialog* innerSeen = nullptr;
    whenUp([&](HWND outerHwnd) {
        TestDialog inner(CWnd::FromHandle(outerHwnd), module);
        innerSeen = &inner;
        // Queued while the front end is still carrying out the outer action, so the inner run
        // picks it up as its next input. Capturing inner by reference works because DoModal
        // returns before inner leaves its scope.
        whenUp([&, outerHwnd](HWND) {
            events.push_back(IsWindowEnabled(outerHwnd) ? "outer enabled" : "outer disabled");
            // The owner was disabled by the outer run and must stay so. The inner run disables
            // only the dialog it stands on, and its end enables only that one again.
            events.push_back(IsWindowEnabled(owner) ? "owner enabled" : "owner disabled");
            inner.EndDialog(IDOK);
        });
        events.push_back(inner.DoModal() == IDOK ? "inner IDOK" : "inner ?");
        events.push_back(IsWindowEnabled(outerHwnd) ? "outer enabled" : "outer disabled");
        outer.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    // Shows that the outer action ran at all. The pointer is compared but not followed, since the
    // inner dialog no longer exists here.
    ASSERT_NE(innerSeen, nullptr);
    const Log seen(std::find(events.begin(), events.end(), "outer disabled"), events.end());
    // At least two entries must exist before the next line takes the first two; the ASSERT stops
    // the test otherwise.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(Log(seen.begin(), seen.begin() + 2), (Log{"outer disabled", "owner disabled"}));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "inner IDOK"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "outer enabled"), seen.end());
    EXPECT_TRUE(IsWindowEnabled(owner));
}

} // namespace

namespace {

TEST_F(DialogTest, ALoadedModuleFileIsFoundThroughItsInstance)
{
    const std::wstring path = arx::fromUtf8(RESOURCE_MODULE);
    HINSTANCE instance = arx::win::instanceForPath(path);
    // The instance can be asked for before the file is loaded; it just has no resources yet. The
    // same handle finds them after dlopen, so callers need not fetch it again.
    EXPECT_EQ(FindResourceW(instance, MAKEINTRESOURCEW(kTemplate), RT_DIALOG), nullptr); // not loaded yet
    void* handle = ::dlopen(RESOURCE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    {
        // The host holds a 105 of its own; the module's is the one found.
        TestDialog dlg(nullptr, instance);
        // The surrounding block ends the dialog's life before dlclose, while the module that
        // supplied its template is still mapped.
        ASSERT_TRUE(dlg.Create(kTemplate));
        EXPECT_EQ(arx::win::windowText(dlg.m_hWnd), L"from the module");
        RECT r{};
        ASSERT_TRUE(GetWindowRect(dlg.m_hWnd, &r));
        // 60 by 33 pixels is what 40 by 20 units give: 40 * 1.5 = 60, and 20 * 1.625 = 32.5,
        // rounded up to 33.
        EXPECT_EQ(r.right - r.left, 60);
        EXPECT_EQ(r.bottom - r.top, 33);
    }
    ::dlclose(handle);
}

} // namespace

namespace {

TEST_F(DialogTest, AModulesDialogsCloseBeforeTheModuleIsUnmapped)
{
    HINSTANCE instance = arx::win::instanceForPath(arx::fromUtf8(RESOURCE_MODULE));
    void* handle = ::dlopen(RESOURCE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto open = reinterpret_cast<HWND (*)(HINSTANCE)>(::dlsym(handle, "openModuleDialog"));
    ASSERT_NE(open, nullptr);
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(open), &info), 0);
    // dladdr yields the address at which the library holding this function is mapped. Passing it
    // on ties the instance to that library's code, and this must happen before the module opens a
    // dialog.
    arx::win::instanceMapped(instance, info.dli_fbase);
    HWND dialog = open(instance);
    ASSERT_NE(dialog, nullptr);
    // The dialog's procedure is the host's, its object the module's: it must
    // not outlive the module's code.
    arx::win::instanceUnmapping(instance);
    // Checked before dlclose on purpose: destroying the dialog runs functions of its object, and
    // their code must still be mapped then.
    EXPECT_FALSE(IsWindow(dialog));
    ::dlclose(handle);
}

} // namespace
