// The small modal dialog in which the user types a new name for one outline
// (template 111). It refuses an empty name and closes as cancelled when the
// name was not changed, so a caller never receives an unchanged name.
#pragma once

#include <string>

#include "ui/dialogs/arxdialog.h"

class arxUIInputDlg : public arxDialog {
public:
    // An empty initial name is shown as "未命名".
    arxUIInputDlg(const std::wstring& initialName, const std::wstring& title, const std::wstring& label, CWnd* parent);
    ~arxUIInputDlg() override;

    BOOL OnInitDialog() override;

    // The accepted name after DoModal answered IDOK; empty otherwise.
    const std::wstring& resultName() const { return m_resultName; }

protected:
    void OnOK() override;

private:
    std::wstring m_initialName;
    std::wstring m_resultName;
    std::wstring m_title;
    std::wstring m_label;
};
