// The list view control: its messages, and the notifications its parent
// receives for the states that change and for double clicks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arx/commctrl.h"
#include "arx/keyboard.h"
#include "arx/winuser.h"
#include "win/keyboard.h"
#include "win/listview.h"
#include "win/winsys.h"

namespace {

using arx::win::SelectRowsResult;

// What the parent received, one line per notification.
std::vector<std::string> notes;
// Run on each notification after it is logged (a parent that acts on it).
void (*onNotify)(HWND list) = nullptr;

// Turns each WM_NOTIFY into one line of notes and leaves other messages to DefWindowProcW. A line
// reads like "id1011 changed row 1 0->3 data 102". Irregularities, such as a control id that
// differs between wParam and the header, add extra words, so that a test comparing whole lines
// fails on them.
LRESULT parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    std::string line = "id" + std::to_string(wParam) + (header->idFrom == wParam ? "" : " id mismatch") + " ";
    // States appear as plain numbers: LVIS_FOCUSED is 1, LVIS_SELECTED is 2, and 3 is both. So
    // 3->1 means the selection went and the focus stayed.
    if (header->code == LVN_ITEMCHANGED) {
        const auto* r = reinterpret_cast<const NMLISTVIEW*>(lParam);
        line += "changed row " + std::to_string(r->iItem) + " " + std::to_string(r->uOldState) + "->"
                + std::to_string(r->uNewState) + " data " + std::to_string(r->lParam)
                + (r->uChanged == LVIF_STATE ? "" : " uChanged?");
    } else if (header->code == NM_DBLCLK) {
        const auto* r = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        line += "dblclk row " + std::to_string(r->iItem) + " data " + std::to_string(r->lParam)
                + (r->uKeyFlags & LVKF_CONTROL ? " ctrl" : "");
    } else {
        line += "code " + std::to_string(header->code);
    }
    // The line is stored before the hook runs. A hook that sends messages to the list may cause
    // further notifications, and these then follow the one that set them off.
    notes.push_back(line);
    if (onNotify)
        onNotify(header->hwndFrom);
    return 0;
}

