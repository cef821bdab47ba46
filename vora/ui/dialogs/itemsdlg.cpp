/*
 * Keeps a modeless list of outlines whose rows are the working data: each row carries an object id
 * as its LPARAM, and name, type and mode live only as cell text. Loading, recognition and picking
 * all go through addRows, which drops ids already listed; save turns the cell texts back into
 * codes and writes the whole list. Message boxes, picks and the name dialog let the drawing close
 * in the middle of a handler, so closing clears m_document, handlers test it again after such
 * waits, and the window's destruction is put off until the last handler ends.
 */
#include "ui/dialogs/itemsdlg.h"

#include "arx/commctrl.h"
#include "arx/dbents.h"
#include "arx/editor.h"
#include "arx/keyboard.h"
#include "arx/resbuf.h"
#include "arx/wstr.h"
#include "editor/entityutil.h"
#include "editor/recognition.h"
#include "editor/selectionset.h"
#include "resources/dialogtemplates.h"
#include "store/docwritelock.h"
#include "ui/dialogs/inputdlg.h"

namespace {

constexpr wchar_t kBuildingLayer[] = L"MNMRLINE";
constexpr wchar_t kBasementLayer[] = L"UNDERGROUNGOUTDOORCOMTOURLINE";
constexpr wchar_t kBuildingType[] = L"JZDT";
constexpr wchar_t kBasementType[] = L"DXS";
constexpr wchar_t kBuildingText[] = L"建筑单体";
constexpr wchar_t kBasementText[] = L"地下室";
constexpr wchar_t kAutoText[] = L"自动";
constexpr wchar_t kManualText[] = L"手动";
constexpr wchar_t kUnnamed[] = L"未命名";

int liveCount = 0;

// The type column's text for a type code; empty for a code of neither kind.
const wchar_t* typeText(const std::wstring& code)
{
    // Case is ignored, so a stored "jzdt" is shown as a building; save then writes it back in the
    // constant's spelling, "JZDT".
    if (_wcsicmp(code.c_str(), kBuildingType) == 0)
        return kBuildingText;
    if (_wcsicmp(code.c_str(), kBasementType) == 0)
        return kBasementText;
    return L"";
}

// Any other mode gives an empty cell, which save reads back as kItemModeNone.
const wchar_t* modeText(int mode)
{
    switch (mode) {
    case kItemModeAuto: return kAutoText;
    case kItemModeManual: return kManualText;
    default: return L"";
    }
}

// The id travels as a plain integer in the row's LPARAM, and idOf reverses it. A row value of 0 is
// treated throughout as "no object".
LPARAM rowData(AcDbObjectId id) { return static_cast<LPARAM>(id.asOldId()); }

AcDbObjectId idOf(LPARAM data)
{
    AcDbObjectId id;
    id.setFromOldId(static_cast<Adesk::IntPtr>(data));
    return id;
}

} // namespace

// Counts a handler that is running; when the list's drawing was closed
// meanwhile, the window goes as the outermost handler ends (nothing of the
// dialog may be touched after that).
class arxUIItemsDlg::Handler {
public:
    explicit Handler(arxUIItemsDlg& dialog) : m_dialog(dialog) { ++m_dialog.m_busy; }
    ~Handler()
    {
        // The count drops before the test, so with two handlers nested the inner one goes from 2
        // to 1 and leaves the window alone; the outer one reaches 0 and destroys it.
        if (--m_dialog.m_busy == 0 && m_dialog.m_closePending)
            m_dialog.DestroyWindow();
    }
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

private:
    arxUIItemsDlg& m_dialog;
};

BEGIN_MESSAGE_MAP(arxUIItemsDlg, arxModelessDialog)
ON_WM_DESTROY()
ON_MESSAGE(WM_ACAD_KEEPFOCUS, OnKeepFocus)
END_MESSAGE_MAP()

arxUIItemsDlg::arxUIItemsDlg() : m_watch(*this) { ++liveCount; }

