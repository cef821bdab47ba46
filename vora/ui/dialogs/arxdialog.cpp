#include "ui/dialogs/arxdialog.h"

#include "app/application.h"

arxDialog::arxDialog(UINT templateId, CWnd* parent) : CAcUiDialog(templateId, parent, moduleInstance()) {}

arxDialog::~arxDialog() = default;

BOOL arxDialog::OnInitDialog()
{
    CAcUiDialog::OnInitDialog();
    CenterWindow();
    return TRUE;
}

arxModelessDialog::arxModelessDialog() : arxDialog(0, nullptr) {}

arxModelessDialog::~arxModelessDialog() = default;

void arxModelessDialog::PostNcDestroy()
{
    CAcUiDialog::PostNcDestroy();
    delete this;
}

void arxModelessDialog::OnOK()
{
    if (UpdateData(TRUE))
        DestroyWindow();
}

void arxModelessDialog::OnCancel() { DestroyWindow(); }
