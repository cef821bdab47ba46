// Typing a menu item's macro on the command line.
#include <string>

#include "automation/automation.h"
#include "editor/editorsys.h"

namespace arx::automation {

void typeMacro(const std::wstring& macro)
{
    std::wstring word;
    for (const wchar_t c : macro) {
        if (c != L' ' && c != L';') {
            word += c;
            continue;
        }
        if (word.empty())
            continue;
        switch (arx::editor::runCommand(word)) {
        case Acad::eOk: break;
        case Acad::eKeyNotFound: arx::editor::print(L"\nUnknown command \"" + word + L"\".\n"); return;
        case Acad::eNoDocument: arx::editor::print(L"\nNo drawing is open for \"" + word + L"\".\n"); return;
        default: arx::editor::print(L"\n\"" + word + L"\" cannot run now.\n"); return;
        }
        word.clear();
    }
}

} // namespace arx::automation
