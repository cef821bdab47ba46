// The building outline list dialog, opened as the module opens it, on
// drawings built here: its rows, recognition, picks, renames, removal,
// locating, saving, and its bond with the drawing it was opened on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/openers.h"
#include "arx/commctrl.h"
#include "arx/database.h"
#include "arx/dbents.h"
#include "arx/editor.h"
#include "arx/keyboard.h"
#include "arx/symtab.h"
#include "arx/view.h"
#include "arx/winuser.h"
#include "base/utf8.h"
#include "editor/editorsys.h"
#include "seam/frontend.h"
#include "store/projectstore.h"
#include "support/dbaccess.h"
#include "support/scriptedfrontend.h"
#include "ui/dialogs/itemsdlg.h"
#include "win/dialog.h"
#include "win/keyboard.h"
#include "win/listview.h"
#include "win/resources.h"
#include "win/winsys.h"

// Holds the dialog templates. SetUp registers it under m_module, which is where the openers'
// dialogs get their layout; without it their windows cannot be made.
extern "C" const ARX_RESOURCE_TABLE arxResources;

namespace {

// Control ids of the outline dialog. They have to agree with its template, because press() and
// list() find the controls by number.
constexpr int kList = 1001;
constexpr int kAuto = 1016;
constexpr int kPickBuilding = 1006;
constexpr int kPickBasement = 1018;
constexpr int kRemove = 1007;
constexpr int kLocate = 1014;
constexpr int kSave = 1008;

// The spelling is part of what is tested: outlines are recognised by these exact layer names, and
// the expected messages below repeat them.
const wchar_t* const kBuildingLayer = L"MNMRLINE";
const wchar_t* const kBasementLayer = L"UNDERGROUNGOUTDOORCOMTOURLINE";

using Row = std::vector<std::wstring>; // name, type, mode
using Rows = std::vector<Row>;

// One outline as the drawing keeps it. The type is the stored code (JZDT, DXS), not the label in
// the list, and the mode is a number: 1 shows as 自动, 2 as 手动.
struct Stored {
    AcDbObjectId id;
    std::wstring name, type;
    int mode;
    bool operator==(const Stored&) const = default;
};
using StoredList = std::vector<Stored>;

// One message box reduced to what the tests compare; the icon is the style masked with 0xF0, as
// boxes() fills it.
struct Box {
    std::wstring caption, text;
    unsigned icon;
    bool operator==(const Box&) const = default;
};
using Boxes = std::vector<Box>;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Box. It
// makes a failed comparison show the texts instead of raw bytes.
void PrintTo(const Box& b, std::ostream* os)
{
    *os << "{" << testing::PrintToString(b.caption) << ", " << testing::PrintToString(b.text) << ", " << b.icon << "}";
}

// Drives the real dialog through its window: a test draws outlines and stores rows, opens the
// dialog, queues answers for the modals to come, presses buttons, then compares the list, the
// message boxes and the stored rows. Answers must be queued before the press that needs them,
// because a press returns after its handler has finished.
class ItemsDialogTest : public ::testing::Test {
public:
    void SetUp() override
    {
        arx::win::reset();
        arx::editor::start();
        m_module = arx::win::instanceForPath(L"/nowhere/vora2018.arx");
        // Must precede the first open(), since the dialog's template is looked up through this
        // module.
        arx::win::setResources(m_module, &arxResources);
        setModuleGlobals(nullptr, m_module);
        // Gives the frame known edges, right 1100 and bottom 750, against which the dialogs place
        // themselves.
        MoveWindow(adsw_acadMainWnd(), 100, 50, 1000, 700, FALSE);
        m_doc = arx::editor::newDocument();
    }
    void TearDown() override
    {
        // dialogs() hands back a separate vector, so destroying windows here does not disturb the
        // loop.
        for (HWND d : dialogs())
            DestroyWindow(d);
        // Destroying a window must also free its dialog object; a count above zero is a leak.
        EXPECT_EQ(arxUIItemsDlg::liveDialogs(), 0);
        // Goes through all open documents, as several tests open more than the first.
        for (AcApDocument* doc : arx::editor::documents())
            EXPECT_EQ(arx::test::openObjectCount(*doc->database()), 0) << "left open in " << doc->docTitle();
        // A test stopped by a fatal assertion may leave Control down.
        arx::win::setKeyDown(VK_CONTROL, false);
        setModuleGlobals(nullptr, nullptr);
        arx::win::setResources(m_module, nullptr);
        arx::editor::shutdown();
        arx::win::reset();
    }

    // ----- the drawing

