// The module's dialog bases, its list control over the host's list view, the
// name input dialog and the module's dialog templates, driven in-process
// through the host's window system.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "arx/commctrl.h"
#include "arx/keyboard.h"
#include "arx/winuser.h"
#include "editor/editorsys.h"
#include "moduledialoghost.h"
#include "resources/dialogtemplates.h"
#include "support/dbaccess.h"
#include "support/scriptedfrontend.h"
#include "ui/dialogs/arxdialog.h"
#include "ui/dialogs/inputdlg.h"
#include "ui/dialogs/listviewlite.h"
#include "win/dialog.h"
#include "win/dlgtemplate.h"
#include "win/resources.h"
#include "win/winsys.h"

namespace {

// ----- the templates

struct ExpectedControl {
    std::wstring className;
    // Group boxes and plain labels carry -1, since no code looks them up; controls that are
    // addressed at run time have a positive id.
    int id;
    std::wstring text;
    // Dialog units as the template stores them, not pixels: the 211 x 57 units of template 111
    // come up as 317 x 93 pixels.
    int x, y, cx, cy;
    DWORD style; // beyond WS_CHILD | WS_VISIBLE
};

// The style sets shared by the tables below. BS_PUSHBUTTON and ES_LEFT are zero in Win32, so for
// those the bit that tells a plain button or edit apart is found in the rest of the set and in the
// class name.
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Template 105 adds LVS_SINGLESEL to this and template 107 does not, which is why the multiple
// selection tests run on 107.
constexpr DWORD kList = LVS_REPORT | WS_BORDER | WS_TABSTOP;

struct ExpectedTemplate {
    int id;
    int cx, cy;
    // In template order. The test compares by index, so a reordered template fails even if its
    // controls are otherwise the same; the order also sets the tab order.
    std::vector<ExpectedControl> controls;
};

// Template 105 has no IDOK button, yet Enter still reaches OnOK in the modeless tests below; 107
// and 111 have IDOK as their default button.
const std::vector<ExpectedTemplate> kTemplates = {
    {105,
     289,
     277,
     {{L"Button", -1, L"建筑单体列表", 7, 4, 270, 247, BS_GROUPBOX},
      {WC_LISTVIEWW, 1001, L"", 16, 16, 257, 209, kList | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
      {L"Button", 1016, L"自动识别", 18, 232, 50, 14, kButton},
      {L"Button", 1006, L"拾取单体", 80, 232, 50, 14, kButton},
      {L"Button", 1018, L"拾取地下室", 131, 232, 50, 14, kButton},
      {L"Button", 1007, L"移除", 206, 232, 33, 14, kButton},
      {L"Button", 1014, L"定位", 243, 232, 29, 14, kButton},
      {L"Button", 1008, L"保  存", 166, 256, 50, 14, kButton},
      {L"Button", IDCANCEL, L"关  闭", 227, 256, 50, 14, kButton}}},
    {107,
     257,
     235,
     {{L"Button", -1, L"基本信息", 10, 7, 238, 55, BS_GROUPBOX},
      {L"Static", 1002, L"发改委项目赋码:", 25, 19, 60, 8, SS_LEFT},
      {L"Edit", 1003, L"", 85, 17, 159, 14, kEdit},
      {L"Static", -1, L"项目名称:", 49, 37, 36, 8, SS_LEFT},
      {L"Edit", 1004, L"", 85, 34, 159, 14, kEdit},
      {L"Button", -1, L"项目范围线", 10, 65, 238, 139, BS_GROUPBOX},
      {WC_LISTVIEWW, 1011, L"", 26, 78, 184, 104, kList},
      {L"Button", 1017, L"识  别", 212, 94, 31, 14, kButton},
      {L"Button", 1010, L"拾  取", 211, 116, 31, 14, kButton},
      {L"Button", 1019, L"移 除", 212, 162, 31, 14, kButton},
      {L"Button", 1014, L"定 位", 211, 182, 32, 14, kButton},
      {L"Static", -1, L"注意: 项目范围线坐标必须位于浙江省内.", 26, 189, 144, 8, SS_LEFT},
      {L"Button", IDOK, L"保  存", 163, 214, 41, 14, kDefault},
      {L"Button", IDCANCEL, L"关  闭", 206, 214, 44, 14, kButton}}},
    {111,
     211,
     57,
     {{L"Button", IDOK, L"保  存", 87, 36, 50, 14, kDefault},
      {L"Button", IDCANCEL, L"关  闭", 143, 36, 50, 14, kButton},
      {L"Static", -1, L"名称:", 12, 16, 36, 8, SS_LEFT},
      {L"Edit", 1013, L"", 48, 13, 149, 14, kEdit}}},
};

TEST(DialogTemplates, TheModulesTemplatesDecodeWithTheirControls)
{
    for (const ExpectedTemplate& e : kTemplates) {
        SCOPED_TRACE(e.id);
        const ARX_RESOURCE* entry = nullptr;
        // An entry must match on type and id together, because resource ids are unique only within
        // one type.
        for (DWORD i = 0; i < arxResources.count; ++i)
            if (arxResources.entries[i].type == 5 && arxResources.entries[i].id == e.id)
                entry = &arxResources.entries[i];
        // Fatal, because the entry is dereferenced just below. It ends the whole test, so the
        // templates after the failing one are not checked in that run.
        ASSERT_NE(entry, nullptr);
        arx::win::DialogTemplate t;
        std::string error;
        ASSERT_TRUE(arx::win::decodeDialogTemplate(entry->data, entry->size, t, error)) << error;
        // Compared as a whole rather than bit by bit, so an extra style flag fails as well as a
        // missing one.
        EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT));
        EXPECT_EQ(t.caption, L"Dialog");
        EXPECT_EQ(t.typeface, L"MS Shell Dlg");
        EXPECT_EQ(t.pointSize, 8);
        EXPECT_EQ(t.cx, e.cx);
        EXPECT_EQ(t.cy, e.cy);
        // Fatal on a different count, since the loop indexes both lists with the same i.
        ASSERT_EQ(t.items.size(), e.controls.size());
        for (std::size_t i = 0; i < e.controls.size(); ++i) {
            const auto& want = e.controls[i];
            const auto& got = t.items[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(got.className, want.className);
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.text, want.text);
            // Put into vectors so that a failure prints all four numbers of the rectangle
            // together.
            EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}),
                      (std::vector<int>{want.x, want.y, want.cx, want.cy}));
            // The two bits left out of the expected table are added here, so the decoder must
            // report the full style and not just the part particular to the control.
            EXPECT_EQ(got.style, WS_CHILD | WS_VISIBLE | want.style);
        }
    }
}

