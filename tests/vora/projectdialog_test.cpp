// The project information dialog, opened through openProjectDialog on small
// drawings built here and driven in-process: the code check on OK, identify
// and its numbering, pick, remove, locate, rename, a failing write, and what
// reaches the drawing's store when. Every case ends with no drawing object
// open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/openers.h"
#include "arx/commctrl.h"
#include "arx/datatable.h"
#include "arx/dbents.h"
#include "arx/dictionary.h"
#include "arx/keyboard.h"
#include "arx/symtab.h"
#include "arx/view.h"
#include "arx/wingdi.h"
#include "arx/winuser.h"
#include "editor/editorsys.h"
#include "moduledialoghost.h"
#include "store/projectstore.h"
#include "support/dbaccess.h"
#include "support/entities.h"
#include "support/scriptedfrontend.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/keyboard.h"
#include "win/listview.h"
#include "win/resources.h"
#include "win/winsys.h"

namespace {

// Control ids of the project dialog, as GetDlgItem takes them. They have to agree with the
// module's resource table, or the helpers below act on no control at all.
constexpr int kCode = 1003;
constexpr int kName = 1004;
constexpr int kList = 1011;
constexpr int kIdentify = 1017;
constexpr int kPick = 1010;
constexpr int kRemove = 1019;
constexpr int kLocate = 1014;

// The caption begins with a space. The recorder joins it straight onto the event word, so the
// events read "opened 项目信息维护", while the name dialog's caption, which has no such space, gives
// "opened项目范围线名称维护".
const std::wstring kCaption = L" 项目信息维护";
// The two masks are 28 and 24 characters long. Counted from 0, their dashes stand at 4, 11, 14 and
// 17, and in the long one also at 24.
const std::wstring kFormatMessage = L"发改委项目赋码格式不正确,\n正确格式为:\n    1234-123456-12-12-123456-123\n或\n"
                                    L"    1234-123456-12-12-123456";

// The scripted front end, also noting what happens to dialogs as a person
// would see it.
class Recorder : public arx::test::ScriptedFrontEnd {
public:
    // The caption is read during the call, while the dialog's window still has one. A result is
    // added only for modal dialogs, and any result other than IDOK is written as IDCANCEL.
    void dialogChanged(HWND dialog, DialogChange change, bool modal, int result) override
    {
        wchar_t caption[64] = {};
        GetWindowTextW(dialog, caption, 64);
        switch (change) {
        case DialogChange::kOpened: events.push_back(L"opened" + std::wstring(caption)); break;
        case DialogChange::kHidden: events.push_back(L"hidden"); break;
        case DialogChange::kShown: events.push_back(L"shown"); break;
        case DialogChange::kClosed:
            events.push_back(L"closed" + std::wstring(caption)
                             + (modal ? (result == IDOK ? L" IDOK" : L" IDCANCEL") : L""));
            break;
        }
    }
    std::vector<std::wstring> events;
};

// One row of the boundary list as displayed. The defaulted comparison lets whole lists be compared
// with EXPECT_EQ, so a wrong order fails as well as a wrong text.
struct Row {
    std::wstring name;
    std::wstring mode;
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// Row; otherwise a failure would print raw bytes.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{" << ::testing::PrintToString(r.name) << ", " << ::testing::PrintToString(r.mode) << "}";
}

// One stored boundary as the tests compare it.
struct Stored {
    AcDbObjectId id;
    std::wstring name;
    int mode;
    bool operator==(const Stored&) const = default;
};

// The object is printed by its handle value, which identifies it within the drawing.
void PrintTo(const Stored& s, std::ostream* os)
{
    *os << "{" << s.id.handle().value() << ", " << ::testing::PrintToString(s.name) << ", " << s.mode << "}";
}

class ProjectDialog : public ::testing::Test {
protected:
    // The host must be started first, because that starts the editor which newDocument needs.
    void SetUp() override
    {
        m_host.start();
        m_module = m_host.module;
        m_frame = m_host.frame;
        m_doc = arx::editor::newDocument();
        m_db = m_doc->database();
    }
    void TearDown() override
    {
        // Checked before the host stops, while the drawing still exists. It covers the drawing
        // that is current at the end; open() makes the same check after each dialog, so earlier
        // drawings of a test are covered there.
        EXPECT_EQ(arx::test::openObjectCount(*m_db), 0) << "an object was left open";
        // Lets go of keys a test may have left pressed, so that the next test does not begin with
        // Control held.
        arx::win::releaseAllKeys();
        m_host.stop();
    }

    // ----- the drawing, built under the document's lock

