// The save-file dialog: GetSaveFileNameW over the front end's "save file"
// modal.
//
// The core reads the description, asks the front end through the modal, and
// applies the platform's rules to the answer: the default extension, the
// buffer size, the offsets into the path. Overwrite prompts, hooks and
// templates are not provided.
#include "arx/commdlg.h"

#include "arx/winuser.h"
#include "base/tr.h"

#include <filesystem>

#include "win/winsys.h"

namespace {

DWORD lastError = 0;

bool knownStructSize(DWORD size)
{
    return size == 76 || size == 88 || size == 136 || size == 152 || size == sizeof(OPENFILENAMEW);
}

// The filter's pairs of zero-terminated strings, up to the closing empty one.
std::vector<arx::FileFilter> parseFilter(LPCWSTR filter)
{
    std::vector<arx::FileFilter> filters;
    if (filter == nullptr)
        return filters;
    const wchar_t* p = filter;
    while (*p) {
        arx::FileFilter f;
        f.description = p;
        p += f.description.size() + 1;
        if (*p == L'\0')
            break;
        f.pattern = p;
        p += f.pattern.size() + 1;
        filters.push_back(std::move(f));
    }
    return filters;
}

// ".json" for "*.json" (the first pattern of a ";" list); empty for "*.*" or
// a pattern without an extension.
std::wstring patternExtension(const std::wstring& pattern)
{
    const std::wstring first = pattern.substr(0, pattern.find(L';'));
    const size_t dot = first.rfind(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    const std::wstring ext = first.substr(dot);
    if (ext.find_first_of(L"*?") != std::wstring::npos)
        return std::wstring();
    return ext;
}

std::wstring fileNamePart(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The chosen path with the extension the dialog adds to a name without one:
// `defaultExtension`, or with an empty one the chosen filter's.
std::wstring withDefaultExtension(const arx::SaveFileModal& modal, LPCWSTR defaultExtension)
{
    std::wstring path = modal.chosenPath;
    const std::wstring name = fileNamePart(path);
    if (defaultExtension != nullptr && !name.empty() && name.find(L'.') == std::wstring::npos) {
        if (*defaultExtension != L'\0') {
            path += L".";
            path += defaultExtension;
        } else if (modal.filterIndex >= 1 && modal.filterIndex <= static_cast<int>(modal.filters.size())) {
            path += patternExtension(modal.filters[modal.filterIndex - 1].pattern);
        }
    }
    return path;
}

} // namespace

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    lastError = 0;
    if (ofn == nullptr || !knownStructSize(ofn->lStructSize)) {
        lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        lastError = CDERR_INITIALIZATION;
        return FALSE;
    }

    // A path that does not fit the caller's buffer is refused in the dialog,
    // which comes up again for another choice, as the platform's does.
    std::wstring path;
    int filterIndex = ofn->nFilterIndex == 0 ? 1 : static_cast<int>(ofn->nFilterIndex);
    for (;;) {
        arx::SaveFileModal modal;
        modal.owner = ofn->hwndOwner;
        modal.title = ofn->lpstrTitle ? ofn->lpstrTitle : L"";
        modal.proposedName.assign(
            ofn->lpstrFile, std::wcslen(ofn->lpstrFile) < ofn->nMaxFile ? std::wcslen(ofn->lpstrFile) : ofn->nMaxFile);
        modal.initialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : L"";
        modal.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : L"";
        modal.filters = parseFilter(ofn->lpstrFilter);
        modal.filterIndex = filterIndex;
        modal.flags = ofn->Flags;
        if (!arx::win::runSaveFileDialog(modal))
            return FALSE;
        filterIndex = modal.filterIndex;
        path = withDefaultExtension(modal, ofn->lpstrDefExt);
        if (path.size() + 1 <= ofn->nMaxFile)
            break;
        MessageBoxW(ofn->hwndOwner, arx::tr(L"The file name is too long."),
                    modal.title.empty() ? arx::tr(L"Save As") : modal.title.c_str(), MB_OK | MB_ICONWARNING);
    }
    std::wmemcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    const std::wstring finalName = fileNamePart(path);
    ofn->nFileOffset = static_cast<WORD>(path.size() - finalName.size());
    const size_t dot = finalName.rfind(L'.');
    ofn->nFileExtension = dot == std::wstring::npos ? 0 : static_cast<WORD>(ofn->nFileOffset + dot + 1);
    ofn->nFilterIndex = static_cast<DWORD>(filterIndex);
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > finalName.size()) {
        std::wmemcpy(ofn->lpstrFileTitle, finalName.c_str(), finalName.size() + 1);
    }
    return TRUE;
}

DWORD CommDlgExtendedError() { return lastError; }