arxUIItemsDlg::~arxUIItemsDlg()
{
    // Also when the window was never made (or could not be).
    acDocManagerPtr()->removeReactor(&m_watch);
    --liveCount;
}

int arxUIItemsDlg::liveDialogs() { return liveCount; }

void arxUIItemsDlg::DoDataExchange(CDataExchange* dx)
{
    arxModelessDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BUILDING_LIST, m_list);
}

BOOL arxUIItemsDlg::OnInitDialog()
{
    arxModelessDialog::OnInitDialog();
    SetWindowText(L" 单体范围线维护");

    m_list.UseGridRows();
    // The two fixed columns take 60 pixels each and the name gets the rest: a client width of 400
    // gives 280, 60 and 60.
    m_list.SetColumns({{L"单体名称", m_list.ClientWidth() - 120}, {L"类型", 60}, {L"获取方式", 60}});

    // The list has no rows yet, so this disables both selection buttons; addRows refreshes them
    // again after loading.
    updateButtons();
    m_list.SendMessage(LVM_DELETEALLITEMS);
    // The list belongs to the drawing it is opened on.
    m_document = acDocManagerPtr()->document(acdbHostApplicationServices()->workingDatabase());
    // The working database may belong to no open document; the current document is then taken
    // instead. If that is null too, the list stays empty and onItsDrawing refuses every command it
    // guards.
    if (m_document == nullptr)
        m_document = acDocManagerPtr()->curDocument();
    if (m_document != nullptr) {
        acDocManagerPtr()->addReactor(&m_watch);
        BoundaryItemArray items;
        // Items whose type has no display text get an empty type cell, so their codes are
        // remembered by row data before the rows are made. Without that, save could not recover
        // them from the cell.
        readBuildingItems(m_document->database(), items);
        for (int i = 0; i < items.length(); ++i)
            if (typeText(items[i].type)[0] == 0)
                m_otherTypes[rowData(items[i].objectId)] = items[i].type;
        addRows(items);
    }
    return TRUE;
}

void arxUIItemsDlg::OnDestroy()
{
    acDocManagerPtr()->removeReactor(&m_watch);
    DefWindowProc(WM_DESTROY, 0, 0);
}

// The answer depends on the pointer's position alone, not on which window has the focus. Right and
// bottom edges are exclusive, as in any RECT: a window from 100 to 300 contains x = 299 but not
// 300.
LRESULT arxUIItemsDlg::OnKeepFocus(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    POINT pointer{};
    GetCursorPos(&pointer);
    RECT window{};
    GetWindowRect(&window);
    const bool inside =
        pointer.x >= window.left && pointer.x < window.right && pointer.y >= window.top && pointer.y < window.bottom;
    return inside ? TRUE : FALSE;
}

void arxUIItemsDlg::OnOK() { arxModelessDialog::OnOK(); }

void arxUIItemsDlg::OnCancel() { arxModelessDialog::OnCancel(); }

// The reactor hears of every document that closes; only the one this list was loaded from matters.
void arxUIItemsDlg::DocumentWatch::documentToBeDestroyed(AcApDocument* doc)
{
    if (doc == m_dialog.m_document)
        m_dialog.drawingClosing();
}

void arxUIItemsDlg::drawingClosing()
{
    // Cleared before anything else, because a handler that resumes after a message box or a pick
    // tests this pointer to learn whether the drawing is still there.
    m_document = nullptr;
    acDocManagerPtr()->removeReactor(&m_watch);
    // Inside a handler (a message box, a pick or the name dialog is up) the
    // window goes once the handler has returned; otherwise at once.
    if (m_busy > 0)
        m_closePending = true;
    else
        DestroyWindow();
}

void arxUIItemsDlg::info(const std::wstring& text, const wchar_t* caption)
{
    MessageBoxW(m_hWnd, text.c_str(), caption, MB_OK | MB_ICONINFORMATION);
}