// Joins the log into one string, so a failing comparison prints the whole sequence. Each line gets
// its own line break, and an empty log gives an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// Each test has a popup parent that logs notifications, and lists made as its children. The log
// and the hook live outside the fixture and outlast a test, so they are cleared around each one.
class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::win::reset();
        notes.clear();
        onNotify = nullptr;
        ASSERT_TRUE(arx::win::listViewClassRegistered());
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = parentProc;
        wc.lpszClassName = L"parent";
        // RegisterClassExW answers 0 for a class name already taken, so registering the same name
        // in each test relies on the reset above.
        ASSERT_NE(RegisterClassExW(&wc), 0);
        m_parent = CreateWindowExW(0, L"parent", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
    }
    void TearDown() override
    {
        // The hook goes before the reset, so that no notification sent while windows are torn down
        // can run a finished test's code.
        onNotify = nullptr;
        arx::win::reset();
    }

    // A list with the columns "名称" and "获取方式" and the rows given as
    // (name, mode) with the data 101, 102, ...
    HWND makeList(DWORD style, const std::vector<std::pair<std::wstring, std::wstring>>& rows)
    {
        // For a child window the menu argument carries the control id. This is the 1011 at the
        // start of the expected log lines.
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | style, 10, 10, 200, 100, m_parent,
                                    reinterpret_cast<HMENU>(1011), nullptr, nullptr);
        EXPECT_NE(list, nullptr);
        insertColumn(list, 0, L"名称", 120);
        insertColumn(list, 1, L"获取方式", 60);
        for (const auto& [name, mode] : rows) {
            // The count before the insertion is the index one past the last row, so rows are
            // appended in order. It also gives the data: 101 + 0 for the first row, 101 + 2 = 103
            // for the third.
            const LRESULT count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = static_cast<int>(count);
            item.pszText = const_cast<LPWSTR>(name.c_str());
            item.lParam = 101 + count;
            EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), count);
            // The inserted item fills column 0 only, so the mode needs a message of its own.
            setText(list, static_cast<int>(count), 1, mode);
        }
        // Drops whatever filling the list may have logged, so a test sees only the notifications
        // of its own steps.
        notes.clear();
        return list;
    }
    // Returns the index the list gave the column, or -1 on failure. The index asked for may lie
    // past the last column, so callers that care compare the answer.
    static LRESULT insertColumn(HWND list, int index, const std::wstring& title, int width)
    {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        column.cx = width;
        column.pszText = const_cast<LPWSTR>(title.c_str());
        return SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
    }
    // LVM_SETITEMTEXTW takes the row from wParam and the column from the record, so iItem can stay
    // 0. The result is passed on unchecked because some tests expect FALSE.
    static LRESULT setText(HWND list, int row, int column, const std::wstring& text)
    {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = const_cast<LPWSTR>(text.c_str());
        return SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    static std::wstring text(HWND list, int row, int column)
    {
        // The list writes nothing for a cell that does not exist. Getting "unread" back therefore
        // tells a missing cell from an empty one, which comes back as an empty string.
        wchar_t buffer[64] = L"unread";
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    // The rows as "name|mode|data|state" lines.
    static std::vector<std::string> rowsOf(HWND list)
    {
        // Reads the rows through the front end's view of the list instead of through messages, so
        // that what a message changed is checked by a second route.
        arx::win::ListViewContents contents;
        EXPECT_TRUE(arx::win::listViewContents(list, contents));
        std::vector<std::string> out;
        for (const auto& r : contents.rows) {
            std::string line;
            // Each wide character is narrowed to one char, so this suits only ASCII cells. Tests
            // with Chinese texts compare the wide strings directly.
            for (const auto& c : r.cells)
                line += std::string(c.begin(), c.end()) + "|";
            out.push_back(line + std::to_string(r.data) + "|" + std::to_string(r.state));
        }
        return out;
    }
    // Only the bits in mask change, so setting state 0 under LVIS_SELECTED clears the selection
    // and leaves the focus. Row -1 addresses all rows. The message must succeed, so tests of
    // refusals send it themselves.
    static void setState(HWND list, int row, UINT state, UINT mask)
    {
        LVITEMW item{};
        item.state = state;
        item.stateMask = mask;
        EXPECT_TRUE(SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    }

    HWND m_parent = nullptr;
};

// Through makeList these rows get the data 101, 102 and 103. The third has an empty second cell,
// which lets tests tell an empty cell from a missing one.
const std::vector<std::pair<std::wstring, std::wstring>> kThreeRows = {
    {L"north", L"auto"}, {L"south", L"manual"}, {L"east", L""}};

TEST_F(ListViewTest, GetItemTextCopiesWhatFitsAndAnswersTheUnitsCopied)
{
    HWND list = makeList(0, kThreeRows);
    struct Case {
        int row;
        int column;
        int capacity;
        bool nullBuffer;
        LRESULT result;
        std::wstring buffer;
    };
    // The capacity includes the terminator while the answer does not: "south" needs 6 and answers
    // 5, and with 5 only "sout" fits and the answer is 4. Valid rows are 0 to 2 and valid columns
    // 0 and 1, so the last four cases each step just outside one end.
    const Case cases[] = {
        {0, 0, 64, false, 5, L"north"}, {1, 1, 64, false, 6, L"manual"},
        {2, 1, 64, false, 0, L""},      // an empty cell is copied as empty
        {1, 0, 6, false, 5, L"south"},  // room for the text and its terminator
        {1, 0, 5, false, 4, L"sout"},   // cut, terminated
        {1, 0, 1, false, 0, L""},       // only the terminator fits
        {1, 0, 0, false, 0, L"xxxx"},   // no room: untouched
        {1, 0, 64, true, 0, L"xxxx"},   // no buffer
        {3, 0, 64, false, 0, L"xxxx"},  // past the last row
        {-1, 0, 64, false, 0, L"xxxx"}, // no row
        {0, 2, 64, false, 0, L"xxxx"},  // no such column
        {0, -1, 64, false, 0, L"xxxx"}, // no such column
    };
    for (const Case& c : cases) {
        // An answer of 0 can mean an empty cell, room for the terminator only, or no cell at all.
        // The prefilled text settles it: it is emptied in the first two cases and stays "xxxx" in
        // the last.
        wchar_t buffer[64] = L"xxxx";
        LVITEMW item{};
        item.iSubItem = c.column;
        item.pszText = c.nullBuffer ? nullptr : buffer;
        item.cchTextMax = c.capacity;
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(c.row), reinterpret_cast<LPARAM>(&item)),
                  c.result)
            << "row " << c.row << " column " << c.column << " capacity " << c.capacity;
        EXPECT_EQ(std::wstring(buffer), c.buffer) << "row " << c.row << " column " << c.column;
    }
}