    // Runs `build` with the document locked, as a command would.
    void inDrawing(const std::function<void(AcDbDatabase*)>& build, AcApDocument* doc = nullptr)
    {
        // No document given means m_doc as it stands at the call; tests that move m_doc take the
        // helpers with them.
        doc = doc ? doc : m_doc;
        // A failed ASSERT leaves this helper but not the calling test, so after a refused lock the
        // drawing is simply not built.
        ASSERT_EQ(acDocManagerPtr()->lockDocument(doc), Acad::eOk);
        build(doc->database());
        ASSERT_EQ(acDocManagerPtr()->unlockDocument(doc), Acad::eOk);
    }
    static void layer(AcDbDatabase* db, const wchar_t* name)
    {
        AcDbLayerTable* table = nullptr;
        ASSERT_EQ(db->getSymbolTable(table, AcDb::kForWrite), Acad::eOk);
        // Makes repeated calls for one layer harmless, which append() relies on.
        if (!table->has(name)) {
            auto* record = new AcDbLayerTableRecord;
            record->setName(name);
            EXPECT_EQ(table->add(record), Acad::eOk);
            record->close();
        }
        table->close();
    }
    // Takes over the entity and returns its id, which is null if the block could not be opened.
    // Without an owner the entity goes to model space. Everything opened is closed again, or the
    // open-object check in TearDown would fail.
    static AcDbObjectId append(AcDbDatabase* db, AcDbEntity* e, const wchar_t* layerName,
                               AcDbObjectId owner = AcDbObjectId())
    {
        layer(db, layerName);
        AcDbBlockTableRecord* block = nullptr;
        EXPECT_EQ(acdbOpenObject(block, owner.isNull() ? db->modelSpaceId() : owner, AcDb::kForWrite), Acad::eOk);
        AcDbObjectId id;
        if (block == nullptr) {
            // Not yet in any database, so it is still ours to delete.
            delete e;
            return id;
        }
        EXPECT_EQ(block->appendAcDbEntity(id, e), Acad::eOk);
        // Done after the append, when the entity is in the database whose layer table holds the
        // name.
        EXPECT_EQ(e->setLayer(layerName), Acad::eOk);
        e->close();
        block->close();
        return id;
    }
    // Draws a 10 by 10 square with its lower left corner at (x, y), so its centre is (x + 5, y +
    // 5), the point the locating tests expect. With closed false the four corners are the same but
    // the last side is missing, and it no longer counts as an outline.
    static AcDbObjectId square(AcDbDatabase* db, const wchar_t* layerName, double x, double y, bool closed = true,
                               AcDbObjectId owner = AcDbObjectId())
    {
        auto* p = new AcDbPolyline;
        p->addVertexAt(0, AcGePoint2d(x, y));
        p->addVertexAt(1, AcGePoint2d(x + 10, y));
        p->addVertexAt(2, AcGePoint2d(x + 10, y + 10));
        p->addVertexAt(3, AcGePoint2d(x, y + 10));
        p->setClosed(closed);
        return append(db, p, layerName, owner);
    }
    static AcDbObjectId text(AcDbDatabase* db, const wchar_t* layerName, double x, double y, const wchar_t* s)
    {
        return append(db, new AcDbText(AcGePoint3d(x, y, 0), s, AcDbObjectId::kNull, 1.0, 0.0), layerName);
    }
    // A block holding a closed square, and a reference to it at (x, y).
    static AcDbObjectId blockOutline(AcDbDatabase* db, double x, double y)
    {
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(db->getSymbolTable(table, AcDb::kForWrite), Acad::eOk);
        auto* record = new AcDbBlockTableRecord;
        record->setName(L"OUTLINE");
        AcDbObjectId block;
        EXPECT_EQ(table->add(block, record), Acad::eOk);
        // Record and table are closed before square() opens the same block for writing.
        record->close();
        table->close();
        // Drawn at the block's origin, so a reference at (40, 0) shows the square from x 40 to 50.
        square(db, L"0", 0, 0, true, block);
        return append(db, new AcDbBlockReference(AcGePoint3d(x, y, 0), block), L"0");
    }
    void store(const StoredList& list, AcApDocument* doc = nullptr)
    {
        inDrawing(
            [&](AcDbDatabase* db) {
                // Creates the store the first time only; later calls replace the list in the store
                // already there, and an empty list clears it.
                if (!storeExists(db)) {
                    ASSERT_TRUE(createStore(db));
                }
                BoundaryItemArray items;
                for (const Stored& s : list)
                    items.append(BoundaryItem{s.id, s.name, s.type, s.mode});
                ASSERT_EQ(writeBuildingItems(db, items), Acad::eOk);
            },
            doc);
    }
    StoredList stored(AcApDocument* doc = nullptr)
    {
        BoundaryItemArray items;
        // The status is not looked at, so a test that must tell a missing store from an empty one
        // has to ask storeExists().
        readBuildingItems((doc ? doc : m_doc)->database(), items);
        StoredList out;
        for (int i = 0; i < items.length(); ++i)
            out.push_back({items[i].objectId, items[i].name, items[i].type, items[i].mode});
        return out;
    }

    // ----- the dialog