// Also false, without a message, when the drawing is already closing. A true answer therefore
// guarantees that m_document is not null, which autoIdentify and save rely on when they
// dereference it.
bool arxUIItemsDlg::onItsDrawing()
{
    if (m_document == nullptr)
        return false;
    if (acDocManagerPtr()->curDocument() == m_document)
        return true;
    wchar_t text[600];
    swprintf_s(text, 600, L"此列表属于图纸 %s, 请切换到该图纸后再操作.", m_document->docTitle());
    info(text);
    return false;
}

void arxUIItemsDlg::updateButtons()
{
    // With all three arguments null nothing is allocated; only the count comes back. Locating
    // needs exactly one row, removing at least one.
    const int selected = m_list.GetSelectedRows(nullptr, nullptr, nullptr);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LOCATE), selected == 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REMOVE_BUILDING), selected >= 1);
}

void arxUIItemsDlg::addRows(const BoundaryItemArray& items)
{
    for (int i = 0; i < items.length(); ++i) {
        const BoundaryItem& item = items[i];
        const LPARAM data = rowData(item.objectId);
        // The existing row wins, so identifying again keeps a name the user has typed, and an
        // outline listed as a building stays one even if it is picked as a basement.
        if (m_list.FindRowByData(data) >= 0)
            continue;
        // The current count is the index just past the last row, so the new row is appended. The
        // index the list returns is the one used for the other cells.
        const int count = static_cast<int>(m_list.SendMessage(LVM_GETITEMCOUNT));
        const wchar_t* name = item.name.empty() ? kUnnamed : item.name.c_str();
        const int row = m_list.InsertOrSetItem(count, 0, name, data, -1, -1, -1);
        if (row < 0)
            continue;
        m_list.SetItemText(row, 1, typeText(item.type));
        m_list.SetItemText(row, 2, modeText(item.mode));
    }
    updateButtons();
}

BOOL arxUIItemsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Everything else, OK and Cancel included, goes to the base class before a Handler exists, so
    // the busy count covers only the dialog's own commands.
    if (id != IDC_AUTO_IDENTIFY && id != IDC_PICK_BUILDING && id != IDC_PICK_BASEMENT && id != IDC_REMOVE_BUILDING
        && id != IDC_LOCATE && id != IDC_SAVE_BUILDINGS)
        return arxModelessDialog::OnCommand(wParam, lParam);
    // Must stay ahead of the switch: its destructor may destroy the window, and so has to run
    // after all the work of the command is done.
    Handler handler(*this);
    switch (id) {
    case IDC_AUTO_IDENTIFY:
        if (onItsDrawing())
            autoIdentify();
        return TRUE;
    case IDC_PICK_BUILDING:
        if (onItsDrawing())
            pick(kBuildingType);
        return TRUE;
    case IDC_PICK_BASEMENT:
        if (onItsDrawing())
            pick(kBasementType);
        return TRUE;
    // Removing and locating skip the drawing check: removal touches only the rows until a save,
    // and locate works on whichever drawing is current.
    case IDC_REMOVE_BUILDING: removeSelected(); return TRUE;
    case IDC_LOCATE: locateSelected(); return TRUE;
    // The test at the top lets six ids through and five have their own case, so only
    // IDC_SAVE_BUILDINGS arrives here.
    default:
        if (onItsDrawing())
            save(true);
        return TRUE;
    }
}