TEST_F(ListViewTest, TextsAreCountedInWideCharacterUnits)
{
    HWND list = makeList(0, {{L"北楼一号", L"自动"}});
    wchar_t buffer[8] = L"";
    LVITEMW item{};
    item.pszText = buffer;
    // Three units hold two characters and the terminator. The answer 2 counts wide characters; a
    // count in bytes would be larger.
    item.cchTextMax = 3;
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)), 2);
    EXPECT_EQ(std::wstring(buffer), L"北楼");
}

TEST_F(ListViewTest, GetItemFillsWhatTheMaskAsksForOnRowsThatExist)
{
    HWND list = makeList(0, kThreeRows);
    // Row 1 is selected but not focused, so the cases below can ask for a state that is set and
    // for one that is not.
    setState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    struct Case {
        UINT mask;
        int row;
        int column;
        UINT stateMask;
        LRESULT result;
        LPARAM data;
        UINT state;
        std::wstring text;
    };
    // The values -7 and "-" are what the record and buffer hold beforehand. Seeing them afterwards
    // means the field was not written, either because the mask did not ask for it or because the
    // row or column does not exist. Asking for data through column 1 still answers the row's data,
    // 101.
    const Case cases[] = {
        {LVIF_PARAM, 0, 0, 0, TRUE, 101, 0, L"-"},
        {LVIF_PARAM, 2, 0, 0, TRUE, 103, 0, L"-"},
        {LVIF_PARAM | LVIF_STATE, 1, 0, LVIS_SELECTED | LVIS_FOCUSED, TRUE, 102, LVIS_SELECTED, L"-"},
        {LVIF_STATE, 1, 0, LVIS_FOCUSED, TRUE, -7, 0, L"-"}, // states outside the mask are not reported
        {LVIF_TEXT, 1, 1, 0, TRUE, -7, 0, L"manual"},
        {LVIF_TEXT | LVIF_PARAM, 0, 1, 0, TRUE, 101, 0, L"auto"},
        {LVIF_PARAM, 3, 0, 0, FALSE, -7, 0, L"-"},
        {LVIF_PARAM, -1, 0, 0, FALSE, -7, 0, L"-"},
        {LVIF_TEXT, 0, 2, 0, FALSE, -7, 0, L"-"},
    };
    for (const Case& c : cases) {
        wchar_t buffer[16] = L"-";
        LVITEMW item{};
        item.mask = c.mask;
        item.iItem = c.row;
        item.iSubItem = c.column;
        item.stateMask = c.stateMask;
        item.pszText = buffer;
        item.cchTextMax = 16;
        item.lParam = -7;
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)), c.result) << "row " << c.row;
        EXPECT_EQ(item.lParam, c.data) << "row " << c.row;
        EXPECT_EQ(item.state, c.state) << "row " << c.row;
        EXPECT_EQ(std::wstring(buffer), c.text) << "row " << c.row;
    }
}

TEST_F(ListViewTest, SettingCellsOfRowsOrColumnsThatDoNotExistFailsAndChangesNothing)
{
    HWND list = makeList(0, kThreeRows);
    struct Case {
        int row;
        int column;
        LRESULT result;
    };
    // The same cases go through both messages that can set a text, and both must give the same
    // answer. Two of the six name an existing cell.
    const Case cases[] = {{0, 1, TRUE}, {2, 0, TRUE}, {3, 0, FALSE}, {-1, 0, FALSE}, {0, 2, FALSE}, {0, -1, FALSE}};
    for (const Case& c : cases) {
        EXPECT_EQ(setText(list, c.row, c.column, L"text"), c.result) << "row " << c.row << " column " << c.column;
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = c.row;
        item.iSubItem = c.column;
        item.pszText = const_cast<LPWSTR>(L"item");
        EXPECT_EQ(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)), c.result)
            << "row " << c.row << " column " << c.column;
    }
    // Where both messages succeed, the second overwrites "text" with "item". Only row 0 column 1
    // and row 2 column 0 differ from the initial rows; the four refusals left nothing behind.
    EXPECT_EQ(joined(rowsOf(list)), "north|item|101|0\nsouth|manual|102|0\nitem||103|0\n");
}