// ----- dialogs in the host's window system

class ModuleDialogs : public ::testing::Test {
protected:
    // The host has to be started first: the module handle and the frame are read from it, and the
    // document is created in the running editor. The frame is then attached to a CWnd because the
    // dialogs take their parent as an object, not as a handle.
    void SetUp() override
    {
        m_host.start();
        m_module = m_host.module;
        m_frame = m_host.frame;
        m_doc = arx::editor::newDocument();
        m_frameObject.Attach(m_frame);
    }
    // The handle is let go before the host stops. A CWnd that still holds a window destroys it in
    // its own destructor, which runs only after this method.
    void TearDown() override
    {
        m_frameObject.Detach();
        m_host.stop();
    }

    // Queues a step that runs once the next modal dialog is up, and hands it the dialog's window.
    // Call it before DoModal, which does not return until the dialog ends, so the step itself must
    // close the dialog or post something that will. What the step captures by reference must live
    // until DoModal returns.
    void whenUp(std::function<void(HWND)> what)
    {
        m_frontEnd.inputs.push_back([what](arx::Modal& m) {
            auto* d = dynamic_cast<arx::win::DialogModal*>(&m);
            ASSERT_NE(d, nullptr);
            what(d->dialog);
        });
    }
    // Tests expect zero here, meaning that no dialog left an object of the drawing open.
    int openObjects() const { return arx::test::openObjectCount(*m_doc->database()); }

    // Declared ahead of m_host, so it is built before the host and destroyed after it.
    arx::test::ScriptedFrontEnd m_frontEnd;
    AcApDocument* m_doc = nullptr;
    ModuleDialogHost m_host;
    HINSTANCE m_module = nullptr;
    HWND m_frame = nullptr;
    CWnd m_frameObject;
};

