/*
 * Edits a project's name, code and boundary outlines. Unlike the cells of the list, m_project is
 * the master copy: it is filled once from the working database, and every change to the boundaries
 * is made both there and in the rows, matched by object id, not by index. Saving reads the two
 * edits into m_project and writes it whole. Identifying and removing save at once, while picks and
 * renames wait for the next save; OK checks the code's form first and closes only after a
 * successful write.
 */
#include "ui/dialogs/projinfodlg.h"

#include <cwchar>

#include "arx/commctrl.h"
#include "arx/docman.h"
#include "arx/keyboard.h"
#include "arx/wingdi.h"
#include "arx/wstr.h"
#include "editor/entityutil.h"
#include "editor/recognition.h"
#include "editor/selectionset.h"
#include "resources/dialogtemplates.h"
#include "store/docwritelock.h"
#include "support/messages.h"
#include "ui/dialogs/inputdlg.h"

namespace {

// Texts of the edits and the list are read through buffers of this size, so
// at most one less is taken.
constexpr int kTextUnits = 256;

constexpr const wchar_t* kBoundaryLayer = L"PREDLINE";
constexpr const wchar_t* kLongMask = L"1234-123456-12-12-123456-123";
constexpr const wchar_t* kShortMask = L"1234-123456-12-12-123456";

AcDbDatabase* workingDatabase() { return acdbHostApplicationServices()->workingDatabase(); }

LPARAM rowData(AcDbObjectId id) { return static_cast<LPARAM>(id.asOldId()); }

AcDbObjectId idOf(LPARAM data)
{
    AcDbObjectId id;
    id.setFromOldId(static_cast<Adesk::IntPtr>(data));
    return id;
}

const wchar_t* modeText(int mode)
{
    switch (mode) {
    case kItemModeAuto: return L"自动";
    case kItemModeManual: return L"手动";
    default: return L"";
    }
}

// A code has one of the masks' lengths and dashes where the mask has them;
// nothing else of it is looked at.
bool codeHasValidForm(const std::wstring& code)
{
    // Indexes without a range check, so the length has to be tested first: position 24 exists in a
    // code of 28 characters but would be past the end of one with 24.
    const auto dashesAt = [&code](std::initializer_list<std::size_t> positions) {
        for (std::size_t p : positions)
            if (code[p] != L'-')
                return false;
        return true;
    };
    if (code.size() == 28)
        return dashesAt({4, 11, 14, 17, 24});
    if (code.size() == 24)
        return dashesAt({4, 11, 14, 17});
    return false;
}

void showInformation(HWND owner, const wchar_t* text) { MessageBoxW(owner, text, L"信息", MB_OK | MB_ICONINFORMATION); }

} // namespace

arxUIProjInfoDlg::arxUIProjInfoDlg(CWnd* parent) : arxDialog(vora::resources::kProjectDialog, parent) {}

arxUIProjInfoDlg::~arxUIProjInfoDlg() = default;

void arxUIProjInfoDlg::DoDataExchange(CDataExchange* dx)
{
    arxDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BOUNDARY_LIST, m_list);
}

BOOL arxUIProjInfoDlg::OnInitDialog()
{
    arxDialog::OnInitDialog();
    SetWindowText(L" 项目信息维护");

    m_list.UseGridRows();
    // The name column takes the client width less 80 and the mode column 60, so 20 pixels stay
    // free: a width of 300 gives 220 and 60.
    m_list.SetColumns({{L"名称", m_list.ClientWidth() - 80}, {L"获取方式", 60}});

    // Whatever the read does not supply stays empty.
    readProjectInfo(workingDatabase(), m_project);
    SetDlgItemTextW(m_hWnd, IDC_PROJECT_NAME, m_project.name.c_str());
    SetDlgItemTextW(m_hWnd, IDC_PROJECT_CODE, m_project.code.c_str());
    m_list.SendMessage(LVM_DELETEALLITEMS);
    for (int i = 0; i < m_project.boundaries.length(); ++i)
        addRow(m_project.boundaries[i]);
    return TRUE;
}

// Touches only the list and does not look for duplicates. Callers adding a new outline check
// FindRowByData first and append the item to m_project.boundaries themselves; a row without that
// entry would not be saved.
void arxUIProjInfoDlg::addRow(const BoundaryItem& item)
{
    const int row = static_cast<int>(m_list.SendMessage(LVM_GETITEMCOUNT));
    const int inserted = m_list.InsertOrSetItem(row, 0, item.name.c_str(), rowData(item.objectId), -1, -1, -1);
    m_list.SetItemText(inserted, 1, modeText(item.mode));
}