TEST_F(ListViewTest, SetItemSetsTheDataOfTheItemOnly)
{
    HWND list = makeList(0, kThreeRows);
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = 1;
    item.lParam = 555;
    EXPECT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    item.iSubItem = 1; // a sub-item carries no data of its own
    item.lParam = 666;
    // The message answers TRUE although nothing is stored: row 1 still holds 555 below.
    EXPECT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(joined(rowsOf(list)), "north|auto|101|0\nsouth|manual|555|0\neast||103|0\n");
}

TEST_F(ListViewTest, InsertItemPlacesTheRowAndAppendsPastTheEnd)
{
    HWND list = makeList(0, kThreeRows);
    struct Case {
        int row;
        int column;
        LRESULT result;
    };
    // The cases build on each other. Starting from three rows, index 1 is used as given, 99 lands
    // at 4 because four rows exist by then, 0 goes to the front, and 6 equals the count and
    // appends. A sub-item or a negative row is refused with -1.
    const Case cases[] = {{1, 0, 1}, {99, 0, 4}, {0, 0, 0}, {6, 0, 6}, {1, 1, -1}, {-1, 0, -1}};
    for (const Case& c : cases) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = c.row;
        item.iSubItem = c.column;
        item.pszText = const_cast<LPWSTR>(L"new");
        // The data records the index that was asked for, so the final listing shows where each
        // request ended up: the row asked for at 99 stands just before the one asked for at 6.
        item.lParam = c.row;
        EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), c.result)
            << "row " << c.row << " column " << c.column;
    }
    // An insertion without a record is refused as well, and the row count below stays at 7.
    EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, 0), -1);
    EXPECT_EQ(joined(rowsOf(list)), "new||0|0\nnorth|auto|101|0\nnew||1|0\nsouth|manual|102|0\neast||103|0\n"
                                    "new||99|0\nnew||6|0\n");
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 7);
}

// Each step changes the rows, then looks for data from a start row; the
// answer is the first row after the start holding that data.
TEST_F(ListViewTest, FindItemAnswersTheFirstRowAfterTheStartWithTheData)
{
    HWND list = makeList(0, kThreeRows);
    // The start row itself is not searched, so -1 covers the whole list and searching again from a
    // hit finds the next one.
    auto find = [list](int start, LPARAM data, UINT flags = LVFI_PARAM) {
        LVFINDINFOW info{};
        info.flags = flags;
        info.lParam = data;
        return SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&info));
    };
    auto insert = [list](int row, LPARAM data) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        item.lParam = data;
        EXPECT_GE(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
    };
    auto setData = [list](int row, LPARAM data) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        item.lParam = data;
        EXPECT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    };
    auto erase = [list](int row) { EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0)); };
    // A start row, the data looked for, and the expected row, with -1 for no match.
    struct Find {
        int start;
        LPARAM data;
        LRESULT row;
    };
    // A change to the list together with the searches to try after it; the text names the change
    // in a failure message.
    struct Step {
        const char* change;
        std::function<void()> apply;
        std::vector<Find> finds;
    };
    // Steps are cumulative. The data runs 101 102 103, then 101 102 103 102, then 103 101 102 103
    // 102; row 0 then becomes 555, two deletions at the end leave 555 101 102, and deleting row 1
    // leaves 555 102. Duplicates are there on purpose: once the first 103 is overwritten or the
    // last 102 is deleted, the other one must still be found at its current row.
    const Step steps[] = {
        {"none", [] {}, {{-1, 102, 1}, {-1, 999, -1}, {0, 102, 1}, {1, 102, -1}, {-5, 101, 0}, {7, 101, -1}}},
        {"append 102", [&] { insert(3, 102); }, {{-1, 102, 1}, {1, 102, 3}, {3, 102, -1}}},
        {"insert 103 first", [&] { insert(0, 103); }, {{-1, 103, 0}, {0, 103, 3}, {-1, 101, 1}, {-1, 102, 2}}},
        {"data of row 0 to 555", [&] { setData(0, 555); }, {{-1, 103, 3}, {-1, 555, 0}}},
        {"delete the last row", [&] { erase(4); }, {{-1, 102, 2}, {2, 102, -1}, {-1, 103, 3}}},
        {"delete the last row again", [&] { erase(3); }, {{-1, 103, -1}, {-1, 102, 2}}},
        {"delete row 1", [&] { erase(1); }, {{-1, 101, -1}, {-1, 102, 1}, {-1, 555, 0}}},
        {"delete all", [&] { EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0)); }, {{-1, 555, -1}}},
        {"append 555 to the empty list", [&] { insert(0, 555); }, {{-1, 555, 0}, {0, 555, -1}}},
    };
    // The changes run here and not when the table is built, so each group of searches sees the
    // list exactly as its own step left it.
    for (const Step& step : steps) {
        step.apply();
        for (const Find& f : step.finds)
            EXPECT_EQ(find(f.start, f.data), f.row)
                << "after " << step.change << ": data " << f.data << " from row " << f.start;
    }
    // Only the item data is looked for; a find without it or without a
    // record finds nothing.
    EXPECT_EQ(find(-1, 555, 0), -1);
    EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), 0), -1);
    // None of the insertions, data changes, deletions or searches above sends the parent a
    // notification.
    EXPECT_EQ(joined(notes), "");
}