// A modal dialog on template 111 that records where it stood when it was up.
class ProbeDialog : public arxDialog {
public:
    explicit ProbeDialog(CWnd* parent) : arxDialog(111, parent) {}
    // Filled in by the queued step while the window exists; once DoModal has returned there is no
    // window left to measure.
    RECT shown{};
};

TEST_F(ModuleDialogs, AModalDialogOpensCentredOverItsParentOrByTheRuleForNone)
{
    // 211 x 57 units are 317 x 93 pixels.
    struct Case {
        const char* name;
        bool parent;
        std::vector<LONG> rect;
    };
    // Across: 100 + (800 - 317) / 2 = 341.5, rounded down to 341, and 341 + 317 = 658. Down: 50 +
    // (600 - 93) / 2 = 303.5, rounded down to 303, and 303 + 93 = 396.
    const std::vector<Case> cases = {
        // Over the 800 x 600 frame at (100, 50), halves rounded down.
        {"parent", true, {341, 303, 658, 396}},
        // No parent: the owner is the main window, so the same place.
        {"no parent", false, {341, 303, 658, 396}},
    };
    for (const Case& c : cases) {
        ProbeDialog dlg(c.parent ? &m_frameObject : nullptr);
        whenUp([&dlg](HWND d) {
            GetWindowRect(d, &dlg.shown);
            // Posted, not sent, so the key is handled by the dialog's own message loop after this
            // step has returned and not in the middle of it.
            PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.name;
        EXPECT_EQ((std::vector<LONG>{dlg.shown.left, dlg.shown.top, dlg.shown.right, dlg.shown.bottom}), c.rect)
            << c.name;
        EXPECT_EQ(openObjects(), 0);
    }
}

// A modeless dialog on template 105 counting its destructions.
class CountedModeless : public arxModelessDialog {
public:
    // Keeps a reference to the caller's counter. The count can thus still be read after the object
    // has deleted itself, provided the counter outlives the dialog.
    explicit CountedModeless(int& gone) : m_gone(gone) {}
    ~CountedModeless() override { ++m_gone; }
    BOOL failExchange = FALSE;

protected:
    // Fail aborts the exchange, which makes UpdateData return FALSE, and OnOK then leaves the
    // dialog open. With the flag off the exchange does nothing and succeeds.
    void DoDataExchange(CDataExchange* dx) override
    {
        if (failExchange)
            dx->Fail();
    }

private:
    int& m_gone;
};

TEST_F(ModuleDialogs, AModelessDialogFreesItselfHoweverItIsClosed)
{
    // The first four go through the dialog's own key, button and close handling. The last destroys
    // the owner, and Windows then destroys the owned dialog without OnOK or OnCancel being called,
    // so the object must free itself on destruction of the window and not in those handlers.
    const std::vector<std::pair<const char*, std::function<void(HWND)>>> closings = {
        {"Enter (OnOK)", [](HWND d) { arx::win::dialogKey(d, VK_RETURN); }},
        {"close button", [](HWND d) { SendMessageW(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); }},
        {"Escape", [](HWND d) { arx::win::dialogKey(d, VK_ESCAPE); }},
        {"close box", [](HWND d) { SendMessageW(d, WM_CLOSE, 0, 0); }},
        {"owner destroyed", [this](HWND) { DestroyWindow(m_frame); }},
    };
    for (const auto& [name, close] : closings) {
        SCOPED_TRACE(name);
        // A row that destroys the frame leaves the next one without an owner. The CWnd still holds
        // the dead handle, so it is detached before a frame of the same place and size is made and
        // attached.
        if (!IsWindow(m_frame)) {
            m_frameObject.Detach();
            m_frame = CreateWindowExW(0, L"frame", L"frame", WS_OVERLAPPEDWINDOW, 100, 50, 800, 600, nullptr, nullptr,
                                      nullptr, nullptr);
            m_frameObject.Attach(m_frame);
        }
        int gone = 0;
        // Must come from the heap and is not deleted here, because the dialog deletes itself when
        // its window goes.
        auto* dlg = new CountedModeless(gone);
        ASSERT_TRUE(dlg->Create(105, &m_frameObject));
        // Taken before closing, since dlg points to freed memory afterwards and only the handle
        // can still be asked about.
        HWND hwnd = dlg->m_hWnd;
        close(hwnd);
        EXPECT_FALSE(IsWindow(hwnd));
        // Exactly one: zero would be a leak, two a double delete.
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(openObjects(), 0);
    }
    // The frame may by now be one made in the loop, which the host holds no handle to, so the test
    // destroys it itself if it still stands.
    m_frameObject.Detach();
    if (IsWindow(m_frame))
        DestroyWindow(m_frame);
}

TEST_F(ModuleDialogs, AModelessDialogWhoseExchangeFailsStaysOpen)
{
    int gone = 0;
    auto* dlg = new CountedModeless(gone);
    ASSERT_TRUE(dlg->Create(105, &m_frameObject));
    // Set after Create, because the exchange also runs while the dialog is being initialised and
    // would fail there.
    dlg->failExchange = TRUE;
    HWND hwnd = dlg->m_hWnd;
    arx::win::dialogKey(hwnd, VK_RETURN);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(gone, 0);
    // Escape closes without an exchange in MFC, but the flag is cleared first so that the closing
    // does not depend on that. The dialog has to be closed here to free itself.
    dlg->failExchange = FALSE;
    arx::win::dialogKey(hwnd, VK_ESCAPE);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(gone, 1);
}

// ----- the list control

class ListDialog : public arxModelessDialog {
public:
    CListViewLite list;

protected:
    // Runs during Create and subclasses the control, so the list can be used as soon as Create
    // returns. The id 1011 exists in template 107, which is therefore the template this dialog
    // must be created on.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1011, list); }
};

class ListViewLiteTest : public ModuleDialogs {
protected:
    // The base part comes first, as the dialog needs the frame for its parent. Two columns are
    // then added, and the answers 0 and 1 confirm their indexes; without the second one the tests
    // could not set or read column 1.
    void SetUp() override
    {
        ModuleDialogs::SetUp();
        m_dialog = new ListDialog;
        ASSERT_TRUE(m_dialog->Create(107, &m_frameObject));
        ASSERT_NE(m_dialog->list.m_hWnd, nullptr);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 80;
        // LVCOLUMNW serves for reading as well as writing, so its text pointer is not const; an
        // insertion just reads through it.
        column.pszText = const_cast<LPWSTR>(L"名称");
        ASSERT_EQ(m_dialog->list.SendMessage(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)), 0);
        column.pszText = const_cast<LPWSTR>(L"方式");
        ASSERT_EQ(m_dialog->list.SendMessage(LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)), 1);
    }
    // Destroying the window frees the object m_dialog points to. A test must therefore leave the
    // dialog open, since its handle is read here, and this has to happen before the base part lets
    // the frame go.
    void TearDown() override
    {
        if (IsWindow(m_dialog->m_hWnd))
            m_dialog->DestroyWindow();
        ModuleDialogs::TearDown();
    }
    CListViewLite& list() { return m_dialog->list; }
    // A cell of a missing row comes back as an empty string, the same as an empty cell, so a test
    // that must tell them apart looks at the returned count or data instead.
    std::wstring text(int row, int column)
    {
        wchar_t buffer[256];
        list().GetItemText(row, column, buffer, 256);
        return buffer;
    }
    // Adds to the current selection and does not clear it first. The state mask confines the
    // change to the selected bit, so focus and other states stay as they are.
    void select(std::vector<int> rows)
    {
        for (int row : rows) {
            LVITEMW item{};
            item.state = LVIS_SELECTED;
            item.stateMask = LVIS_SELECTED;
            list().SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        }
    }
    ListDialog* m_dialog = nullptr;
};