BOOL arxUIProjInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_IDENTIFY_BOUNDARIES: identify(); return TRUE;
        case IDC_PICK_BOUNDARY: pick(); return TRUE;
        case IDC_REMOVE_BOUNDARY: removeSelected(); return TRUE;
        case IDC_LOCATE: locateSelected(); return TRUE;
        default: break;
        }
    }
    return arxDialog::OnCommand(wParam, lParam);
}

void arxUIProjInfoDlg::identify()
{
    if (!layerExists(kBoundaryLayer, workingDatabase())) {
        showInformation(m_hWnd, L"规划用地范围线（PREDLINE）图层不存在");
        return;
    }
    BoundaryItemArray found;
    recognizeOutlines(kBoundaryLayer, L"", found);
    if (found.isEmpty()) {
        showInformation(m_hWnd, L"PREDLINE图层上不存在规划用地范围线, 请检查");
        return;
    }
    for (int i = 0; i < found.length(); ++i) {
        // A copy, so that a missing name can be filled in before the item goes to both the list
        // and m_project.
        BoundaryItem item = found[i];
        if (m_list.FindRowByData(rowData(item.objectId)) >= 0)
            continue;
        if (item.name.empty()) {
            wchar_t name[32];
            // Numbered from the rows present: with 3 rows the next unnamed outline becomes 范围线4,
            // and as each is added before the next is looked at, the one after it becomes 范围线5.
            _snwprintf(name, 32, L"范围线%d", static_cast<int>(m_list.SendMessage(LVM_GETITEMCOUNT)) + 1);
            // _snwprintf writes no terminator when the text fills the buffer, so the last unit is
            // always set.
            name[31] = L'\0';
            item.name = name;
        }
        addRow(item);
        m_project.boundaries.append(item);
    }
    // Saved even when nothing was added; a failure is not reported here.
    (void)save();
}

void arxUIProjInfoDlg::pick()
{
    BeginEditorCommand();
    arxSelectionSet selection;
    // Every BeginEditorCommand needs its counterpart: an abandoned selection cancels the command,
    // a finished one completes it before the list is changed.
    if (selection.userSelect() != arxSelectionSet::kSelOk) {
        CancelEditorCommand();
        return;
    }
    CompleteEditorCommand();
    AcDbObjectIdArray ids;
    selection.toObjectIds(ids);
    for (int i = 0; i < ids.length(); ++i) {
        const AcDbObjectId id = ids[i];
        // Unusable and already listed objects are passed over without a message.
        if (!isOutlineEntity(id) || m_list.FindRowByData(rowData(id)) >= 0)
            continue;
        BoundaryItem item;
        item.objectId = id;
        item.name = L"范围线";
        // Only added in memory here; the store receives picked outlines with the next save.
        item.mode = kItemModeManual;
        addRow(item);
        m_project.boundaries.append(item);
    }
}

void arxUIProjInfoDlg::removeSelected()
{
    int count = 0;
    int* rows = nullptr;
    m_list.GetSelectedRows(&count, &rows, nullptr);
    // The ids are collected before anything is deleted because row indexes shift: with rows 1 and
    // 2 selected, deleting row 1 turns row 2 into row 1. Each row is then looked up again by its
    // id.
    AcDbObjectIdArray ids;
    for (int i = 0; i < count; ++i) {
        const LPARAM data = m_list.GetItemData(rows[i]);
        if (data != 0)
            ids.append(idOf(data));
    }
    GlobalFree(rows);
    for (int i = 0; i < ids.length(); ++i) {
        for (int b = 0; b < m_project.boundaries.length(); ++b) {
            if (m_project.boundaries[b].objectId == ids[i]) {
                m_project.boundaries.removeAt(b);
                // Leaves the loop at once, as removeAt has changed the array being walked.
                break;
            }
        }
        const int row = m_list.FindRowByData(rowData(ids[i]));
        if (row >= 0)
            m_list.SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(row));
    }
    // Without a removed outline nothing is written.
    if (!ids.isEmpty())
        (void)save();
}

void arxUIProjInfoDlg::locateSelected()
{
    int count = 0;
    LPARAM* data = nullptr;
    m_list.GetSelectedRows(&count, nullptr, &data);
    // Taken out before the array is freed; 0 stands for anything but exactly one selected row, and
    // the array is not read in that case.
    const LPARAM only = count == 1 ? data[0] : 0;
    GlobalFree(data);
    if (only != 0)
        locate(idOf(only));
}