TEST_F(ListViewTest, InsertColumnAnswersItsIndexAndAppendsPastTheEnd)
{
    // Made directly because makeList would already have added two columns.
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 200, 100, m_parent, nullptr, nullptr,
                                nullptr);
    EXPECT_EQ(insertColumn(list, 0, L"单体名称", 137), 0);
    // With one column present, index 5 is brought down to 1. The next call asks for 2, which
    // equals the count and is used as it is.
    EXPECT_EQ(insertColumn(list, 5, L"类型", 60), 1);
    EXPECT_EQ(insertColumn(list, 2, L"获取方式", 60), 2);
    EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 3, 0), -1);
    arx::win::ListViewContents contents;
    ASSERT_TRUE(arx::win::listViewContents(list, contents));
    ASSERT_EQ(contents.columns.size(), 3u);
    EXPECT_EQ(contents.columns[0].title, L"单体名称");
    EXPECT_EQ(contents.columns[0].width, 137);
    EXPECT_EQ(contents.columns[2].title, L"获取方式");
    EXPECT_EQ(contents.columns[2].format, LVCFMT_LEFT);
}

TEST_F(ListViewTest, CellsMoveWithTheirColumnsWhenAColumnIsInsertedBeforeThem)
{
    HWND list = makeList(0, kThreeRows);
    // The new column takes index 1 with empty cells, and the mode moves to column 2. In the
    // listing this shows as an empty field between name and mode.
    EXPECT_EQ(insertColumn(list, 1, L"类型", 60), 1);
    EXPECT_EQ(joined(rowsOf(list)), "north||auto|101|0\nsouth||manual|102|0\neast|||103|0\n");
    EXPECT_EQ(text(list, 1, 2), L"manual");
}

