// The current front end and the modal stack.
#include "seam/frontend.h"

#include <algorithm>

#include "arx/winuser.h"

namespace arx {

namespace {

// Used until a front end is set: no one is there to answer.
class QuietFrontEnd : public FrontEnd {
public:
    void print(std::wstring_view) override {}
    void reportError(std::wstring_view) override {}
    void modalBegin(Modal&) override {}
    void modalEnd(Modal&) override {}
    // False tells a loop that waits on a modal that no input can come, so it gives up instead of
    // blocking.
    bool waitForInput() override { return false; }
};

QuietFrontEnd quiet;
// Never null: it starts at the quiet front end and setFrontEnd turns null back into it, so
// frontEnd() dereferences it unchecked.
FrontEnd* current = &quiet;
// Borrowed pointers, so a modal has to be popped before it is destroyed.
std::vector<Modal*> modals;

} // namespace

std::vector<int> MessageBoxModal::buttons() const
{
    // The type is a number within the masked bits, not a set of flags. MB_OK and unknown types
    // share the default.
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

std::wstring MessageBoxModal::iconName() const
{
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return L"error";
    case MB_ICONQUESTION: return L"question";
    case MB_ICONWARNING: return L"warning";
    case MB_ICONINFORMATION: return L"information";
    default: return L"";
    }
}

void SaveFileModal::answer(const FileChoice& choice)
{
    if (choice.cancelled) {
        end(0);
        return;
    }
    // The path is stored before end(), so whoever sees the modal ended finds it.
    chosenPath = choice.path;
    end(1);
}

FrontEnd& frontEnd() { return *current; }
void setFrontEnd(FrontEnd* frontEnd) { current = frontEnd ? frontEnd : &quiet; }

const std::vector<Modal*>& modalStack() { return modals; }
Modal* topModal() { return modals.empty() ? nullptr : modals.back(); }
void pushModal(Modal& modal) { modals.push_back(&modal); }
void popModal(Modal& modal)
{
    // Removes by address, wherever the modal stands; one not on the stack is ignored.
    auto it = std::find(modals.begin(), modals.end(), &modal);
    if (it != modals.end())
        modals.erase(it);
}

} // namespace arx