TEST_F(ListViewLiteTest, RowsAreInsertedAtTheirIndexOrAppendedBeyondTheEnd)
{
    struct Case {
        int row;
        const wchar_t* text;
        LPARAM data;
        int answer;
    };
    // The rows grow as a; a b; c a b; c a b d. Index 5 with one row present gives row 1, and index
    // 0 pushes the existing rows down together with their data.
    const std::vector<Case> cases = {
        {0, L"a", 11, 0},
        {5, L"b", 12, 1}, // beyond the count: appended
        {0, L"c", 13, 0}, // at the front
        {3, L"d", 14, 3}, // at the count: appended
    };
    for (const Case& c : cases)
        EXPECT_EQ(list().InsertOrSetItem(c.row, 0, c.text, c.data, -1, -1, -1), c.answer) << c.row;
    // For a column other than the first the row must already exist. The answer is then a success
    // flag rather than a row index, and the 0 passed as data is not stored, as the check of row 1
    // below shows.
    EXPECT_NE(list().InsertOrSetItem(1, 1, L"自动", 0, -1, -1, -1), 0);
    const std::vector<std::wstring> names = {text(0, 0), text(1, 0), text(2, 0), text(3, 0)};
    EXPECT_EQ(names, (std::vector<std::wstring>{L"c", L"a", L"b", L"d"}));
    EXPECT_EQ(text(1, 1), L"自动");
    EXPECT_EQ((std::vector<LPARAM>{list().GetItemData(0), list().GetItemData(1), list().GetItemData(2),
                                   list().GetItemData(3)}),
              (std::vector<LPARAM>{13, 11, 12, 14}));
    // Setting another column leaves the row's data alone.
    EXPECT_EQ(list().GetItemData(1), 11);
    EXPECT_EQ(openObjects(), 0);
}