TEST_F(ListViewTest, StatesAreReadBackAndWalkedInRowOrder)
{
    HWND list = makeList(0, {{L"a", L""}, {L"b", L""}, {L"c", L""}, {L"d", L""}});
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
    // Row 3 is selected before row 1, so a walk that followed the order of selection would fail
    // below.
    setState(list, 3, LVIS_SELECTED, LVIS_SELECTED);
    setState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    struct Case {
        int start;
        UINT flags;
        LRESULT next;
    };
    // The walk begins after the start row, so -1 begins with row 0 and starting at row 3, the last
    // one, finds nothing. Only row 1 has the focus. LVNI_ALL takes each row whatever its state,
    // and a start past the end answers -1.
    const Case cases[] = {{-1, LVNI_SELECTED, 1}, {1, LVNI_SELECTED, 3}, {3, LVNI_SELECTED, -1},
                          {-1, LVNI_FOCUSED, 1},  {1, LVNI_FOCUSED, -1}, {-1, LVNI_ALL, 0},
                          {0, LVNI_ALL, 1},       {3, LVNI_ALL, -1},     {9, LVNI_SELECTED, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(c.start), c.flags), c.next)
            << "from " << c.start << " flags " << c.flags;
    // The answer is limited to the states asked for: row 1 has both, yet asking for the selection
    // alone leaves the focus out. Row 4 does not exist and answers 0, the same as a row with no
    // state.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 4, LVIS_SELECTED), 0);
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    // Unlike the setState helper, this expects refusal, once for a row past the end and once for a
    // missing record.
    EXPECT_FALSE(SendMessageW(list, LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&item)));
    EXPECT_FALSE(SendMessageW(list, LVM_SETITEMSTATE, 0, 0));
    // Row -1: every row.
    setState(list, -1, 0, LVIS_SELECTED);
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, ExtendedStylesChangeUnderTheirMask)
{
    HWND list = makeList(0, {});
    // A mask of 0 means that all styles are replaced. The answer is the style from before the
    // change, 0 for a new list.
    EXPECT_EQ(SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // Only the grid lines are under the mask, so the value 0 clears them and leaves full-row
    // selection alone. The answer still shows both because it is the previous style.
    EXPECT_EQ(SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, 0),
              LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    arx::win::ListViewContents contents;
    ASSERT_TRUE(arx::win::listViewContents(list, contents));
    EXPECT_EQ(contents.extendedStyle, static_cast<DWORD>(LVS_EX_FULLROWSELECT));
}

TEST_F(ListViewTest, DeletingRows)
{
    HWND list = makeList(0, kThreeRows);
    setState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Selecting row 1 was itself logged, so the log is emptied before the deletions that must stay
    // silent.
    notes.clear();
    EXPECT_FALSE(SendMessageW(list, LVM_DELETEITEM, 3, 0));
    EXPECT_FALSE(SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(-1), 0));
    // A deleted selected row is gone, not changed: no notification.
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 1, 0));
    EXPECT_EQ(joined(notes), "");
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    // The focus goes with the deleted row and no neighbour inherits it.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), -1);
    EXPECT_EQ(joined(rowsOf(list)), "north|auto|101|0\neast||103|0\n");
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    // With no rows left the helper's prefilled text comes back untouched.
    EXPECT_EQ(text(list, 0, 0), L"unread");
}

TEST_F(ListViewTest, TheFrontEndReadsColumnsRowsAndCells)
{
    HWND list = makeList(LVS_SHOWSELALWAYS, {{L"北楼", L"自动"}});
    setState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    arx::win::ListViewContents contents;
    ASSERT_TRUE(arx::win::listViewContents(list, contents));
    ASSERT_EQ(contents.rows.size(), 1u);
    EXPECT_EQ(contents.rows[0].cells, (std::vector<std::wstring>{L"北楼", L"自动"}));
    EXPECT_EQ(contents.rows[0].state, static_cast<UINT>(LVIS_SELECTED));
    // The argument says whether the list has the focus. With LVS_SHOWSELALWAYS the selection shows
    // even without it; the plain list below shows it only with the focus.
    EXPECT_TRUE(contents.selectionShown(false));
    HWND plain = makeList(0, {});
    ASSERT_TRUE(arx::win::listViewContents(plain, contents));
    EXPECT_FALSE(contents.selectionShown(false));
    EXPECT_TRUE(contents.selectionShown(true));
    // The reader refuses a window that is not a list, and below also the handle of a list already
    // destroyed.
    EXPECT_FALSE(arx::win::listViewContents(m_parent, contents));
    DestroyWindow(list);
    EXPECT_FALSE(arx::win::listViewContents(list, contents));
}

// ----- notifications -----------------------------------------------------------