void arxUIItemsDlg::autoIdentify()
{
    // Fetched once and used again for the basement layer, which is valid only because m_document
    // is tested after the first round of messages.
    AcDbDatabase* database = m_document->database();
    int found = 0;
    if (layerExists(kBuildingLayer, database)) {
        BoundaryItemArray items;
        recognizeOutlines(kBuildingLayer, kBuildingType, items);
        if (items.isEmpty()) {
            info(L"未识别到建筑单体范围线，请检查:\n1.建筑单体范围线是否存在名为MNMRLINE的图层上;\n2."
                 L"是否使用闭合多段线作为建筑单体范围线");
        } else {
            addRows(items);
            // Counts what was recognised, not what was added: if 5 outlines are found and 3 are
            // already listed, 2 rows appear but the total still includes 5.
            found = items.length();
        }
    } else {
        info(L"项目单体外轮廓线（MNMRLINE）图层不存在");
    }
    // The drawing can close while one of the messages above is up; database must not be used after
    // that.
    if (m_document == nullptr)
        return;
    if (layerExists(kBasementLayer, database)) {
        BoundaryItemArray items;
        recognizeOutlines(kBasementLayer, kBasementType, items);
        if (items.isEmpty()) {
            info(L"未识别到地下室范围线，请检查:\n1.地下室范围线是否存在名为UNDERGROUNGOUTDOORCOMTOURLINE的图层上;\n2."
                 L"是否使用闭合多段线作为地下室范围线");
        } else {
            addRows(items);
            found += items.length();
        }
    } else {
        info(L"地下室（UNDERGROUNGOUTDOORCOMTOURLINE）图层不存在");
    }
    if (m_document == nullptr)
        return;
    if (found > 0) {
        wchar_t text[200];
        swprintf_s(text, 200, L"自动识别完成,\n共识别到%d个范围线,\n请在列表中检查名称是否准确.", found);
        info(text);
    }
    // The save runs even when nothing was found, so renames and removals made since the last save
    // are stored as well.
    if (m_document != nullptr)
        save(false);
}

void arxUIItemsDlg::pick(const wchar_t* typeCode)
{
    BeginEditorCommand();
    // The <or and or> entries bracket the two entity types, so the selection accepts either a
    // block reference or a polyline. The chain is owned here and released at the end; a return
    // added in between would leak it.
    resbuf* filter = acutBuildList(-4, L"<or", RTDXF0, AcDbBlockReference::desc()->dxfName(), RTDXF0,
                                   AcDbPolyline::desc()->dxfName(), -4, L"or>", 0);
    arxSelectionSet selection;
    const arxSelectionSet::Status status = selection.userSelectWithPrompts(L"添加", L"移除", filter);
    // Ends the editor command whatever the selection's status was, and before any message box is
    // shown.
    CompleteEditorCommand();
    // The drawing may have been closed during the pick; the selection is then dropped.
    if (status == arxSelectionSet::kSelOk && m_document != nullptr) {
        AcDbObjectIdArray ids;
        selection.toObjectIds(ids);
        BoundaryItemArray items;
        int invalid = 0;
        for (int i = 0; i < ids.length(); ++i) {
            // The filter looks only at the entity type, so each object is still checked for being
            // a usable outline.
            if (!isOutlineEntity(ids[i])) {
                ++invalid;
                continue;
            }
            BoundaryItem item;
            item.objectId = ids[i];
            item.name = kUnnamed;
            item.type = typeCode;
            item.mode = kItemModeManual;
            items.append(item);
        }
        addRows(items);
        // Objects that are already listed are not invalid, addRows just passes over them: of 4
        // picked objects with 1 unusable and 2 listed, 1 row is added and the message says 1.
        if (invalid > 0) {
            wchar_t text[64];
            swprintf_s(text, 64, L"有 %d 个无效对象", invalid);
            info(text, L"拾取");
        }
    }
    acutRelRb(filter);
}

void arxUIItemsDlg::removeSelected()
{
    int* rows = nullptr;
    const int selected = m_list.GetSelectedRows(nullptr, &rows, nullptr);
    // The count is tested first, because with nothing selected the array has no element to read.
    if (selected > 0 && m_list.GetItemData(rows[0]) != 0)
        m_list.SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(rows[0]));
    // Freed whatever the count was, since the array is allocated even for an empty selection.
    GlobalFree(rows);
    updateButtons();
}

void arxUIItemsDlg::locateSelected()
{
    LPARAM* data = nullptr;
    const int selected = m_list.GetSelectedRows(nullptr, nullptr, &data);
    if (selected == 1 && data[0] != 0)
        locate(idOf(data[0]));
    GlobalFree(data);
}

