// The dialog openers.
#include "app/openers.h"

#include "arx/docman.h"
#include "store/docwritelock.h"
#include "store/projectstore.h"
#include "support/messages.h"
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
    (void)parent;
}
