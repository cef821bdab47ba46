// The hidden message window "voraWnd" and the actions that reach the module
// through it.
#include "app/application.h"

#include <climits>
#include <cstring>

#include "app/openers.h"
#include "arx/editor.h"
#include "arx/winuser.h"
#include "export/exportaction.h"
#include "support/messages.h"

namespace {

constexpr const wchar_t* kClassName = L"voraWnd";
constexpr const wchar_t* kActionMessageName = L"voraCommand";
// The platform's size of the class description, which the host accepts.
constexpr UINT kWndClassSize = 48;

LRESULT messageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* app = static_cast<arxApplication*>(create->lpCreateParams);
        app->setMessageWindow(hwnd);
        // The pointer-sized form of SetWindowLongW(GWL_USERDATA): the pointer
        // does not fit 32 bits here.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
        return 0;
    }
    auto* app = reinterpret_cast<arxApplication*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (app == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == app->actionMessage()) {
        // The parameter is wider than an action code here: a value that does
        // not fit is no action, where cutting it down could make it one.
        app->dispatchAction(wParam <= static_cast<WPARAM>(INT_MAX) ? static_cast<int>(wParam) : -1);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Action 4: the export, after the person has confirmed it.
void confirmExport()
{
    const int answer = MessageBoxW(adsw_acadMainWnd(), L"请确认项目信息和单体信息填写完整, 是否继续?", L"导出",
                                   MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES)
        return;
    AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
    if (database != nullptr && exportProject(database, adsw_acadMainWnd()))
        showWarning(L"导出成功");
}

} // namespace

HWND arxApplication::createMessageWindow()
{
    WNDCLASSEXW wc;
    std::memset(&wc, 0, sizeof wc);
    wc.cbSize = kWndClassSize;
    wc.hInstance = m_instance;
    wc.lpszClassName = kClassName;
    if (!GetClassInfoExW(m_instance, kClassName, &wc)) {
        wc.cbSize = kWndClassSize;
        wc.style = 0;
        wc.lpfnWndProc = &messageWindowProc;
        wc.hInstance = m_instance;
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc);
    }
    m_actionMessage = RegisterWindowMessageW(kActionMessageName);
    m_messageWindow =
        CreateWindowExW(WS_EX_NOACTIVATE, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, m_instance, this);
    return m_messageWindow;
}

bool arxApplication::destroyMessageWindow()
{
    bool destroyed = false;
    if (m_messageWindow != nullptr && IsWindow(m_messageWindow))
        destroyed = DestroyWindow(m_messageWindow) != FALSE;
    m_messageWindow = nullptr;
    return destroyed;
}

bool arxApplication::postAction(int code)
{
    return PostMessageW(m_messageWindow, m_actionMessage, static_cast<WPARAM>(code), 0) != FALSE;
}

void arxApplication::dispatchAction(int code)
{
    switch (code) {
    case kActionProjectInfo:
    case kActionBoundaryExtract: openProjectDialog(acedGetAcadFrame()); break;
    case kActionBuildingExtract: openBuildingDialog(acedGetAcadFrame()); break;
    case kActionDataPreview:
    case kActionManual: acutPrintf(L"功能实现中.\n"); break;
    case kActionExport: confirmExport(); break;
    default: break;
    }
}