    static std::vector<HWND> dialogs()
    {
        std::vector<HWND> out;
        // Goes by the object behind the window, not by its title, and passes over handles that are
        // no longer windows.
        for (HWND h : arx::win::windows())
            if (IsWindow(h) && dynamic_cast<arxUIItemsDlg*>(arx::win::windowObject(h)) != nullptr)
                out.push_back(h);
        return out;
    }
    // Opens another dialog as the tool pane's action does; its window.
    HWND open()
    {
        // The new dialog is found by comparing the windows before and after, which also works
        // while others are open.
        const std::vector<HWND> before = dialogs();
        openBuildingDialog(acedGetAcadFrame());
        for (HWND h : dialogs())
            if (std::find(before.begin(), before.end(), h) == before.end())
                return h;
        // This does not stop the test; callers must check for null before using the handle.
        ADD_FAILURE() << "no dialog opened";
        return nullptr;
    }
    // SendMessageW returns once the click has been handled, including any modal the handler ran.
    static void press(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
    static HWND list(HWND dialog) { return GetDlgItem(dialog, kList); }
    static Rows rows(HWND dialog)
    {
        arx::win::ListViewContents c;
        EXPECT_TRUE(arx::win::listViewContents(list(dialog), c));
        Rows out;
        for (const auto& r : c.rows)
            out.push_back(r.cells);
        return out;
    }
    // The value attached to each row, which the tests expect to be the old-style id of its entity.
    static std::vector<LPARAM> rowData(HWND dialog)
    {
        arx::win::ListViewContents c;
        EXPECT_TRUE(arx::win::listViewContents(list(dialog), c));
        std::vector<LPARAM> out;
        for (const auto& r : c.rows)
            out.push_back(r.data);
        return out;
    }
    static void select(HWND dialog, std::vector<int> which)
    {
        ASSERT_EQ(arx::win::selectRows(list(dialog), which), arx::win::SelectRowsResult::kOk);
    }
    // Remove comes first, Locate second. Comparing with FALSE turns the BOOL results into real
    // bools.
    static std::vector<bool> removeAndLocateEnabled(HWND dialog)
    {
        return {IsWindowEnabled(GetDlgItem(dialog, kRemove)) != FALSE,
                IsWindowEnabled(GetDlgItem(dialog, kLocate)) != FALSE};
    }
    Boxes boxes()
    {
        Boxes out;
        for (const auto& b : m_frontEnd.boxes)
            out.push_back({b.caption, b.text, b.style & 0xF0u});
        // Reading empties the record, so each check sees the boxes since the previous one.
        m_frontEnd.boxes.clear();
        return out;
    }
    // Queues an input for the next modal, which must be of kind M.
    template <class M>
    void whenUp(std::function<void(M&)> what)
    {
        // The input runs later, when the modal is up, so the callable is copied into the queued
        // lambda rather than referenced.
        m_frontEnd.inputs.push_back([what](arx::Modal& m) {
            auto* modal = dynamic_cast<M*>(&m);
            ASSERT_NE(modal, nullptr) << "another modal came: " << m.kind();
            what(*modal);
        });
    }
    // Picks the entities at the next selection, then finishes it.
    void whenPicking(std::vector<AcDbObjectId> ids, bool cancel = false)
    {
        whenUp<arx::SelectionModal>([ids, cancel, this](arx::SelectionModal& s) {
            m_hiddenWhilePicking = true;
            // Starts true and falls to false at the first dialog still visible, so all open
            // dialogs must be hidden during the pick.
            for (HWND d : dialogs())
                m_hiddenWhilePicking = m_hiddenWhilePicking && !IsWindowVisible(d);
            std::wstring error;
            arx::SelectionInput pick{arx::SelectionInput::Kind::kPick, {}, L""};
            for (AcDbObjectId id : ids)
                pick.handles.push_back(id.handle().value());
            // The pick is accepted as input even if it holds entities the filter or the dialog
            // turns down later.
            EXPECT_TRUE(s.take(pick, error)) << arx::toUtf8(error);
            arx::SelectionInput end{
                cancel ? arx::SelectionInput::Kind::kEscape : arx::SelectionInput::Kind::kEnter, {}, L""};
            EXPECT_TRUE(s.take(end, error));
        });
    }
    // Types `name` into the name dialog and saves it.
    void whenRenaming(std::wstring name)
    {
        whenUp<arx::win::DialogModal>([name](arx::win::DialogModal& m) {
            // 1013 is the name field of the rename dialog. The text is set first, because the OK
            // click reads it and ends the modal.
            SetDlgItemTextW(m.dialog, 1013, name.c_str());
            SendMessageW(GetDlgItem(m.dialog, IDOK), BM_CLICK, 0, 0);
        });
    }

    arx::test::ScriptedFrontEnd m_frontEnd;
    HINSTANCE m_module = nullptr;
    AcApDocument* m_doc = nullptr;
    // Written by whenPicking() during the selection and read by the test afterwards.
    bool m_hiddenWhilePicking = false;
};

// The expected texts must match to the character, full-width brackets and line breaks included.
const std::wstring kNoBasementLayer = L"地下室（UNDERGROUNGOUTDOORCOMTOURLINE）图层不存在";
const std::wstring kNoBuildingLayer = L"项目单体外轮廓线（MNMRLINE）图层不存在";
const std::wstring kNoBasements =
    L"未识别到地下室范围线，请检查:\n1.地下室范围线是否存在名为UNDERGROUNGOUTDOORCOMTOURLINE"
    L"的图层上;\n2.是否使用闭合多段线作为地下室范围线";
const std::wstring kNoBuildings = L"未识别到建筑单体范围线，请检查:\n1.建筑单体范围线是否存在名为MNMRLINE的图层上;\n2."
                                  L"是否使用闭合多段线作为建筑单体范围线";
constexpr unsigned kInfo = MB_ICONINFORMATION;

// A repeated recognition that adds no row still reports the same n.
std::wstring summary(int n)
{
    return L"自动识别完成,\n共识别到" + std::to_wstring(n) + L"个范围线,\n请在列表中检查名称是否准确.";
}

TEST_F(ItemsDialogTest, OpensWithTheStoredOutlinesAndTheButtonsWaitForASelection)
{
    AcDbObjectId a, b;
    inDrawing([&](AcDbDatabase* db) {
        a = square(db, kBuildingLayer, 0, 0);
        b = square(db, kBasementLayer, 20, 0);
    });
    // The basement's code in another case, and the first outline stored twice.
    store({{a, L"1号楼", L"JZDT", 1}, {b, L"", L"dxs", 2}, {a, L"again", L"JZDT", 1}});
    HWND d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(arx::win::windowText(d), L" 单体范围线维护");
    // Stored values become labels here: an empty name shows as 未命名. Of two rows with one id the
    // first wins, so "again" does not appear.
    EXPECT_EQ(rows(d), (Rows{{L"1号楼", L"建筑单体", L"自动"}, {L"未命名", L"地下室", L"手动"}}));
    EXPECT_EQ(rowData(d), (std::vector<LPARAM>{static_cast<LPARAM>(a.asOldId()), static_cast<LPARAM>(b.asOldId())}));

    arx::win::ListViewContents c;
    ASSERT_TRUE(arx::win::listViewContents(list(d), c));
    RECT client{};
    GetClientRect(list(d), &client);
    ASSERT_EQ(c.columns.size(), 3u);
    EXPECT_EQ(c.columns[0].title, L"单体名称");
    // The name column gets what the two columns of 60 leave: a client width of 400 would give 280.
    EXPECT_EQ(c.columns[0].width, client.right - 120);
    EXPECT_EQ(c.columns[1].title, L"类型");
    EXPECT_EQ(c.columns[2].title, L"获取方式");
    EXPECT_EQ((std::vector<int>{c.columns[1].width, c.columns[2].width}), (std::vector<int>{60, 60}));
    EXPECT_EQ(c.extendedStyle, static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
    // The sunken edge belongs to the window's own extended style, which is separate from the list
    // view's styles checked above.
    EXPECT_NE(GetWindowLongW(list(d), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);

    EXPECT_EQ(removeAndLocateEnabled(d), (std::vector<bool>{false, false}));
    select(d, {1});
    EXPECT_EQ(removeAndLocateEnabled(d), (std::vector<bool>{true, true}));
    // Losing the selection leaves them as they are.
    select(d, {});
    EXPECT_EQ(removeAndLocateEnabled(d), (std::vector<bool>{true, true}));
    EXPECT_EQ(boxes(), Boxes{});
}

TEST_F(ItemsDialogTest, AutoIdentifyTellsWhatItFoundAndSavesSilently)
{
    struct Case {
        const char* name;
        std::function<void(AcDbDatabase*)> drawing;
        Rows rows;
        Boxes boxes;
    };
    // Buildings are dealt with before basements, which fixes the order of the messages. The
    // summary comes last, and is left out when nothing was found, as in the second case.
    const std::vector<Case> cases = {
        {"three buildings, no basement layer",
         [](AcDbDatabase* db) {
             square(db, kBuildingLayer, 0, 0);
             text(db, kBuildingLayer, 2, 2, L"A1");
             square(db, kBuildingLayer, 20, 0);
             text(db, kBuildingLayer, 22, 2, L"B2");
             square(db, kBuildingLayer, 40, 0); // no text
         },
         {{L"A1", L"建筑单体", L"自动"}, {L"B2", L"建筑单体", L"自动"}, {L"未命名", L"建筑单体", L"自动"}},
         {{L"信息", kNoBasementLayer, kInfo}, {L"信息", summary(3), kInfo}}},
        {"no building layer, an open basement outline only",
         [](AcDbDatabase* db) { square(db, kBasementLayer, 0, 0, false); },
         {},
         {{L"信息", kNoBuildingLayer, kInfo}, {L"信息", kNoBasements, kInfo}}},
        {"both layers, nothing closed on the building layer",
         [](AcDbDatabase* db) {
             square(db, kBuildingLayer, 0, 0, false);
             square(db, kBasementLayer, 20, 0);
             text(db, kBasementLayer, 22, 2, L"车库");
         },
         {{L"车库", L"地下室", L"自动"}},
         {{L"信息", kNoBuildings, kInfo}, {L"信息", summary(1), kInfo}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recognition searches the whole drawing, so each case needs a new one or it would also
        // find the earlier outlines. Moving m_doc points the helpers at it.
        m_doc = arx::editor::newDocument();
        inDrawing(c.drawing);
        // The drawing has no store yet; opening the dialog creates it.
        HWND d = open();
        ASSERT_NE(d, nullptr);
        // A row of the store that recognition does not find stays.
        press(d, kAuto);
        EXPECT_EQ(rows(d), c.rows);
        EXPECT_EQ(boxes(), c.boxes);
        // Saved without "保存成功": the store holds the rows.
        StoredList after = stored();
        // Fatal, because the loop below indexes both lists by the same i.
        ASSERT_EQ(after.size(), c.rows.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].name, c.rows[i][0]);
            EXPECT_EQ(after[i].mode, 1);
            EXPECT_EQ(after[i].type, c.rows[i][1] == L"地下室" ? L"DXS" : L"JZDT");
        }
        // Again: no new rows, the same messages, saved once more.
        store({});
        // The store was emptied behind the dialog's back. The dialog still has its rows, adds
        // none, and writes them all back.
        press(d, kAuto);
        EXPECT_EQ(rows(d), c.rows);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(stored().size(), c.rows.size());
        DestroyWindow(d);
        EXPECT_EQ(arx::test::openObjectCount(*m_doc->database()), 0);
    }
}

TEST_F(ItemsDialogTest, PicksAddManualRowsForOutlinesOnly)
{
    // The local named open hides the method, which is why the dialog is opened through this->
    // below.
    AcDbObjectId closed, open, line, reference, building;
    inDrawing([&](AcDbDatabase* db) {
        closed = square(db, L"0", 0, 0);
        open = square(db, L"0", 20, 0, false);
        line = append(db, new AcDbLine(AcGePoint3d(0, 30, 0), AcGePoint3d(10, 30, 0)), L"0");
        reference = blockOutline(db, 40, 0);
        building = square(db, kBuildingLayer, 60, 0);
    });
    store({{building, L"1号楼", L"JZDT", 1}});
    HWND d = this->open();
    ASSERT_NE(d, nullptr);
    const StoredList before = stored();
    struct Case {
        const char* name;
        int button;
        std::vector<AcDbObjectId> picked;
        bool cancel;
        Rows added;
        Boxes boxes;
    };
    // The cases share one dialog and build on each other: the closed square added by the first is
    // already listed in the second. There it is picked as a building, yet its basement row neither
    // changes nor doubles.
    const std::vector<Case> cases = {
        // The line is kept out by the filter, the open polyline fails the test.
        {"basement: closed, open, line",
         kPickBasement,
         {closed, open, line},
         false,
         {{L"未命名", L"地下室", L"手动"}},
         {{L"拾取", L"有 1 个无效对象", kInfo}}},
        {"already listed", kPickBuilding, {closed, building}, false, {}, {}},
        {"a block reference", kPickBuilding, {reference}, false, {{L"未命名", L"建筑单体", L"手动"}}, {}},
        {"cancelled", kPickBuilding, {open}, true, {}, {}},
    };
    Rows expected = rows(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each time, so a selection that never came up cannot pass on the previous case's
        // result.
        m_hiddenWhilePicking = false;
        whenPicking(c.picked, c.cancel);
        press(d, c.button);
        // An empty queue proves that the selection really ran.
        EXPECT_TRUE(m_frontEnd.inputs.empty());
        EXPECT_TRUE(m_hiddenWhilePicking);
        EXPECT_TRUE(IsWindowVisible(d));
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(rows(d), expected);
        EXPECT_EQ(boxes(), c.boxes);
    }
    // Listed under the reference's own id; nothing saved.
    EXPECT_EQ(rowData(d).back(), static_cast<LPARAM>(reference.asOldId()));
    // Row 0 is the stored building, so the first pick sits in row 1.
    EXPECT_EQ(rowData(d)[1], static_cast<LPARAM>(closed.asOldId()));
    // Picked rows live in the list until the user saves.
    EXPECT_EQ(stored(), before);
}

TEST_F(ItemsDialogTest, DoubleClicksRenameOrWithControlLocate)
{
    AcDbObjectId a;
    inDrawing([&](AcDbDatabase* db) { a = square(db, kBuildingLayer, 100, 200); });
    store({{a, L"1号楼", L"JZDT", 1}});
    HWND d = open();
    ASSERT_NE(d, nullptr);
    struct Case {
        const char* name;
        bool keyDown;       // the key state while the click is handled
        bool clickControl;  // Control in the click's own key flags
        std::wstring typed; // empty: nothing queued
        std::wstring shown;
        bool zoomed;
    };
    // The cases follow one another on one row: the name typed in the second is what the last two
    // still show.
    const std::vector<Case> cases = {
        {"unchanged", false, false, L"1号楼", L"1号楼", false},
        {"renamed", false, false, L"2号楼", L"2号楼", false},
        {"Control held: located, not renamed", true, true, L"", L"2号楼", true},
        // A replayed click carries Control only in its flags.
        {"Control in the click only", false, true, L"", L"2号楼", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbViewTableRecord view;
        ASSERT_EQ(acedGetCurrentView(view), Acad::eOk);
        // Moves the view away from the outline first, so that a zoom can be told from a view that
        // was already there.
        view.setCenterPoint(AcGePoint2d(0, 0));
        ASSERT_EQ(acedSetCurrentView(&view, nullptr), Acad::eOk);
        if (!c.typed.empty())
            whenRenaming(c.typed);
        // The key state is set around this one click and cleared again, since it would otherwise
        // colour the next case.
        arx::win::setKeyDown(VK_CONTROL, c.keyDown);
        ASSERT_TRUE(arx::win::doubleClickRow(list(d), 0, c.clickControl));
        arx::win::setKeyDown(VK_CONTROL, false);
        EXPECT_TRUE(m_frontEnd.inputs.empty());
        EXPECT_EQ(rows(d)[0][0], c.shown);
        ASSERT_EQ(acedGetCurrentView(view), Acad::eOk);
        // The square stands at (100, 200), so locating centres the view on (105, 205); the other
        // cases must leave it at the origin.
        EXPECT_EQ(view.centerPoint() == AcGePoint2d(105, 205), c.zoomed);
    }
    // Below the rows: nothing at all.
    ASSERT_TRUE(arx::win::doubleClickRow(list(d), 5, false));
    EXPECT_EQ(boxes(), Boxes{});
    // Names reach the drawing only when saved.
    EXPECT_EQ(stored()[0].name, L"1号楼");
    press(d, kSave);
    EXPECT_EQ(boxes(), (Boxes{{L"信息", L"保存成功", kInfo}}));
    EXPECT_EQ(stored(), (StoredList{{a, L"2号楼", L"JZDT", 1}}));
}

TEST_F(ItemsDialogTest, RemoveLocateAndEnterActOnTheListOnly)
{
    AcDbObjectId a, b;
    inDrawing([&](AcDbDatabase* db) {
        a = square(db, kBuildingLayer, 0, 0);
        b = square(db, kBuildingLayer, 30, 40);
    });
    const StoredList both = {{a, L"A", L"JZDT", 1}, {b, L"B", L"JZDT", 2}};
    store(both);
    HWND d = open();
    ASSERT_NE(d, nullptr);
    // Locate and Remove both work on this selected row, the outline at (30, 40) with its centre at
    // (35, 45).
    select(d, {1});
    press(d, kLocate);
    AcDbViewTableRecord view;
    ASSERT_EQ(acedGetCurrentView(view), Acad::eOk);
    EXPECT_EQ(view.centerPoint(), AcGePoint2d(35, 45));
    press(d, kRemove);
    EXPECT_EQ(rows(d), (Rows{{L"A", L"建筑单体", L"自动"}}));
    // Removing the row disables the buttons again, unlike a selection that is merely cleared.
    EXPECT_EQ(removeAndLocateEnabled(d), (std::vector<bool>{false, false}));
    // Removal touches the list alone; the drawing still has both rows.
    EXPECT_EQ(stored(), both);
    // Enter in the list closes the dialog without saving.
    SetFocus(list(d));
    arx::win::dialogKey(d, VK_RETURN);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ(arxUIItemsDlg::liveDialogs(), 0);
    EXPECT_EQ(stored(), both);
}

TEST_F(ItemsDialogTest, EveryDialogSitsAtTheFramesCornerAndFreesItselfWhenClosed)
{
    RECT frame{};
    GetWindowRect(adsw_acadMainWnd(), &frame);
    // Each way out must destroy the window and free the object behind it.
    const std::vector<std::pair<const char*, std::function<void(HWND)>>> closings = {
        {"close button", [](HWND d) { press(d, IDCANCEL); }},
        {"Escape", [](HWND d) { arx::win::dialogKey(d, VK_ESCAPE); }},
        {"close box", [](HWND d) { SendMessageW(d, WM_CLOSE, 0, 0); }},
        {"Enter", [](HWND d) { arx::win::dialogKey(d, VK_RETURN); }},
    };
    for (const auto& [name, close] : closings) {
        SCOPED_TRACE(name);
        HWND first = open();
        // Opening again makes a second dialog instead of raising the first.
        HWND second = open();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(arxUIItemsDlg::liveDialogs(), 2);
        for (HWND d : {first, second}) {
            RECT r{};
            GetWindowRect(d, &r);
            // Gaps of 30 on the right and 10 at the bottom, and a size of 434 by 450. With the
            // frame ending at (1100, 750) the dialog spans 636 to 1070 across and 290 to 740 down.
            EXPECT_EQ(
                (std::vector<LONG>{frame.right - r.right, frame.bottom - r.bottom, r.right - r.left, r.bottom - r.top}),
                (std::vector<LONG>{30, 10, 434, 450}));
            EXPECT_TRUE(IsWindowVisible(d));
        }
        close(first);
        EXPECT_FALSE(IsWindow(first));
        // Closing one dialog must not take the other with it.
        EXPECT_EQ(arxUIItemsDlg::liveDialogs(), 1);
        close(second);
        EXPECT_EQ(arxUIItemsDlg::liveDialogs(), 0);
    }
    EXPECT_EQ(boxes(), Boxes{});
}

TEST_F(ItemsDialogTest, TheKeepFocusQueryFollowsThePointer)
{
    HWND d = open();
    ASSERT_NE(d, nullptr);
    RECT r{};
    GetWindowRect(d, &r);
    struct Case {
        POINT at;
        LRESULT keeps;
    };
    for (const Case& c : std::vector<Case>{
             {{r.left + 5, r.top + 5}, TRUE}, {{r.left - 1, r.top + 5}, FALSE}, {{r.right + 3, r.bottom + 3}, FALSE}}) {
        // Moving the pointer sends the dialog nothing here; its answer has to come from the
        // position at the moment it is asked.
        arx::win::setPointer(c.at);
        EXPECT_EQ(SendMessageW(d, WM_ACAD_KEEPFOCUS, 0, 0), c.keeps) << c.at.x << "," << c.at.y;
    }
}

TEST_F(ItemsDialogTest, SavingReportsAFailedWriteAndKeepsCodesItCannotShow)
{
    AcDbObjectId a, b;
    inDrawing([&](AcDbDatabase* db) {
        a = square(db, kBuildingLayer, 0, 0);
        b = square(db, kBuildingLayer, 20, 0);
    });
    // One code the dialog does not know, and one known code in lower case with a mode that has no
    // label.
    store({{a, L"A", L"XYZ", 1}, {b, L"B", L"jzdt", 0}});
    HWND d = open();
    ASSERT_NE(d, nullptr);
    // What has no label shows as an empty cell; the row is listed all the same.
    EXPECT_EQ(rows(d), (Rows{{L"A", L"", L"自动"}, {L"B", L"建筑单体", L""}}));
    press(d, kSave);
    EXPECT_EQ(boxes(), (Boxes{{L"信息", L"保存成功", kInfo}}));
    // The unknown code and the mode 0 are written back as they came, while the known code returns
    // in capitals: jzdt becomes JZDT.
    EXPECT_EQ(stored(), (StoredList{{a, L"A", L"XYZ", 1}, {b, L"B", L"JZDT", 0}}));

    // Without its store the drawing takes nothing: the host's text, and the
    // rows stay. Recognition's own save tells it too.
    inDrawing([](AcDbDatabase* db) { ASSERT_TRUE(removeStore(db)); });
    press(d, kSave);
    const Box failed{L"错误", acadErrorStatusText(Acad::eKeyNotFound), MB_ICONERROR};
    EXPECT_EQ(boxes(), Boxes{failed});
    EXPECT_EQ(rows(d).size(), 2u);
    press(d, kAuto);
    // Recognition finishes with its usual messages, counting both squares on the building layer,
    // and the failed save is told after them.
    EXPECT_EQ(boxes(), (Boxes{{L"信息", kNoBasementLayer, kInfo}, {L"信息", summary(2), kInfo}, failed}));

    // A refused lock is told by the lock; the write is tried all the same and
    // fails on the unlocked drawing.
    inDrawing([](AcDbDatabase* db) { ASSERT_TRUE(createStore(db)); });
    arx::editor::refuseLocks(Acad::eLockConflict);
    press(d, kSave);
    // Locks are allowed again before any check that could end the test.
    arx::editor::refuseLocks(Acad::eOk);
    const Boxes got = boxes();
    ASSERT_EQ(got.size(), 2u);
    // Searched for rather than compared whole, because the lock puts its own words around the
    // status text.
    EXPECT_NE(got[0].text.find(acadErrorStatusText(Acad::eLockConflict)), std::wstring::npos);
    // The codes differ on purpose: the lock reports the conflict it was given, the write reports
    // that the drawing is not locked.
    EXPECT_EQ(got[1], (Box{L"错误", acadErrorStatusText(Acad::eLockViolation), MB_ICONERROR}));
    EXPECT_EQ(stored(), StoredList{});
}

TEST_F(ItemsDialogTest, AListBelongsToItsDrawing)
{
    AcDbObjectId a;
    inDrawing([&](AcDbDatabase* db) { a = square(db, kBuildingLayer, 0, 0); });
    store({{a, L"A", L"JZDT", 2}});
    HWND d = open();
    ASSERT_NE(d, nullptr);
    // The new document becomes the current one, while the dialog stays bound to the first.
    AcApDocument* other = arx::editor::newDocument();
    AcDbObjectId b;
    inDrawing([&](AcDbDatabase* db) { b = square(db, kBuildingLayer, 0, 0); }, other);
    store({}, other);
    const Box refused{L"信息", L"此列表属于图纸 Drawing1.dwg, 请切换到该图纸后再操作.", kInfo};
    // These buttons read or write the drawing, so each must refuse with the same message before it
    // starts a selection or a save.
    for (int button : {kAuto, kPickBuilding, kPickBasement, kSave}) {
        SCOPED_TRACE(button);
        press(d, button);
        EXPECT_EQ(boxes(), Boxes{refused});
        EXPECT_TRUE(m_frontEnd.inputs.empty());
    }
    EXPECT_EQ(rows(d), (Rows{{L"A", L"建筑单体", L"手动"}}));
    EXPECT_EQ(stored(other), StoredList{});
    // Another drawing's entity is not located.
    AcDbViewTableRecord view;
    ASSERT_EQ(acedGetCurrentView(view), Acad::eOk);
    const AcGePoint2d centre = view.centerPoint();
    select(d, {0});
    press(d, kLocate);
    ASSERT_EQ(acedGetCurrentView(view), Acad::eOk);
    // Locating on the wrong drawing does nothing and is silent; a box from it would turn up in the
    // next boxes() check.
    EXPECT_EQ(view.centerPoint(), centre);

    // Back on its drawing it recognises and saves there.
    ASSERT_EQ(acDocManagerPtr()->setCurDocument(m_doc), Acad::eOk);
    press(d, kAuto);
    EXPECT_EQ(boxes(), (Boxes{{L"信息", kNoBasementLayer, kInfo}, {L"信息", summary(1), kInfo}}));
    // The outline was recognised again but keeps its mode 2, so recognition does not overwrite a
    // row that is already listed.
    EXPECT_EQ(stored(), (StoredList{{a, L"A", L"JZDT", 2}}));
    EXPECT_EQ(stored(other), StoredList{});

    // Closing another drawing leaves it; closing its own closes it.
    ASSERT_EQ(arx::editor::closeDocument(other), Acad::eOk);
    EXPECT_TRUE(IsWindow(d));
    // With the other drawing closed this one belongs to m_doc too, and both must go when that
    // closes.
    HWND second = open();
    ASSERT_EQ(arx::editor::closeDocument(m_doc), Acad::eOk);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(arxUIItemsDlg::liveDialogs(), 0);
    // The old document no longer exists, so m_doc is given a live one.
    m_doc = arx::editor::newDocument();
}

TEST_F(ItemsDialogTest, ADrawingClosedWhileTheDialogWaitsClosesItAfterwards)
{
    AcDbObjectId a;
    inDrawing([&](AcDbDatabase* db) { a = square(db, kBuildingLayer, 0, 0); });
    store({{a, L"A", L"JZDT", 1}});
    struct Case {
        const char* name;
        std::function<void(ItemsDialogTest&, AcApDocument*)> queue; // closes the drawing from inside a modal
        int button;                                                 // 0: double-click row 0
    };
    // The drawing closes, but the dialog waits until its handler is done.
    HWND d = nullptr;
    // Takes d by reference because the window differs from case to case and is not known yet when
    // the cases are built.
    auto closing = [&d](AcApDocument* doc) {
        EXPECT_EQ(arx::editor::closeDocument(doc), Acad::eOk);
        // The handler that raised the modal is still running in the dialog, so its window must
        // outlast the drawing until that handler returns.
        EXPECT_TRUE(IsWindow(d));
    };
    const std::vector<Case> cases = {
        {"the first recognition message",
         [closing](ItemsDialogTest& t, AcApDocument* doc) {
             t.whenUp<arx::MessageBoxModal>([closing, doc](arx::MessageBoxModal& m) {
                 closing(doc);
                 m.end(IDOK);
             });
         },
         kAuto},
        {"the name dialog",
         [closing](ItemsDialogTest& t, AcApDocument* doc) {
             t.whenUp<arx::win::DialogModal>([closing, doc](arx::win::DialogModal& m) {
                 closing(doc);
                 // The rename is confirmed although its drawing is gone, so the handler also has
                 // to come through a successful answer.
                 SetDlgItemTextW(m.dialog, 1013, L"new");
                 SendMessageW(GetDlgItem(m.dialog, IDOK), BM_CLICK, 0, 0);
             });
         },
         0},
        {"a pick",
         [closing](ItemsDialogTest& t, AcApDocument* doc) {
             t.whenUp<arx::SelectionModal>([closing, doc](arx::SelectionModal& s) {
                 closing(doc);
                 std::wstring error;
                 (void)s.take({arx::SelectionInput::Kind::kEnter, {}, L""}, error);
             });
         },
         kPickBasement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case closes its drawing, so each brings its own.
        AcApDocument* doc = arx::editor::newDocument();
        AcDbObjectId id;
        inDrawing([&](AcDbDatabase* db) { id = square(db, kBuildingLayer, 0, 0); }, doc);
        store({{id, L"A", L"JZDT", 1}}, doc);
        d = open();
        ASSERT_NE(d, nullptr);
        // Queued before the press, as the modal comes up and is answered within it.
        c.queue(*this, doc);
        if (c.button != 0)
            press(d, c.button);
        else
            ASSERT_TRUE(arx::win::doubleClickRow(list(d), 0, false));
        EXPECT_TRUE(m_frontEnd.inputs.empty());
        // By now the handler has returned, and the postponed closing must have destroyed the
        // window and freed the dialog.
        EXPECT_FALSE(IsWindow(d));
        EXPECT_EQ(arxUIItemsDlg::liveDialogs(), 0);
        // Drops the boxes of this case; their wording is not what is tested here.
        boxes();
    }
}

} // namespace