TEST_F(ListViewLiteTest, CellsAndDataOfRowsThatDoNotExist)
{
    ASSERT_EQ(list().InsertOrSetItem(0, 0, L"红线", 7, -1, -1, -1), 0);
    struct Case {
        const char* name;
        int row, column;
        std::wstring text;
        // Characters without the terminator: 2 for the two-character name.
        int copied;
        LPARAM data;
    };
    // An empty cell and a missing row both give no text; what differs is the data, 7 for the row
    // that exists and 0 for one that does not.
    const std::vector<Case> cases = {
        {"existing", 0, 0, L"红线", 2, 7},
        {"empty cell", 0, 1, L"", 0, 7},
        {"past the end", 1, 0, L"", 0, 0},
        {"negative", -1, 0, L"", 0, 0},
    };
    for (const Case& c : cases) {
        wchar_t buffer[16];
        // Starts with text in it, so a call that copies nothing must still write a terminator to
        // pass.
        buffer[0] = L'x';
        buffer[1] = 0;
        EXPECT_EQ(list().GetItemText(c.row, c.column, buffer, 16), c.copied) << c.name;
        EXPECT_EQ(std::wstring(buffer), c.text) << c.name;
        EXPECT_EQ(list().GetItemData(c.row), c.data) << c.name;
    }
    EXPECT_NE(list().SetItemText(0, 1, L"手动"), 0);
    EXPECT_EQ(text(0, 1), L"手动");
    // One row exists, so row 3 is refused with zero and no row is added for it.
    EXPECT_EQ(list().SetItemText(3, 0, L"x"), 0);
    // The capacity bounds the copy, terminator included.
    wchar_t small[2];
    // Room for two characters means one of the text and the terminator, so the two-character name
    // is cut to its first.
    EXPECT_EQ(list().GetItemText(0, 0, small, 2), 1);
    EXPECT_EQ(std::wstring(small), L"红");
}

TEST_F(ListViewLiteTest, SelectedRowsAndTheirDataInRowOrder)
{
    // Each row carries 100 plus its index, so the expected data follows from the expected rows:
    // rows 0 and 3 give 100 and 103.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(list().InsertOrSetItem(i, 0, L"r", 100 + i, -1, -1, -1), i);
    struct Case {
        std::vector<int> select;
        std::vector<int> rows;
    };
    // Selecting 3 before 0 must still give 0, 3: the order is that of the rows, not that in which
    // they were selected.
    const std::vector<Case> cases = {{{}, {}}, {{2}, {2}}, {{3, 0}, {0, 3}}, {{1, 2, 3}, {1, 2, 3}}};
    for (const Case& c : cases) {
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED;
        // Index -1 addresses every row at once. A zero state under the selected mask clears what
        // the previous case selected.
        list().SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        select(c.select);
        // Starts at -1 so that the call must write the count even when nothing is selected.
        int count = -1;
        int* rows = nullptr;
        LPARAM* data = nullptr;
        // The two arrays are allocated by the call and belong to the caller, who releases each
        // with GlobalFree. They run in parallel: data[i] belongs to rows[i].
        const int n = list().GetSelectedRows(&count, &rows, &data);
        EXPECT_EQ(n, static_cast<int>(c.rows.size()));
        EXPECT_EQ(count, n);
        std::vector<int> gotRows(rows, rows + n);
        std::vector<LPARAM> gotData(data, data + n);
        std::vector<LPARAM> wantData;
        for (int r : c.rows)
            wantData.push_back(100 + r);
        EXPECT_EQ(gotRows, c.rows);
        EXPECT_EQ(gotData, wantData);
        GlobalFree(rows);
        GlobalFree(data);
    }
    // Only the count asked for.
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    list().SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    select({1});
    // With null for all three outputs just the count comes back, and there is nothing to release.
    EXPECT_EQ(list().GetSelectedRows(nullptr, nullptr, nullptr), 1);
}

