// Modal loops: message boxes and the save dialog, answered through the front
// end while posted messages keep being dispatched.
#include "win/winsys.h"

#include "base/tr.h"
#include "internal.h"

namespace arx::win {

int runModal(Modal& modal)
{
    pushModal(modal);
    frontEnd().modalBegin(modal);
    while (!modal.ended()) {
        pumpMessages();
        if (modal.ended())
            break;
        if (!frontEnd().waitForInput() && !modal.ended())
            modal.end(0);
    }
    popModal(modal);
    frontEnd().modalEnd(modal);
    return modal.result();
}

bool runSaveFileDialog(SaveFileModal& modal) { return runModal(modal) == 1 && !modal.chosenPath.empty(); }

} // namespace arx::win

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    arx::MessageBoxModal box(owner, text ? text : L"", caption ? caption : arx::tr(L"Error"), type);
    return arx::win::runModal(box);
}
