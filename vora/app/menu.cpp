// Installing the popup menu through the host's automation model.
#include "app/menu.h"

#include "arx/editor.h"
#include "arx/wstr.h"
#include "support/messages.h"

namespace {

struct PopupRow {
    const wchar_t* label; // null for a separator
    const wchar_t* macro;
};

// Each macro ends with a blank, which ends the command's input.
constexpr PopupRow kPopupRows[] = {
    {L"项目信息", L"voraProject "}, {nullptr, nullptr}, {L"功能面板", L"voraPanel "}, {nullptr, nullptr},
    {L"关于", L"voraAbout "},
};

VARIANT integerVariant(LONG value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

} // namespace

HRESULT findMenuGroup(const wchar_t* name, IAcadMenuGroup** group, LONG* barCount)
{
    *group = nullptr;
    IDispatch* dispatch = AcadGetIDispatch(TRUE);
    if (dispatch == nullptr) {
        debugPrint(L"Cannot get AcadDispatch");
        return E_NOINTERFACE;
    }
    IAcadApplication* application = nullptr;
    HRESULT hr = dispatch->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&application));
    if (FAILED(hr) || application == nullptr) {
        debugPrint(L"Cannot get AcadApplication");
        dispatch->Release();
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    IAcadMenuGroups* groups = nullptr;
    hr = application->get_MenuGroups(&groups);
    if (FAILED(hr) || groups == nullptr) {
        debugPrint(L"Cannot get AcadMenuGroups");
        application->Release();
        dispatch->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    IAcadMenuBar* bar = nullptr;
    if (SUCCEEDED(application->get_MenuBar(&bar)) && bar != nullptr) {
        bar->get_Count(barCount);
        bar->Release();
    }
    LONG count = 0;
    groups->get_Count(&count);
    for (LONG i = 0; i < count && *group == nullptr; ++i) {
        IAcadMenuGroup* candidate = nullptr;
        if (FAILED(groups->Item(integerVariant(i), &candidate)) || candidate == nullptr)
            continue;
        BSTR groupName = nullptr;
        if (SUCCEEDED(candidate->get_Name(&groupName)) && groupName != nullptr && _wcsicmp(groupName, name) == 0) {
            candidate->AddRef();
            *group = candidate;
        }
        SysFreeString(groupName);
        candidate->Release();
    }
    groups->Release();
    application->Release();
    dispatch->Release();
    if (*group == nullptr) {
        debugPrint(L"Cannot get Acad Menu");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT addPopupItem(IAcadPopupMenu* popup, LONG index, const wchar_t* label, const wchar_t* macro)
{
    const VARIANT at = integerVariant(index);
    IAcadPopupMenuItem* item = nullptr;
    HRESULT hr = S_OK;
    if (label != nullptr && macro != nullptr) {
        BSTR labelText = SysAllocString(label);
        BSTR macroText = SysAllocString(macro);
        hr = popup->AddMenuItem(at, labelText, macroText, &item);
        SysFreeString(labelText);
        SysFreeString(macroText);
    } else {
        hr = popup->AddSeparator(at, &item);
    }
    if (item != nullptr)
        item->Release();
    return hr;
}

void reportComError(HRESULT code, const wchar_t* text, int number)
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
        BSTR description = nullptr;
        info->GetDescription(&description);
        acutPrintf(L"错误:\n%s\n\tHRESULT:%x\n\tCOM 错误信息:%s\n\n", text, static_cast<unsigned>(code),
                   description != nullptr ? description : L"");
        SysFreeString(description);
        info->Release();
        SetErrorInfo(0, nullptr);
        return;
    }
    if (number > 0)
        acutPrintf(L"错误:\n%s %d\n\tHRESULT:%x\n\n", text, number, static_cast<unsigned>(code));
    else
        acutPrintf(L"错误:\n%s\n\tHRESULT:%x\n\n", text, static_cast<unsigned>(code));
}

void installMenu()
{
    IAcadMenuGroup* group = nullptr;
    LONG barCount = 0;
    const HRESULT found = findMenuGroup(L"ACAD", &group, &barCount);
    if (FAILED(found)) {
        reportComError(found, L"获取主菜单失败", 0);
        return;
    }
    IAcadPopupMenus* menus = nullptr;
    if (FAILED(group->get_Menus(&menus)) || menus == nullptr) {
        group->Release();
        return;
    }
    BSTR popupName = SysAllocString(L"建筑编码");
    IAcadPopupMenu* popup = nullptr;
    if (FAILED(menus->Add(popupName, &popup)) || popup == nullptr) {
        acutPrintf(L"添加菜单失败\n");
    } else {
        LONG index = 0;
        for (const PopupRow& row : kPopupRows)
            addPopupItem(popup, index++, row.label, row.macro);
        if (FAILED(popup->InsertInMenuBar(integerVariant(barCount - 1))))
            acutPrintf(L"添加菜单失败\n");
        popup->Release();
    }
    menus->Release();
    group->Release();
    SysFreeString(popupName);
}