TEST_F(ListViewLiteTest, FindsTheFirstRowCarryingTheData)
{
    // Index 99 lies beyond the end each time, so the rows are appended in this order and 5 stands
    // in rows 0 and 2.
    for (LPARAM d : {LPARAM{5}, LPARAM{9}, LPARAM{5}})
        list().InsertOrSetItem(99, 0, L"r", d, -1, -1, -1);
    struct Case {
        LPARAM data;
        int row;
    };
    // 5 gives row 0 and not 2. Zero is looked up like any other value, so with no row carrying it
    // the answer is -1.
    for (const Case& c : std::vector<Case>{{5, 0}, {9, 1}, {0, -1}, {7, -1}})
        EXPECT_EQ(list().FindRowByData(c.data), c.row) << c.data;
}

// At namespace scope because a window procedure is a plain function and cannot capture the test's
// locals.
std::vector<UINT> received;

LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Records just these three, so that messages from creating, subclassing and destroying the
    // window do not get into the comparison.
    if (message == WM_NCMOUSEMOVE || message == WM_NCLBUTTONDOWN || message == WM_USER)
        received.push_back(message);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(ModuleDialogs, NonClientMouseMovesNeverReachTheControlsOwnProcessing)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = L"recorder";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND hwnd = CreateWindowExW(0, L"recorder", L"", WS_CHILD, 0, 0, 100, 100, m_frame, nullptr, nullptr, nullptr);
    CListViewLite list;
    // Puts the list control's handling in front of recordingProc. What arrives in received is
    // therefore what the control passed on to the original procedure.
    ASSERT_TRUE(list.SubclassWindow(hwnd));
    received.clear();
    // Each hit code sends a move, which must be answered with 0 and go no further, and a button
    // press, which must go through. That makes three presses, followed by the one WM_USER.
    for (WPARAM hit : {WPARAM{HTBORDER}, WPARAM{0}, WPARAM{6}}) {
        EXPECT_EQ(SendMessageW(hwnd, WM_NCMOUSEMOVE, hit, 0), 0);
        SendMessageW(hwnd, WM_NCLBUTTONDOWN, hit, 0);
    }
    SendMessageW(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(received, (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, WM_USER}));
    // Gives the window its own procedure back before the window and the local list object go away.
    list.UnsubclassWindow();
    DestroyWindow(hwnd);
}

// ----- the name input dialog

struct InputCase {
    const char* name;
    std::wstring initial;
    // The marker \x1 stands for pressing the button without touching the text.
    std::vector<std::wstring> typed; // each typed, then 保  存 pressed; empty: Escape at once
    INT_PTR answer;
    std::wstring result;
    // What the edit holds when the dialog opens. It differs from initial when that is empty, for
    // which a placeholder name is shown.
    std::wstring shownFirst;
    int warnings;
};