TEST_F(ListViewTest, SelectingAndChangingTheSelectionByMouse)
{
    HWND list = makeList(LVS_SINGLESEL, kThreeRows);
    // One press both selects and focuses the row, hence a single change from 0 to 3.
    ASSERT_EQ(arx::win::selectRows(list, {1}), SelectRowsResult::kOk);
    EXPECT_EQ(joined(notes), "id1011 changed row 1 0->3 data 102\n");
    notes.clear();
    ASSERT_EQ(arx::win::selectRows(list, {2}), SelectRowsResult::kOk);
    // The row that loses its state is reported before the row that gains it. A plain press moves
    // the selection and the focus together, so row 1 goes straight from 3 to 0.
    EXPECT_EQ(joined(notes), "id1011 changed row 1 3->0 data 102\n"
                             "id1011 changed row 2 0->3 data 103\n");
    notes.clear();
    ASSERT_EQ(arx::win::selectRows(list, {2}), SelectRowsResult::kOk); // already so: nothing changes
    // An empty set clears the selection without moving the focus, so row 2 goes from 3 to 1.
    ASSERT_EQ(arx::win::selectRows(list, {}), SelectRowsResult::kOk);  // the focus stays
    EXPECT_EQ(joined(notes), "id1011 changed row 2 3->1 data 103\n");
    notes.clear();
    // Each refusal has its own result: two rows in a single-selection list, a row past either end,
    // a window that is no list. They are found before any row is pressed, so the log stays empty
    // and nothing becomes selected.
    EXPECT_EQ(arx::win::selectRows(list, {0, 1}), SelectRowsResult::kSingleSelection);
    EXPECT_EQ(arx::win::selectRows(list, {3}), SelectRowsResult::kNoSuchRow);
    EXPECT_EQ(arx::win::selectRows(list, {-1}), SelectRowsResult::kNoSuchRow);
    EXPECT_EQ(arx::win::selectRows(m_parent, {0}), SelectRowsResult::kNotAList);
    EXPECT_EQ(joined(notes), "");
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, SelectingSeveralRowsPressesTheFurtherOnesWithControl)
{
    HWND list = makeList(0, {{L"a", L""}, {L"b", L""}, {L"c", L""}, {L"d", L""}});
    ASSERT_EQ(arx::win::selectRows(list, {3}), SelectRowsResult::kOk);
    notes.clear();
    // The first row is pressed plainly, which clears row 3; the others are pressed with Control,
    // which adds them. Row 2 is listed twice but takes part once, since a second Control press
    // would take it out again. Pressing row 0 moves only the focus away from row 2, so that one
    // goes from 3 to 2.
    ASSERT_EQ(arx::win::selectRows(list, {2, 0, 2}), SelectRowsResult::kOk);
    EXPECT_EQ(joined(notes), "id1011 changed row 3 3->0 data 104\n"
                             "id1011 changed row 2 0->3 data 103\n"
                             "id1011 changed row 2 3->2 data 103\n"
                             "id1011 changed row 0 0->3 data 101\n");
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    notes.clear();
    // Control on a selected row takes it out of the selection.
    ASSERT_TRUE(arx::win::pressRow(list, 2, true));
    // The focus leaves row 0, which stays selected, 3 to 2. Row 2 loses its selection but takes
    // the focus, 2 to 1.
    EXPECT_EQ(joined(notes), "id1011 changed row 0 3->2 data 101\n"
                             "id1011 changed row 2 2->1 data 103\n");
    notes.clear();
    ASSERT_EQ(arx::win::selectRows(list, {}), SelectRowsResult::kOk);
    // Row 2 is not reported: it has only the focus, and that stays.
    EXPECT_EQ(joined(notes), "id1011 changed row 0 2->0 data 101\n");
}

