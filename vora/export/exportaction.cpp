// The export action: its checks in their fixed order, the proposed file name,
// the save dialog and the writing of the document.
#include "export/exportaction.h"

#include <cstring>
#include <cwchar>

#include <cjson/cJSON.h>

#include "app/openers.h"
#include "arx/commdlg.h"
#include "arx/winuser.h"
#include "export/exportdocument.h"
#include "store/projectstore.h"
#include "support/messages.h"

namespace {

// The save dialog's one filter entry: display text, pattern, closing empty string.
const wchar_t kJsonFilter[] = L"json 文件 (*.json)\0*.json\0";

constexpr size_t kOpenFileNameSize = 88;

void showError(HWND owner, const wchar_t* text) { MessageBoxW(owner, text, L"错误", MB_ICONERROR); }

} // namespace

std::wstring proposedFileName(const std::wstring& code, const std::wstring& name, size_t units)
{
    static const std::wstring kSuffix = L".json";
    std::wstring c = code;
    std::wstring n = name;
    // Room for the text: units less the terminator, the "_" and the suffix.
    const size_t fixed = 1 + kSuffix.size() + 1;
    if (units <= fixed)
        return std::wstring();
    const size_t room = units - fixed;
    if (c.size() + n.size() > room) {
        if (c.size() >= room) {
            c.resize(room);
            n.clear();
        } else {
            n.resize(room - c.size());
        }
    }
    return c + L"_" + n + kSuffix;
}

bool checkBuildingItems(AcDbDatabase* database)
{
    BoundaryItemArray items;
    readBuildingItems(database, items);
    return checkBuildingItems(items);
}

bool checkBuildingItems(const BoundaryItemArray& items)
{
    if (items.isEmpty())
        return false;
    for (int i = 0; i < items.length(); ++i) {
        const std::wstring& name = items[i].name;
        if (name.empty() || _wcsicmp(name.c_str(), L"未命名") == 0)
            return false;
    }
    return true;
}

bool chooseSaveFile(HWND owner, wchar_t* path, const wchar_t* filter)
{
    OPENFILENAMEW ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = kOpenFileNameSize;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = path;
    ofn.nMaxFile = static_cast<DWORD>(kExportPathUnits);
    ofn.Flags = OFN_EXPLORER;
    // An empty default extension, not a null one: a name typed without an
    // extension gets the selected filter's ".json".
    ofn.lpstrDefExt = L"";
    return GetSaveFileNameW(&ofn) != FALSE;
}

bool exportProject(AcDbDatabase* database, HWND owner)
{
    ProjectInfo info;
    if (!readProjectInfo(database, info)) {
        showError(owner, L"尚未填写项目信息");
        return false;
    }
    if (info.code.empty()) {
        showError(owner, L"没有填写项目赋码");
        return false;
    }
    if (info.boundaries.isEmpty()) {
        showError(owner, L"没有指定项目范围线");
        return false;
    }
    // The building list is read once: the check and the document see the
    // same rows.
    BoundaryItemArray buildings;
    readBuildingItems(database, buildings);
    if (!checkBuildingItems(buildings)) {
        showWarning(L"单体信息不正确\n未选择单体,或有未命名单体\n请检查.");
        openBuildingDialog(acedGetAcadFrame());
        return false;
    }

    wchar_t path[kExportPathUnits];
    std::wmemset(path, 0, kExportPathUnits);
    const std::wstring proposed = proposedFileName(info.code, info.name);
    std::wmemcpy(path, proposed.c_str(), proposed.size());
    if (!chooseSaveFile(owner, path, kJsonFilter))
        return false;
    path[kExportPathUnits - 1] = L'\0';

    cJSON* prjInfo = buildPrjInfo(info);
    cJSON* root = cJSON_Parse("{}");
    if (prjInfo == nullptr || root == nullptr || !cJSON_AddItemToObject(root, "PrjInfo", prjInfo)) {
        cJSON_Delete(prjInfo);
        cJSON_Delete(root);
        showError(owner, L"导出项目数据失败");
        return false;
    }

    if (!buildRedLineInfo(info, root) || !buildSubPrjInfo(buildings, root)) {
        cJSON_Delete(root);
        showError(owner, L"导出图层数据失败");
        return false;
    }

    // The lists are in the tree now; their memory goes before the printing.
    buildings = BoundaryItemArray();
    info.boundaries = BoundaryItemArray();
    const bool written = writeDocumentFile(path, root, false);
    cJSON_Delete(root);
    if (!written)
        showError(owner, L"写入文件失败");
    return written;
}