TEST_F(ModuleDialogs, TheNameInputDialogAcceptsOnlyANewNonEmptyName)
{
    // Saving a name equal to the one first shown counts as cancelling, and the result is then
    // empty. The comparison minds case, so abc replaces ABC, and blanks are kept and accepted as a
    // name. An empty name brings one warning and the dialog stays: after "" and then "b" the
    // result is b.
    const std::vector<InputCase> cases = {
        {"empty initial, saved at once", L"", {L"\x1"}, IDCANCEL, L"", L"未命名", 0},
        {"unchanged", L"1号楼", {L"\x1"}, IDCANCEL, L"", L"1号楼", 0},
        {"case only", L"ABC", {L"abc"}, IDOK, L"abc", L"ABC", 0},
        {"new name", L"未命名", {L"2号楼"}, IDOK, L"2号楼", L"未命名", 0},
        {"blanks only", L"a", {L"  "}, IDOK, L"  ", L"a", 0},
        {"cleared, then named", L"a", {L"", L"b"}, IDOK, L"b", L"a", 1},
        {"cleared, then cancelled", L"a", {L""}, IDCANCEL, L"", L"a", 1},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The front end outlives the cases, so boxes recorded by the previous one would be counted
        // again.
        m_frontEnd.boxes.clear();
        arxUIInputDlg dlg(c.initial, L"单体信息", L"单体名称", &m_frameObject);
        std::wstring caption, shown;
        HWND focusAfterWarning = nullptr, edit = nullptr;
        whenUp([&](HWND d) {
            wchar_t buffer[64];
            GetWindowTextW(d, buffer, 64);
            caption = buffer;
            GetDlgItemTextW(d, 1013, buffer, 64);
            shown = buffer;
            edit = GetDlgItem(d, 1013);
            for (const std::wstring& t : c.typed) {
                if (t != L"\x1")
                    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
                // Queued before the click, because the warning is modal and runs inside the
                // SendMessage that follows.
                if (t.empty())
                    m_frontEnd.answer(IDOK); // the warning box
                SendMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
                if (t.empty())
                    focusAfterWarning = GetFocus();
                // Ending a modal dialog hides it at once, while the window is destroyed only after
                // its loop has unwound. A hidden window therefore means finished, just as a
                // destroyed one does.
                if (!IsWindow(d) || !IsWindowVisible(d))
                    return;
            }
            // Reached with the dialog open when the last save was refused; without this Escape
            // DoModal would not return.
            if (IsWindow(d) && IsWindowVisible(d))
                arx::win::dialogKey(d, VK_ESCAPE);
        });
        EXPECT_EQ(dlg.DoModal(), c.answer);
        EXPECT_EQ(dlg.resultName(), c.result);
        EXPECT_EQ(caption, L"单体信息");
        EXPECT_EQ(shown, c.shownFirst);
        ASSERT_EQ(static_cast<int>(m_frontEnd.boxes.size()), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(m_frontEnd.boxes[0].caption, L"警告");
            EXPECT_EQ(m_frontEnd.boxes[0].text, L"单体名称不能为空");
            // The mask picks out the icon bits, so the buttons of the box are not part of the
            // check.
            EXPECT_EQ(m_frontEnd.boxes[0].style & 0xF0u, static_cast<unsigned>(MB_ICONWARNING));
            EXPECT_EQ(focusAfterWarning, edit);
        }
        EXPECT_EQ(openObjects(), 0);
    }
}

TEST_F(ModuleDialogs, TheNameInputDialogsTemplateComesFromTheModule)
{
    // The host holds a template 111 of its own; the module's wins.
    static const BYTE hostTemplate[] = {1, 0, 0xFF, 0xFF, 0, 0,  0, 0,  0, 0, 0, 0, 0, 0,    0xC0, 0x80, 0,
                                        0, 0, 0,    0,    0, 10, 0, 10, 0, 0, 0, 0, 0, 0x68, 0,    0,    0};
    const ARX_RESOURCE entries[] = {{5, 111, hostTemplate, sizeof hostTemplate}};
    const ARX_RESOURCE_TABLE table = {1, entries};
    // The host keeps using the table it is given, and both table and entries are locals here, so
    // the registration is undone at the end of the test.
    arx::win::setResources(arx::win::hostInstance(), &table);
    arxUIInputDlg dlg(L"a", L"项目范围线名称维护", L"名称", nullptr);
    bool hasEdit = false;
    whenUp([&](HWND d) {
        // Control 1013 is the edit of the module's template 111, so finding it shows which of the
        // two templates was used.
        hasEdit = GetDlgItem(d, 1013) != nullptr;
        arx::win::dialogKey(d, VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(hasEdit);
    arx::win::setResources(arx::win::hostInstance(), nullptr);
}

} // namespace