void arxUIProjInfoDlg::locate(AcDbObjectId id)
{
    BeginEditorCommand();
    // The database comes from the id itself, not from whichever drawing is current.
    zoomToEntity(id.database(), id);
    CompleteEditorCommand();
}

BOOL arxUIProjInfoDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->idFrom != IDC_BOUNDARY_LIST || header->code != NM_DBLCLK)
        return arxDialog::OnNotify(wParam, lParam, result);
    const int row = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
    const LPARAM data = m_list.GetItemData(row);
    if (data == 0)
        return FALSE; // below the rows
    // Control turns the double-click into locating the outline; otherwise it opens the name
    // dialog.
    if (isKeyDown(VK_CONTROL))
        locate(idOf(data));
    else
        rename(row, idOf(data));
    if (result != nullptr)
        *result = 0;
    return TRUE;
}

void arxUIProjInfoDlg::rename(int row, AcDbObjectId id)
{
    wchar_t name[kTextUnits];
    m_list.GetItemText(row, 0, name, kTextUnits);
    arxUIInputDlg input(name, L"项目范围线名称维护", L"名称", this);
    // IDOK already means a name that is neither empty nor the old one, so no further check is
    // needed.
    if (input.DoModal() != IDOK)
        return;
    // Looked up by object id, since a row's index need not match its place in m_project. The name
    // must change here as well as in the cell, because save never reads the cells.
    for (int b = 0; b < m_project.boundaries.length(); ++b) {
        if (m_project.boundaries[b].objectId == id) {
            m_project.boundaries[b].name = input.resultName();
            break;
        }
    }
    m_list.SetItemText(row, 0, input.resultName().c_str());
}

LRESULT arxUIProjInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These messages ask how to paint a control: wParam is its device context, lParam its window.
    // The code's edit and its label get red text; everything else goes to the base class.
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
        const int asking = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if ((message == WM_CTLCOLOREDIT && asking == IDC_PROJECT_CODE)
            || (message == WM_CTLCOLORSTATIC && asking == IDC_PROJECT_CODE_LABEL)) {
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
            // The returned brush paints the control's background. It is a shared system brush, so
            // nobody has to delete it.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
    }
    return arxDialog::WindowProc(message, wParam, lParam);
}

void arxUIProjInfoDlg::focusCode() { ::SetFocus(::GetDlgItem(m_hWnd, IDC_PROJECT_CODE)); }

void arxUIProjInfoDlg::OnOK()
{
    wchar_t buffer[kTextUnits];
    buffer[0] = L'\0';
    GetDlgItemTextW(m_hWnd, IDC_PROJECT_CODE, buffer, kTextUnits);
    const std::wstring code = buffer;
    if (code.empty()) {
        showWarning(L"发改委项目赋码必须填写");
        focusCode();
        return;
    }
    if (!codeHasValidForm(code)) {
        wchar_t message[kTextUnits];
        _snwprintf(message, kTextUnits, L"发改委项目赋码格式不正确,\n正确格式为:\n    %s\n或\n    %s", kLongMask,
                   kShortMask);
        // Terminates the text even if the formatted message filled the buffer.
        message[kTextUnits - 1] = L'\0';
        showWarning(message);
        focusCode();
        return;
    }
    // save reads both edits again, so the code checked above does not have to be passed on. On
    // failure the dialog stays open with its contents for another try.
    if (!save()) {
        showWarning(L"保存失败");
        return;
    }
    EndDialog(IDOK);
}

// Takes name and code from the edits each time, so the saves made by identify and removeSelected
// also store whatever is typed there at that moment; only OnOK checks the code beforehand.
bool arxUIProjInfoDlg::save()
{
    AcDbDatabase* database = workingDatabase();
    // A refused lock has been reported by the lock; the write still runs and
    // answers its own failure.
    DocWriteLock lock(database);
    lock.lock();
    wchar_t buffer[kTextUnits];
    buffer[0] = L'\0';
    GetDlgItemTextW(m_hWnd, IDC_PROJECT_NAME, buffer, kTextUnits);
    m_project.name = buffer;
    // Emptied again so that a failed read gives an empty code and not the project name left from
    // the read above.
    buffer[0] = L'\0';
    GetDlgItemTextW(m_hWnd, IDC_PROJECT_CODE, buffer, kTextUnits);
    m_project.code = buffer;
    const Acad::ErrorStatus written = writeProjectInfo(database, m_project);
    // Released before returning, so a caller's warning is shown with the lock already gone.
    lock.unlock();
    return written == Acad::eOk;
}