void arxUIItemsDlg::locate(AcDbObjectId id)
{
    // The current drawing's view: an entity of another drawing is not zoomed to.
    AcApDocument* current = acDocManagerPtr()->curDocument();
    if (current != nullptr)
        zoomToEntity(current->database(), id);
}

// Changes only the name cell. The store learns of the new name at the next save, which reads it
// from there.
void arxUIItemsDlg::rename(int row)
{
    wchar_t name[256];
    m_list.GetItemText(row, 0, name, 256);
    arxUIInputDlg dialog(name, L"单体信息", L"单体名称", this);
    if (dialog.DoModal() != IDOK || !IsWindow(m_hWnd))
        return;
    if (dialog.resultName() != name)
        m_list.SetItemText(row, 0, dialog.resultName().c_str());
}

BOOL arxUIItemsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->idFrom != static_cast<UINT_PTR>(IDC_BUILDING_LIST))
        return arxModelessDialog::OnNotify(wParam, lParam, result);
    if (header->code == NM_DBLCLK) {
        *result = 0;
        Handler handler(*this);
        const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        // A double-click below the rows gives index -1; GetItemData then answers 0 and nothing is
        // opened.
        const int row = activate->iItem;
        const LPARAM data = m_list.GetItemData(row);
        if (data != 0) {
            // Control as the key state has it, or as the list saw it at the
            // click (a click replayed by a script leaves no key state).
            if (isKeyDown(VK_CONTROL) || (activate->uKeyFlags & LVKF_CONTROL) != 0)
                locate(idOf(data));
            else
                rename(row);
        }
        return TRUE;
    }
    if (header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Only a row turning from unselected to selected counts, so a change of text or focus does
        // not touch the buttons.
        if ((change->uNewState & LVIS_SELECTED) != 0 && (change->uOldState & LVIS_SELECTED) == 0)
            updateButtons();
    }
    return arxModelessDialog::OnNotify(wParam, lParam, result);
}

// Needs a non-null m_document. Both callers ensure it: OnCommand through onItsDrawing,
// autoIdentify by its own test just before the call.
void arxUIItemsDlg::save(bool confirm)
{
    AcDbDatabase* database = m_document->database();
    DocWriteLock lock(database);
    BoundaryItemArray items;
    const int count = static_cast<int>(m_list.SendMessage(LVM_GETITEMCOUNT));
    for (int row = 0; row < count; ++row) {
        const LPARAM data = m_list.GetItemData(row);
        if (data == 0)
            continue;
        BoundaryItem item;
        item.objectId = idOf(data);
        wchar_t text[512];
        m_list.GetItemText(row, 0, text, 512);
        // The cell text is taken as it stands, so an item loaded without a name is stored under
        // the placeholder shown for it.
        item.name = text;
        m_list.GetItemText(row, 2, text, 512);
        // The display texts serve as the keys back to the codes, so they must stay distinct and
        // match what modeText and typeText put into the cells.
        item.mode = std::wstring(text) == kAutoText     ? kItemModeAuto
                    : std::wstring(text) == kManualText ? kItemModeManual
                                                        : kItemModeNone;
        m_list.GetItemText(row, 1, text, 512);
        if (std::wstring(text) == kBuildingText)
            item.type = kBuildingType;
        else if (std::wstring(text) == kBasementText)
            item.type = kBasementType;
        else if (auto kept = m_otherTypes.find(data); kept != m_otherTypes.end())
            item.type = kept->second; // a stored code the column cannot show
        items.append(item);
    }
    // A refused lock has been reported by the lock; the write is still tried.
    (void)lock.lock();
    const Acad::ErrorStatus es = writeBuildingItems(database, items);
    // Released before the result is shown, so the drawing is not kept locked while a message box
    // waits for the user.
    lock.unlock();
    if (es != Acad::eOk)
        MessageBoxW(m_hWnd, acadErrorStatusText(es), L"错误", MB_OK | MB_ICONERROR);
    else if (confirm)
        info(L"保存成功");
}
