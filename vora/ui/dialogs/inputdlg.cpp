/*
 * Prompts modally for one text and hands it back only if it is non-empty and differs from the
 * starting text. OnInitDialog fills the edit; OnOK reads it and keeps the dialog open, cancels it,
 * or stores the text and ends with IDOK.
 */
#include "ui/dialogs/inputdlg.h"

#include <vector>

#include "resources/dialogtemplates.h"

namespace {} // namespace

arxUIInputDlg::arxUIInputDlg(const std::wstring& initialName, const std::wstring& title, const std::wstring& label,
                             CWnd* parent)
    : arxDialog(vora::resources::kInputDialog, parent), m_initialName(initialName), m_title(title), m_label(label)
{}

arxUIInputDlg::~arxUIInputDlg() = default;

BOOL arxUIInputDlg::OnInitDialog()
{
    arxDialog::OnInitDialog();
    SetWindowText(m_title.c_str());
    // The placeholder goes into the member, not just the control, because OnOK compares against
    // it: accepting an untouched placeholder counts as no change and ends with IDCANCEL.
    if (m_initialName.empty())
        m_initialName = L"未命名";
    SetDlgItemTextW(m_hWnd, IDC_NAME, m_initialName.c_str());
    return TRUE;
}

void arxUIInputDlg::OnOK()
{
    HWND edit = GetDlgItem(IDC_NAME) ? GetDlgItem(IDC_NAME)->GetSafeHwnd() : nullptr;
    std::wstring text;
    if (edit) {
        std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
        const int copied = GetWindowTextW(edit, buffer.data(), static_cast<int>(buffer.size()));
        text.assign(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
    }
    if (text.empty()) {
        const std::wstring message = m_label + L"不能为空";
        MessageBoxW(m_hWnd, message.c_str(), L"警告", MB_OK | MB_ICONWARNING);
        if (edit)
            ::SetFocus(edit);
        return;
    }
    if (text == m_initialName) {
        EndDialog(IDCANCEL);
        return;
    }
    m_resultName = text;
    EndDialog(IDOK);
}
