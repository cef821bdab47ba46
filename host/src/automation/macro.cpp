// Typing a menu item's macro on the command line.
#include <string>

#include "automation/automation.h"
#include "base/tr.h"
#include "editor/editorsys.h"

namespace arx::automation {

// Splits a macro at blanks and ';' and runs each finished word through runCommand, until one fails
// and is reported. "A;;B C" runs A, then B, and leaves C unrun, because no ending follows it.
void typeMacro(const std::wstring& macro)
{
    std::wstring word;
    for (const wchar_t c : macro) {
        if (c != L' ' && c != L';') {
            word += c;
            continue;
        }
        // Endings in a row, or one at the very start, name no command.
        if (word.empty())
            continue;
        switch (arx::editor::runCommand(word)) {
        case Acad::eOk: break;
        case Acad::eKeyNotFound:
            arx::editor::print(L"\n" + arx::tr(L"Unknown command \"%1\".", {word}) + L"\n");
            return;
        case Acad::eNoDocument:
            arx::editor::print(L"\n" + arx::tr(L"No drawing is open for \"%1\".", {word}) + L"\n");
            return;
        default: arx::editor::print(L"\n" + arx::tr(L"\"%1\" cannot run now.", {word}) + L"\n"); return;
        }
        word.clear();
    }
}

} // namespace arx::automation