    void build(const std::function<void()>& what)
    {
        // Changes to a drawing from outside a command need the document's lock. An ASSERT that
        // fails inside `what` returns from that lambda alone, so the unlock below still runs.
        ASSERT_EQ(acDocManager->lockDocument(m_doc, AcAp::kWrite), Acad::eOk);
        what();
        ASSERT_EQ(acDocManager->unlockDocument(m_doc), Acad::eOk);
    }
    void layer(const wchar_t* name)
    {
        build([&] {
            AcDbLayerTable* layers = nullptr;
            ASSERT_EQ(m_db->getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
            // A successful add makes the record the drawing's own, and it must then be closed and
            // not deleted. If add fails, for example on a name already taken, the record still
            // belongs to this function and is deleted.
            auto* record = new AcDbLayerTableRecord;
            record->setName(name);
            if (layers->add(record) == Acad::eOk)
                record->close();
            else
                delete record;
            layers->close();
        });
    }
    // A rectangle on the layer; `closed` false leaves it open.
    AcDbObjectId rectangle(const wchar_t* layerName, double x0, double y0, double x1, double y1, bool closed = true)
    {
        // Filled in by the lambda through its reference, and still null if the lock was not
        // granted.
        AcDbObjectId id;
        build([&] {
            auto* p = new AcDbPolyline;
            p->addVertexAt(0, AcGePoint2d(x0, y0));
            p->addVertexAt(1, AcGePoint2d(x1, y0));
            p->addVertexAt(2, AcGePoint2d(x1, y1));
            p->addVertexAt(3, AcGePoint2d(x0, y1));
            p->setClosed(closed);
            // The layer is looked up by name, so tests call layer() first for PREDLINE. Layer 0
            // exists in every drawing and needs no such step.
            p->setLayer(layerName);
            id = arx::test::appendEntity(m_db, p);
        });
        return id;
    }
    void text(const wchar_t* layerName, double x, double y, const wchar_t* string)
    {
        build([&] {
            auto* t = new AcDbText(AcGePoint3d(x, y, 0), string, AcDbObjectId::kNull, 1.0);
            t->setLayer(layerName);
            arx::test::appendEntity(m_db, t);
        });
    }
    void storeProject(const std::wstring& code, const std::wstring& name, std::vector<Stored> boundaries)
    {
        build([&] {
            // Must also succeed when the store is already there: the first test calls this helper
            // after the dialog has made one.
            ASSERT_TRUE(createStore(m_db));
            ProjectInfo info;
            info.code = code;
            info.name = name;
            for (const Stored& s : boundaries) {
                BoundaryItem item;
                item.objectId = s.id;
                item.name = s.name;
                item.mode = s.mode;
                info.boundaries.append(item);
            }
            ASSERT_EQ(writeProjectInfo(m_db, info), Acad::eOk);
        });
    }

    // Another new drawing, current from now on.
    void freshDrawing()
    {
        // The document and its database are replaced together, as the other helpers use both.
        // Object ids from the previous drawing do not belong to the new one.
        m_doc = arx::editor::newDocument();
        m_db = m_doc->database();
    }

    // ----- the store

    ProjectInfo stored() const
    {
        ProjectInfo info;
        // The result of the read is not looked at; a read that fails shows up as fields that do
        // not match what the test expects.
        readProjectInfo(m_db, info);
        return info;
    }
    // Keeps the store's order, so comparing the result also checks the order in which the
    // boundaries were written.
    std::vector<Stored> storedBoundaries() const
    {
        std::vector<Stored> out;
        const ProjectInfo info = stored();
        for (int i = 0; i < info.boundaries.length(); ++i)
            out.push_back({info.boundaries[i].objectId, info.boundaries[i].name, info.boundaries[i].mode});
        return out;
    }

    // ----- the dialog

    // Opens the dialog as the command does and runs `what` once it is up.
    // What `what` leaves open is closed as cancelled when the inputs run out.
    // Nothing of the drawing may be open afterwards.
    void open(std::function<void(HWND)> what)
    {
        // Queued before the dialog opens, because openProjectDialog returns only once the dialog
        // is closed; the input runs from inside its modal loop. The cast makes the test fail if
        // something else, such as a message box, comes up first.
        m_fe.inputs.push_back([what](arx::Modal& m) {
            auto* d = dynamic_cast<arx::win::DialogModal*>(&m);
            ASSERT_NE(d, nullptr);
            what(d->dialog);
        });
        openProjectDialog(nullptr);
        EXPECT_EQ(arx::test::openObjectCount(*m_db), 0) << "the dialog left an object open";
    }
    // SendMessageW returns when the click has been handled, including any message box, selection
    // or second dialog it brought up. Whatever answers those must therefore be queued before the
    // press.
    static void press(HWND d, int id) { SendMessageW(GetDlgItem(d, id), BM_CLICK, 0, 0); }
    static void type(HWND d, int id, const std::wstring& text) { SetDlgItemTextW(d, id, text.c_str()); }
    static std::wstring textOf(HWND d, int id)
    {
        // Text beyond 255 characters is cut off, far above what the tests type.
        wchar_t buffer[256] = {};
        GetDlgItemTextW(d, id, buffer, 256);
        return buffer;
    }
    static Rows rows(HWND d)
    {
        arx::win::ListViewContents contents;
        EXPECT_TRUE(arx::win::listViewContents(GetDlgItem(d, kList), contents));
        Rows out;
        // The first cell must exist, and at() throws if it does not. A missing second cell is
        // taken as an empty mode.
        for (const auto& r : contents.rows)
            out.push_back({r.cells.at(0), r.cells.size() > 1 ? r.cells[1] : L""});
        return out;
    }
    static void select(HWND d, std::vector<int> rows)
    {
        ASSERT_EQ(arx::win::selectRows(GetDlgItem(d, kList), rows), arx::win::SelectRowsResult::kOk);
    }
    // Answers the next message box; the caller reads it from m_fe.boxes.
    void answerBox() { m_fe.answer(IDOK); }
    // The next selection: whether the dialog was visible while it ran, then
    // the picks and Enter, or Escape when `cancel`.
    void selection(std::vector<AcDbObjectId> picks, bool cancel = false, HWND dialog = nullptr,
                   bool* dialogVisible = nullptr)
    {
        // Only queues the input, so it has to be called before the press that starts the
        // selection. The values are captured by copy because the lambda runs after this function
        // has returned; the bool behind dialogVisible must outlive it.
        m_fe.inputs.push_back([picks, cancel, dialog, dialogVisible](arx::Modal& m) {
            auto* s = dynamic_cast<arx::SelectionModal*>(&m);
            ASSERT_NE(s, nullptr) << "a selection was expected, not " << m.kind();
            if (dialogVisible)
                *dialogVisible = IsWindowVisible(dialog);
            std::wstring error;
            if (!picks.empty()) {
                // With no picks this step is left out, so the selection ends on Enter or Escape
                // with nothing in it.
                arx::SelectionInput pick;
                pick.kind = arx::SelectionInput::Kind::kPick;
                for (AcDbObjectId id : picks)
                    pick.handles.push_back(id.handle().value());
                // The message is narrowed character by character for the test output, so it reads
                // well only for plain ASCII text.
                EXPECT_TRUE(s->take(pick, error)) << std::string(error.begin(), error.end());
            }
            arx::SelectionInput end;
            end.kind = cancel ? arx::SelectionInput::Kind::kEscape : arx::SelectionInput::Kind::kEnter;
            (void)s->take(end, error);
        });
    }
    // The next modal is the name input dialog: types `name` and saves, or
    // presses Escape when `name` is null.
    void renameTo(const wchar_t* name, std::wstring* shownName = nullptr)
    {
        // Must be queued before the double click, as the name dialog is modal and runs inside that
        // call.
        m_fe.inputs.push_back([name, shownName](arx::Modal& m) {
            auto* d = dynamic_cast<arx::win::DialogModal*>(&m);
            ASSERT_NE(d, nullptr) << "the name dialog was expected, not " << m.kind();
            if (shownName)
                *shownName = textOf(d->dialog, 1013);
            if (name == nullptr) {
                // Escape is sent as a key to the dialog, the way a person would cancel it, and the
                // name is left as it was offered.
                arx::win::dialogKey(d->dialog, VK_ESCAPE);
                return;
            }
            SetDlgItemTextW(d->dialog, 1013, name);
            SendMessageW(GetDlgItem(d->dialog, IDOK), BM_CLICK, 0, 0);
        });
    }
    std::vector<std::wstring> boxTexts() const
    {
        // Lists the boxes since the front end's list was last cleared, in the order shown, so
        // tests that loop over cases clear it between them.
        std::vector<std::wstring> out;
        for (const auto& b : m_fe.boxes)
            out.push_back(b.text);
        return out;
    }
    std::wstring closedAs() const
    {
        // Searches from the newest event back, so after several dialogs in one test the last close
        // counts. The name dialog's events do not match the prefix. For "closed 项目信息维护 IDOK" the
        // first 6 + 7 characters are cut and " IDOK" is left, with its leading space.
        for (auto it = m_fe.events.rbegin(); it != m_fe.events.rend(); ++it)
            if (it->rfind(L"closed" + kCaption, 0) == 0)
                return it->substr(std::wstring(L"closed").size() + kCaption.size());
        return L"(not closed)";
    }
    AcGePoint2d viewCentre() const
    {
        AcDbViewTableRecord view;
        EXPECT_EQ(acedGetCurrentView(view), Acad::eOk);
        return view.centerPoint();
    }
    void centreViewAt(double x, double y)
    {
        // Starts from the current view and changes the centre alone, so the view's size stays as
        // it was.
        AcDbViewTableRecord view;
        ASSERT_EQ(acedGetCurrentView(view), Acad::eOk);
        view.setCenterPoint(AcGePoint2d(x, y));
        ASSERT_EQ(acedSetCurrentView(&view, nullptr), Acad::eOk);
    }

    Recorder m_fe;
    AcApDocument* m_doc = nullptr;
    AcDbDatabase* m_db = nullptr;
    ModuleDialogHost m_host;
    HINSTANCE m_module = nullptr;
    HWND m_frame = nullptr;
};

// ----- opening

TEST_F(ProjectDialog, OpensOnANewStoreOrShowsTheStoredProject)
{
    layer(L"PREDLINE");
    const AcDbObjectId a = rectangle(L"PREDLINE", 0, 0, 10, 10);
    const AcDbObjectId b = rectangle(L"PREDLINE", 20, 0, 30, 10);
    // Without this the check that the dialog's opening makes the store would prove nothing.
    ASSERT_FALSE(storeExists(m_db));
    bool storeWhenUp = false;
    open([&](HWND d) {
        // Read from inside the running dialog; a look after it had closed could not tell when the
        // store was made.
        storeWhenUp = storeExists(m_db);
        EXPECT_EQ(textOf(d, kCode), L"");
        EXPECT_EQ(rows(d), Rows{});
    });
    EXPECT_TRUE(storeWhenUp) << "the store is made before the dialog opens";
    // The test presses no button. When the inputs run out the dialog is closed as cancelled, which
    // gives the IDCANCEL here.
    EXPECT_EQ(m_fe.events, (std::vector<std::wstring>{L"opened" + kCaption, L"closed" + kCaption + L" IDCANCEL"}));

    // A stored mode that is neither automatic nor manual shows an empty cell.
    storeProject(L"C-1", L"西溪", {{b, L"乙", kItemModeManual}, {a, L"甲", kItemModeAuto}, {a, L"丙", 7}});
    open([&](HWND d) {
        wchar_t caption[64] = {};
        GetWindowTextW(d, caption, 64);
        EXPECT_EQ(caption, kCaption);
        EXPECT_EQ(textOf(d, kCode), L"C-1");
        EXPECT_EQ(textOf(d, kName), L"西溪");
        EXPECT_EQ(rows(d), (Rows{{L"乙", L"手动"}, {L"甲", L"自动"}, {L"丙", L""}}));
        arx::win::ListViewContents contents;
        ASSERT_TRUE(arx::win::listViewContents(GetDlgItem(d, kList), contents));
        RECT client{};
        GetClientRect(GetDlgItem(d, kList), &client);
        ASSERT_EQ(contents.columns.size(), 2u);
        EXPECT_EQ(contents.columns[0].title, L"名称");
        // The name column takes the list's client width less 80 and the mode column 60, leaving 20
        // pixels over. A client width of 300 would give 220 and 60.
        EXPECT_EQ(contents.columns[0].width, client.right - client.left - 80);
        EXPECT_EQ(contents.columns[1].title, L"获取方式");
        EXPECT_EQ(contents.columns[1].width, 60);
        // Masked to the two styles of interest, so other extended styles may be set without
        // failing the test.
        EXPECT_EQ(contents.extendedStyle & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
                  static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
        EXPECT_TRUE(GetWindowLongW(GetDlgItem(d, kList), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    });
}

TEST_F(ProjectDialog, AStoreThatCannotBeMadeOpensNoDialog)
{
    // With the lock refused two boxes follow one another, the editor's for the lock and then the
    // module's for the store. Both answers have to be waiting before the call.
    arx::editor::refuseLocks(Acad::eLockViolation);
    m_fe.answer(IDOK); // the lock's refusal
    m_fe.answer(IDOK); // the store's
    openProjectDialog(nullptr);
    // Locks are allowed again before the checks, so that the refusal does not reach later work on
    // the document.
    arx::editor::refuseLocks(Acad::eOk);
    EXPECT_EQ(boxTexts(), (std::vector<std::wstring>{L"ARX 错误: eLockViolation", L"空间数据初始化失败"}));
    EXPECT_EQ(m_fe.boxes.back().style & MB_ICONMASK, static_cast<unsigned>(MB_ICONEXCLAMATION));
    // No event at all means that the dialog was not even opened and closed again.
    EXPECT_EQ(m_fe.events, std::vector<std::wstring>{});
}

TEST_F(ProjectDialog, TheCodeAndItsLabelAreDrawnInRed)
{
    open([](HWND d) {
        struct Case {
            int id;
            COLORREF text;
        };
        // The name field is the counter-example: it asks for its colours as the other two do but
        // stays black, so the red is tied to the two ids.
        for (const Case& c : {Case{kCode, RGB(255, 0, 0)}, Case{1002, RGB(255, 0, 0)}, Case{kName, RGB(0, 0, 0)}}) {
            // Drawing makes the control ask its dialog for colours, and what it got is then read
            // back; without the draw there might be no answer to look at.
            arx::win::drawControl(GetDlgItem(d, c.id));
            const arx::win::ControlColours colours = arx::win::controlColours(GetDlgItem(d, c.id));
            EXPECT_TRUE(colours.asked) << c.id;
            EXPECT_EQ(colours.text, c.text) << c.id;
        }
        EXPECT_EQ(arx::win::controlColours(GetDlgItem(d, kCode)).brush, GetSysColorBrush(COLOR_WINDOW));
        EXPECT_EQ(arx::win::controlColours(GetDlgItem(d, 1002)).brush, GetSysColorBrush(COLOR_WINDOW));
    });
}

// ----- OK and the code's form

TEST_F(ProjectDialog, OkAcceptsOnlyCodesOfTheTwoMasksForms)
{
    struct Case {
        const char* name;
        std::wstring code;
        std::wstring refusal; // empty: accepted
    };
    // What counts is the length, 28 or 24, and a dash at each of the mask's places; the characters
    // between are free, so letters pass and so do further dashes. The code
    // 123412345-6-12-12-123456-123 has the right length but a digit at index 4, and is refused.
    const std::vector<Case> cases = {
        {"the long mask itself", L"1234-123456-12-12-123456-123", L""},
        {"short, letters between the dashes", L"abcd-EFGHIJ-kl-MN-opqrst", L""},
        {"long, dashes elsewhere too", L"----------------------------", L""},
        {"27 characters", L"1234-123456-12-12-123456-12", kFormatMessage},
        {"first dash at 10", L"123412345-6-12-12-123456-123", kFormatMessage},
        {"long, no dash at 24", L"1234-123456-12-12-1234567123", kFormatMessage},
        {"short, no dash at 17", L"1234-123456-12-120123456", kFormatMessage},
        {"25 characters", L"1234-123456-12-12-1234567", kFormatMessage},
        {"empty", L"", L"发改委项目赋码必须填写"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, because closedAs() would otherwise find the close of the case
        // before while the new dialog is still open.
        m_fe.boxes.clear();
        m_fe.events.clear();
        HWND focusAfter = nullptr, codeEdit = nullptr;
        bool stayed = false;
        open([&](HWND d) {
            // The two names tell the outcomes apart in the store: an accepted code must bring 项目
            // with it, a refused one must not bring 未保存.
            type(d, kName, c.refusal.empty() ? L"项目" : L"未保存");
            type(d, kCode, c.code);
            codeEdit = GetDlgItem(d, kCode);
            // The focus is moved away from the code first, so finding it there after the refusal
            // shows that the dialog put it back.
            SetFocus(GetDlgItem(d, kName));
            // An answer is queued only when a box is due; one left unused would stay in the queue
            // for a later case.
            if (!c.refusal.empty())
                answerBox();
            press(d, IDOK);
            // Taken inside the dialog's run, since a refused dialog is closed as cancelled as soon
            // as this lambda returns.
            stayed = IsWindow(d) && IsWindowVisible(d) && !m_fe.events.empty() && closedAs() == L"(not closed)";
            focusAfter = GetFocus();
        });
        if (c.refusal.empty()) {
            EXPECT_EQ(closedAs(), L" IDOK");
            EXPECT_EQ(boxTexts(), std::vector<std::wstring>{});
            EXPECT_EQ(stored().code, c.code);
            EXPECT_EQ(stored().name, L"项目");
        } else {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(closedAs(), L" IDCANCEL");
            ASSERT_EQ(boxTexts(), std::vector<std::wstring>{c.refusal});
            EXPECT_EQ(m_fe.boxes[0].style & MB_ICONMASK, static_cast<unsigned>(MB_ICONEXCLAMATION));
            EXPECT_EQ(focusAfter, codeEdit) << "the focus goes back to the code";
            // Compared with the unsaved name and not with an empty one, because the cases share a
            // drawing and accepted ones have already stored 项目.
            EXPECT_NE(stored().name, L"未保存") << "nothing is saved";
        }
    }
}

TEST_F(ProjectDialog, AFailedWriteOnOkSaysSoAndKeepsTheDialogOpen)
{
    // Makes the store beforehand, so that the project table exists and its id can be looked up
    // below.
    storeProject(L"", L"", {});
    AcDbObjectId projectTable;
    {
        AcDbDictionary* named = nullptr;
        ASSERT_EQ(m_db->getNamedObjectsDictionary(named, AcDb::kForRead), Acad::eOk);
        AcDbDictionary* store = nullptr;
        AcDbObject* object = nullptr;
        ASSERT_EQ(named->getAt(L"VORA_DATATABLES", object, AcDb::kForRead), Acad::eOk);
        store = AcDbDictionary::cast(object);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->getAt(L"project", projectTable), Acad::eOk);
        // The dictionaries are closed before the dialog opens. Left open, they would be counted as
        // open objects and could block the dialog's own access.
        store->close();
        named->close();
    }
    const std::wstring code = L"1234-123456-12-12-123456";
    bool stayed = false;
    open([&](HWND d) {
        type(d, kCode, code);
        // A reader holds the project table: the write cannot open it.
        AcDbObject* table = nullptr;
        // An object open for reading cannot be opened for writing, which makes the save fail
        // without any change to the module or the drawing.
        ASSERT_EQ(acdbOpenObject(table, projectTable, AcDb::kForRead), Acad::eOk);
        answerBox();
        press(d, IDOK);
        // Closed before the second press, which can then write the table; it also has to be closed
        // for the open object check after the dialog.
        table->close();
        // Noted between the two presses, because the second one closes the dialog.
        stayed = closedAs() == L"(not closed)" && IsWindowVisible(d);
        press(d, IDOK);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxTexts(), std::vector<std::wstring>{L"保存失败"});
    EXPECT_EQ(closedAs(), L" IDOK") << "the second OK saves";
    EXPECT_EQ(stored().code, code);
}

// ----- identify

TEST_F(ProjectDialog, IdentifyNumbersUntitledBoundariesByTheirRowAndSavesAtOnce)
{
    struct Case {
        const char* name;
        bool textInFirst;
        Rows rows;
    };
    // The number is the row's place in the list and not a count of untitled outlines: behind A1 in
    // row 1 the next one becomes 范围线2, although no 范围线1 exists.
    const std::vector<Case> cases = {
        {"two untitled", false, {{L"范围线1", L"自动"}, {L"范围线2", L"自动"}}},
        {"after a text-named row", true, {{L"A1", L"自动"}, {L"范围线2", L"自动"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own drawing, so neither the outlines nor the saved rows of the case
        // before can be found again.
        freshDrawing();
        layer(L"PREDLINE");
        const AcDbObjectId a = rectangle(L"PREDLINE", 0, 0, 10, 10);
        const AcDbObjectId b = rectangle(L"PREDLINE", 20, 0, 30, 10);
        if (c.textInFirst)
            text(L"PREDLINE", 1, 1, L"A1");
        std::vector<Stored> atOnce;
        open([&](HWND d) {
            type(d, kCode, L"未检查的赋码");
            press(d, kIdentify);
            EXPECT_EQ(rows(d), c.rows);
            // Read while the dialog is still open, so the save must come from the identify button
            // and not from closing.
            atOnce = storedBoundaries();
        });
        EXPECT_EQ(closedAs(), L" IDCANCEL");
        EXPECT_EQ(atOnce,
                  (std::vector<Stored>{{a, c.rows[0].name, kItemModeAuto}, {b, c.rows[1].name, kItemModeAuto}}));
        EXPECT_EQ(storedBoundaries(), atOnce) << "closing does not undo the save";
        EXPECT_EQ(stored().code, L"未检查的赋码") << "identify saves the code unchecked";
        EXPECT_EQ(boxTexts(), std::vector<std::wstring>{});
    }
}

TEST_F(ProjectDialog, IdentifyNumbersAfterTheRowsAlreadyListed)
{
    // Drawn on layer 0, so identify does not find it, and stored as the first row. The outline
    // found on PREDLINE then lands in row 2 and takes that number, though it is the first one
    // identified.
    const AcDbObjectId drawn = rectangle(L"0", 40, 0, 50, 10);
    layer(L"PREDLINE");
    const AcDbObjectId found = rectangle(L"PREDLINE", 0, 0, 10, 10);
    storeProject(L"", L"", {{drawn, L"手画", kItemModeManual}});
    open([&](HWND d) {
        press(d, kIdentify);
        EXPECT_EQ(rows(d), (Rows{{L"手画", L"手动"}, {L"范围线2", L"自动"}}));
    });
    EXPECT_EQ(storedBoundaries(),
              (std::vector<Stored>{{drawn, L"手画", kItemModeManual}, {found, L"范围线2", kItemModeAuto}}));
}

TEST_F(ProjectDialog, IdentifyTwiceAddsNothingButSavesAgain)
{
    layer(L"PREDLINE");
    rectangle(L"PREDLINE", 0, 0, 10, 10);
    open([&](HWND d) {
        press(d, kIdentify);
        // Typed between the two presses: the second one finds no new outline, so the changed name
        // in the store is the sign that it saved all the same.
        type(d, kName, L"改过的名称");
        press(d, kIdentify);
        EXPECT_EQ(rows(d), (Rows{{L"范围线1", L"自动"}}));
        EXPECT_EQ(stored().name, L"改过的名称");
        EXPECT_EQ(stored().boundaries.length(), 1);
    });
}

TEST_F(ProjectDialog, IdentifyWithoutTheLayerOrWithoutOutlinesOnItSaysWhyAndSavesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> drawing;
        std::wstring message;
    };
    // The middle case has two objects on the layer, but the polyline is not closed and the text is
    // no outline, so the message is the same as for an empty layer.
    const std::vector<Case> cases = {
        {"no layer", [this] { rectangle(L"0", 0, 0, 10, 10); }, L"规划用地范围线（PREDLINE）图层不存在"},
        {"only an open polyline and a text on it",
         [this] {
             layer(L"PREDLINE");
             rectangle(L"PREDLINE", 0, 0, 10, 10, false);
             text(L"PREDLINE", 1, 1, L"A1");
         },
         L"PREDLINE图层上不存在规划用地范围线, 请检查"},
        {"an empty layer", [this] { layer(L"PREDLINE"); }, L"PREDLINE图层上不存在规划用地范围线, 请检查"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDrawing();
        m_fe.boxes.clear();
        c.drawing();
        open([&](HWND d) {
            // Typed before the press, so that a save, if one happened, would show in the stored
            // name.
            type(d, kName, L"不该保存");
            answerBox();
            press(d, kIdentify);
            EXPECT_EQ(rows(d), Rows{});
        });
        ASSERT_EQ(m_fe.boxes.size(), 1u);
        EXPECT_EQ(m_fe.boxes[0].text, c.message);
        EXPECT_EQ(m_fe.boxes[0].caption, L"信息");
        EXPECT_EQ(m_fe.boxes[0].style & MB_ICONMASK, static_cast<unsigned>(MB_ICONINFORMATION));
        EXPECT_EQ(stored().name, L"");
    }
}

// ----- pick

TEST_F(ProjectDialog, PickAddsNewClosedOutlinesAsManualAndSavesNothing)
{
    layer(L"PREDLINE");
    const AcDbObjectId listed = rectangle(L"PREDLINE", 0, 0, 10, 10);
    const AcDbObjectId unclosed = rectangle(L"0", 20, 0, 30, 10, false);
    const AcDbObjectId closed = rectangle(L"0", 40, 0, 50, 10);
    const AcDbObjectId other = rectangle(L"0", 60, 0, 70, 10);
    // One outline is listed from the start, so picking it again can show that it is not added
    // twice. None of the cases saves, so each begins from this same store.
    storeProject(L"", L"", {{listed, L"已有", kItemModeAuto}});
    struct Case {
        const char* name;
        std::vector<AcDbObjectId> picks;
        bool cancel;
        Rows added;
    };
    // Of the first three picks one row is added: the open polyline is passed over and the listed
    // one is already there. Picked outlines share the plain name 范围线 without a number, unlike the
    // identified ones.
    const std::vector<Case> cases = {
        {"an open, a listed and a closed polyline", {unclosed, listed, closed}, false, {{L"范围线", L"手动"}}},
        {"two closed ones", {other, closed}, false, {{L"范围线", L"手动"}, {L"范围线", L"手动"}}},
        {"cancelled", {closed}, true, {}},
        {"nothing picked", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_fe.events.clear();
        // Starts as true, so the later EXPECT_FALSE also fails if the selection never ran.
        bool visibleWhileSelecting = true;
        Rows shown;
        open([&](HWND d) {
            selection(c.picks, c.cancel, d, &visibleWhileSelecting);
            press(d, kPick);
            shown = rows(d);
            EXPECT_TRUE(IsWindowVisible(d));
        });
        Rows want = {{L"已有", L"自动"}};
        want.insert(want.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(shown, want);
        EXPECT_FALSE(visibleWhileSelecting) << "the dialog is hidden while the person picks";
        // The same four events are expected in each case: the dialog has to come back after Escape
        // and after an empty selection too.
        EXPECT_EQ(m_fe.events, (std::vector<std::wstring>{L"opened" + kCaption, L"hidden", L"shown",
                                                          L"closed" + kCaption + L" IDCANCEL"}));
        EXPECT_EQ(storedBoundaries(), (std::vector<Stored>{{listed, L"已有", kItemModeAuto}}))
            << "closing without a save loses the picks";
        EXPECT_EQ(boxTexts(), std::vector<std::wstring>{});
    }
}

TEST_F(ProjectDialog, PickedOutlinesReachTheStoreWithTheNextSave)
{
    const AcDbObjectId closed = rectangle(L"0", 40, 0, 50, 10);
    open([&](HWND d) {
        // Queued before the pick button is pressed, since the selection runs inside that press.
        selection({closed});
        press(d, kPick);
        type(d, kCode, L"1234-123456-12-12-123456");
        press(d, IDOK);
    });
    EXPECT_EQ(closedAs(), L" IDOK");
    // The pick itself saves nothing; it is the OK, with a code of the short form, that carries the
    // new row into the store.
    EXPECT_EQ(storedBoundaries(), (std::vector<Stored>{{closed, L"范围线", kItemModeManual}}));
}

// ----- remove

TEST_F(ProjectDialog, RemoveDeletesTheSelectedRowsAndTheirBoundariesAndSaves)
{
    const AcDbObjectId a = rectangle(L"0", 0, 0, 10, 10);
    const AcDbObjectId b = rectangle(L"0", 20, 0, 30, 10);
    const AcDbObjectId c = rectangle(L"0", 40, 0, 50, 10);
    storeProject(L"", L"", {{a, L"甲", kItemModeAuto}, {b, L"乙", kItemModeManual}, {c, L"丙", kItemModeAuto}});
    struct Case {
        const char* name;
        std::vector<int> selected;
        Rows left;
        std::vector<Stored> stored;
        std::wstring storedName; // typed before remove: saved with it or not
    };
    // The case without a selection comes first and leaves the store alone, so the second one
    // starts from the same three rows. That one takes rows 0 and 2, which are not neighbours: once
    // row 0 is gone, row 2 has moved to 1, so removing in the wrong way would delete the wrong
    // boundary.
    const std::vector<Case> cases = {
        {"none selected",
         {},
         {{L"甲", L"自动"}, {L"乙", L"手动"}, {L"丙", L"自动"}},
         {{a, L"甲", kItemModeAuto}, {b, L"乙", kItemModeManual}, {c, L"丙", kItemModeAuto}},
         L""},
        {"first and last", {0, 2}, {{L"乙", L"手动"}}, {{b, L"乙", kItemModeManual}}, L"移除后"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Stored> atOnce;
        open([&](HWND d) {
            // The typed name shows whether remove saved: it reaches the store with the two rows
            // removed and stays out of it when nothing is selected.
            type(d, kName, L"移除后");
            select(d, k.selected);
            press(d, kRemove);
            EXPECT_EQ(rows(d), k.left);
            atOnce = storedBoundaries();
        });
        EXPECT_EQ(atOnce, k.stored);
        EXPECT_EQ(stored().name, k.storedName);
    }
}

// ----- locate

TEST_F(ProjectDialog, LocateZoomsOnlyOntoTheOneSelectedRow)
{
    // The square runs from 100 to 110 both ways, so its centre is (105, 105), which is where the
    // view must end up.
    const AcDbObjectId a = rectangle(L"0", 100, 100, 110, 110);
    const AcDbObjectId b = rectangle(L"0", 200, 0, 210, 10);
    storeProject(L"", L"", {{a, L"甲", kItemModeAuto}, {b, L"乙", kItemModeAuto}});
    struct Case {
        const char* name;
        std::vector<int> selected;
        bool zooms;
    };
    for (const Case& c : {Case{"one row", {0}, true}, Case{"no row", {}, false}, Case{"two rows", {0, 1}, false}}) {
        SCOPED_TRACE(c.name);
        // Moved far away for each case, so that the centre left by an earlier zoom cannot pass for
        // a new one.
        centreViewAt(-500, -500);
        m_fe.events.clear();
        open([&](HWND d) {
            select(d, c.selected);
            press(d, kLocate);
        });
        const AcGePoint2d centre = viewCentre();
        if (c.zooms) {
            EXPECT_NEAR(centre.x, 105, 1e-9);
            EXPECT_NEAR(centre.y, 105, 1e-9);
            EXPECT_EQ(m_fe.events, (std::vector<std::wstring>{L"opened" + kCaption, L"hidden", L"shown",
                                                              L"closed" + kCaption + L" IDCANCEL"}));
        } else {
            // Without exactly one selected row the view stays put, and the dialog is not hidden
            // for a moment either.
            EXPECT_EQ(centre, AcGePoint2d(-500, -500));
            EXPECT_EQ(m_fe.events,
                      (std::vector<std::wstring>{L"opened" + kCaption, L"closed" + kCaption + L" IDCANCEL"}));
        }
    }
}

// ----- double click: locate or rename

TEST_F(ProjectDialog, ADoubleClickWithControlLocatesInsteadOfRenaming)
{
    const AcDbObjectId a = rectangle(L"0", 100, 100, 110, 110);
    storeProject(L"", L"", {{a, L"甲", kItemModeAuto}});
    centreViewAt(-500, -500);
    // The last argument holds Control during the double click. No input is queued for a name
    // dialog, and one that opened would show in the events below.
    open([&](HWND d) { ASSERT_TRUE(arx::win::doubleClickRow(GetDlgItem(d, kList), 0, true)); });
    EXPECT_NEAR(viewCentre().x, 105, 1e-9);
    EXPECT_EQ(m_fe.events, (std::vector<std::wstring>{L"opened" + kCaption, L"hidden", L"shown",
                                                      L"closed" + kCaption + L" IDCANCEL"}))
        << "no name dialog";
}

TEST_F(ProjectDialog, RenamingChangesTheRowAndReachesTheStoreOnlyWithASave)
{
    const AcDbObjectId a = rectangle(L"0", 0, 0, 10, 10);
    const AcDbObjectId b = rectangle(L"0", 20, 0, 30, 10);
    storeProject(L"1234-123456-12-12-123456", L"", {{a, L"甲", kItemModeAuto}, {b, L"乙", kItemModeManual}});
    const std::vector<Stored> before = {{a, L"甲", kItemModeAuto}, {b, L"乙", kItemModeManual}};
    const std::vector<Stored> after = {{a, L"甲", kItemModeAuto}, {b, L"新乙", kItemModeManual}};
    const Rows renamed = {{L"甲", L"自动"}, {L"新乙", L"手动"}};
    struct Case {
        const char* name;
        int row;
        const wchar_t* typed; // null: Escape
        bool ok;              // OK pressed afterwards
        std::wstring offered; // the name the name dialog starts with
        Rows shown;
        std::vector<Stored> stored;
        bool accepted; // the name dialog closed with IDOK
    };
    // The cases share one drawing and build on each other. The first rename is lost on closing, so
    // the second is offered 乙 again; that one is saved, and the last two start from 新乙. Typing the
    // unchanged name ends the name dialog with IDCANCEL, just as Escape does.
    const std::vector<Case> cases = {
        {"renamed, then closed", 1, L"新乙", false, L"乙", renamed, before, true},
        {"renamed, then saved", 1, L"新乙", true, L"乙", renamed, after, true},
        {"the same name", 0, L"甲", false, L"甲", renamed, after, false},
        {"escaped", 0, nullptr, false, L"甲", renamed, after, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_fe.events.clear();
        std::wstring offered;
        Rows shown;
        open([&](HWND d) {
            renameTo(c.typed, &offered);
            ASSERT_TRUE(arx::win::doubleClickRow(GetDlgItem(d, kList), c.row, false));
            // Read before OK is pressed, because a successful OK closes the dialog and its list
            // with it.
            shown = rows(d);
            if (c.ok)
                press(d, IDOK);
        });
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(storedBoundaries(), c.stored);
        // The entries at 1 and 2 are read next, so the test stops here if there are fewer. Entry 0
        // is the project dialog's own opening.
        ASSERT_GE(m_fe.events.size(), 3u);
        EXPECT_EQ(m_fe.events[1], L"opened项目范围线名称维护");
        EXPECT_EQ(m_fe.events[2], std::wstring(L"closed项目范围线名称维护") + (c.accepted ? L" IDOK" : L" IDCANCEL"));
    }
}

TEST_F(ProjectDialog, ADoubleClickBelowTheRowsDoesNothing)
{
    const AcDbObjectId a = rectangle(L"0", 0, 0, 10, 10);
    storeProject(L"", L"", {{a, L"甲", kItemModeAuto}});
    // Row 5 does not exist in a list with one row. The click is still delivered, and the events
    // show that it led neither to the name dialog nor to the hiding that goes with locating.
    open([&](HWND d) { ASSERT_TRUE(arx::win::doubleClickRow(GetDlgItem(d, kList), 5, false)); });
    EXPECT_EQ(m_fe.events, (std::vector<std::wstring>{L"opened" + kCaption, L"closed" + kCaption + L" IDCANCEL"}));
}

} // namespace
