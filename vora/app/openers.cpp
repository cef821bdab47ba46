// The dialog openers.
#include "app/openers.h"

#include "arx/docman.h"
#include "arx/editor.h"
#include "resources/dialogtemplates.h"
#include "store/docwritelock.h"
#include "store/projectstore.h"
#include "support/messages.h"
#include "ui/dialogs/itemsdlg.h"
#include "ui/dialogs/projinfodlg.h"

namespace {

// Makes sure the working drawing has the store before a dialog opens; false
// (after telling the user) when it is missing and cannot be made.
bool prepareStore()
{
    AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
    if (database == nullptr)
        return false;
    if (storeExists(database))
        return true;
    // A refused lock has been reported; creation is still tried.
    DocWriteLock lock(database);
    lock.lock();
    const bool created = createStore(database);
    if (!created)
        showWarning(L"空间数据初始化失败");
    lock.unlock();
    return created;
}

} // namespace

void openProjectDialog(CWnd* parent)
{
    if (!prepareStore())
        return;
    arxUIProjInfoDlg dialog(parent);
    dialog.DoModal();
}

void openBuildingDialog(CWnd* parent)
{
    if (!prepareStore())
        return;
    // The dialog always sits on the host's main frame, whoever asks.
    (void)parent;
    CWnd* frame = acedGetAcadFrame();
    auto* dialog = new arxUIItemsDlg;
    if (!dialog->Create(vora::resources::kBuildingDialog, frame)) {
        acutPrintf(L"窗口创建失败\n");
        delete dialog;
        return;
    }
    // 30 pixels in from the frame's right edge, 10 up from its bottom.
    RECT f{};
    RECT d{};
    if (frame != nullptr)
        frame->GetWindowRect(&f);
    dialog->GetWindowRect(&d);
    const int width = d.right - d.left;
    const int height = d.bottom - d.top;
    dialog->SetWindowPos(nullptr, f.right - width - 30, f.bottom - height - 10, width, height,
                         SWP_NOZORDER | SWP_SHOWWINDOW);
    dialog->ShowWindow(SW_SHOW);
    dialog->UpdateWindow();
    // The dialog frees itself when its window is destroyed.
}