TEST_F(ListViewTest, SingleSelectionIsKeptWhenTheSelectionIsSetByMessage)
{
    HWND list = makeList(LVS_SINGLESEL, kThreeRows);
    // Selecting by message sets exactly the bits given, so row 0 is selected without the focus and
    // holds 2, not the 3 a press would give.
    setState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    notes.clear();
    // In a single-selection list, selecting row 2 deselects row 0 first, and both changes are
    // reported.
    setState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(joined(notes), "id1011 changed row 0 2->0 data 101\n"
                             "id1011 changed row 2 0->3 data 103\n");
    HWND multi = makeList(0, kThreeRows);
    setState(multi, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    notes.clear();
    // With multiple selection allowed, row 0 keeps its selection, but only one row can have the
    // focus, so it still goes from 3 to 2.
    setState(multi, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(joined(notes), "id1011 changed row 0 3->2 data 101\n"
                             "id1011 changed row 2 0->3 data 103\n");
}

TEST_F(ListViewTest, DoubleClickingARowAndBelowTheRows)
{
    HWND list = makeList(LVS_SINGLESEL, kThreeRows);
    // The first press selects the row, the second finds it already so and changes nothing, and the
    // double click is reported last.
    ASSERT_TRUE(arx::win::doubleClickRow(list, 1, false));
    EXPECT_EQ(joined(notes), "id1011 changed row 1 0->3 data 102\n"
                             "id1011 dblclk row 1 data 102\n");
    notes.clear();
    // Row 3 equals the row count and stands for the empty space below the rows. The click drops
    // the selection, leaves the focus on row 1, and is reported with row -1 and data 0.
    ASSERT_TRUE(arx::win::doubleClickRow(list, 3, false));
    EXPECT_EQ(joined(notes), "id1011 changed row 1 3->1 data 102\n"
                             "id1011 dblclk row -1 data 0\n");
    notes.clear();
    // With Control both presses toggle: the first selects row 0, 0 to 3, and the second takes it
    // out again, 3 to 1. The row is therefore no longer selected when the parent receives the
    // double click.
    ASSERT_TRUE(arx::win::doubleClickRow(list, 0, true));
    EXPECT_EQ(joined(notes), "id1011 changed row 1 1->0 data 102\n"
                             "id1011 changed row 0 0->3 data 101\n"
                             "id1011 changed row 0 3->1 data 101\n"
                             "id1011 dblclk row 0 data 101 ctrl\n");
    EXPECT_FALSE(arx::win::doubleClickRow(m_parent, 0, false));
}

TEST_F(ListViewTest, ControlIsHeldWhileADoubleClickWithControlIsHandled)
{
    HWND list = makeList(0, kThreeRows);
    // The hook is a plain function pointer, so its lambda cannot capture; a static variable is how
    // it reaches the vector.
    static std::vector<bool> held;
    held.clear();
    // The high bit, 0x8000, says that the key is down at this moment. The hook asks during the
    // notification itself, as a parent handling the double click would.
    onNotify = [](HWND) { held.push_back((GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0); };
    ASSERT_TRUE(arx::win::doubleClickRow(list, 0, true));
    // An empty vector would equal the empty expectation on the next line, so at least one
    // notification must have come in.
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held, std::vector<bool>(held.size(), true));
    EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000) << "released after the double click";
    held.clear();
    ASSERT_TRUE(arx::win::doubleClickRow(list, 1, false));
    EXPECT_EQ(held, std::vector<bool>(held.size(), false));
    // A key the front end holds stays held.
    arx::win::setKeyDown(VK_CONTROL, true);
    // The double click restores the key to its earlier state instead of just releasing it, so a
    // key held down beforehand is still down afterwards.
    ASSERT_TRUE(arx::win::doubleClickRow(list, 2, true));
    EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
    arx::win::releaseAllKeys();
}

TEST_F(ListViewTest, AParentThatEmptiesTheListOnANotificationEndsTheSequence)
{
    HWND list = makeList(0, kThreeRows);
    // Row 2 is pressed last, so rows 0 and 1 hold 2 and row 2 holds 3.
    ASSERT_EQ(arx::win::selectRows(list, {0, 1, 2}), SelectRowsResult::kOk);
    notes.clear();
    // Set only after the selection is made; otherwise the first notification would already have
    // emptied the list.
    onNotify = [](HWND l) { SendMessageW(l, LVM_DELETEALLITEMS, 0, 0); };
    ASSERT_TRUE(arx::win::doubleClickRow(list, 2, false));
    // The plain press starts by deselecting row 0, and the hook empties the list during that
    // notification. The changes due for the other rows are not sent for rows that are gone, and
    // the double click that still follows finds no row, so it carries -1 and data 0.
    EXPECT_EQ(joined(notes), "id1011 changed row 0 2->0 data 101\n"
                             "id1011 dblclk row -1 data 0\n");
}

} // namespace
