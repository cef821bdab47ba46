// The seam between the host's core and the person at the screen.
//
// The core (window system, editor) decides every outcome; a front end only
// shows what the core tells it and turns what the person does into input.
// Three things cross the seam:
//   - output: command-line text, errors the host reports about its own input;
//   - modals: whenever the core waits for the person (a message box, the save
//     dialog, an interactive selection, later modal dialogs) it pushes a Modal,
//     tells the front end, and runs its own loop, asking the front end for one
//     input at a time until the modal has ended. The front end hands each
//     input to the modal as a typed answer (a button, a FileChoice, a
//     SelectionInput); how a person gives it (a script line, a click) stays
//     with the front end;
//   - observation: windows created, shown, moved, changed and destroyed, for
//     a front end that mirrors the window system.
// Host-internal: not in host/include, so a module cannot include it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arx/wintypes.h"

namespace arx {

// One thing the core waits for the person to do. The loop that runs it ends
// when end() is called; what the person answered is kept in the subclass and
// summed up by result(). Kinds are plain names so that new kinds need no
// change here: "message box", "save file", "selection", "dialog".
class Modal {
public:
    explicit Modal(std::string kind) : m_kind(std::move(kind)) {}
    virtual ~Modal() = default;
    Modal(const Modal&) = delete;
    Modal& operator=(const Modal&) = delete;

    const std::string& kind() const { return m_kind; }
    bool ended() const { return m_ended; }
    // The loop's result: the control id for message boxes (IDOK, IDYES, ...),
    // 0 when the modal was abandoned because no input could come.
    int result() const { return m_result; }
    void end(int result)
    {
        m_result = result;
        m_ended = true;
    }

private:
    std::string m_kind;
    bool m_ended = false;
    int m_result = 0;
};

// A message box: text, caption and the MB_ style it was asked with.
class MessageBoxModal : public Modal {
public:
    MessageBoxModal(HWND owner, std::wstring text, std::wstring caption, UINT style)
        : Modal("message box"), owner(owner), text(std::move(text)), caption(std::move(caption)), style(style)
    {}
    // The buttons in the order the box shows them, as control ids.
    std::vector<int> buttons() const;
    // "error", "question", "warning", "information", or empty.
    std::wstring iconName() const;

    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT style;
};

// One entry of a save dialog's filter list.
struct FileFilter {
    std::wstring description; // "json 文件 (*.json)"
    std::wstring pattern;     // "*.json"
};

// What the person answers a save dialog: a path, or to cancel.
struct FileChoice {
    bool cancelled = false;
    std::wstring path; // absolute, as chosen: the dialog adds its default extension itself
};

// The save-file dialog. answer() ends it: with 1 and `chosenPath` set for a
// path, with 0 when cancelled.
class SaveFileModal : public Modal {
public:
    SaveFileModal() : Modal("save file") {}
    void answer(const FileChoice& choice);

    HWND owner = nullptr;
    std::wstring title;         // empty: the platform's default title
    std::wstring proposedName;  // the name the dialog starts with
    std::wstring initialFolder; // empty: the current folder
    std::wstring defaultExtension;
    std::vector<FileFilter> filters;
    int filterIndex = 1; // 1-based, as the platform counts
    DWORD flags = 0;
    std::wstring chosenPath; // set by answer() for a chosen path
};

// One thing the person does while a selection waits.
struct SelectionInput {
    enum class Kind {
        kPick,      // picks the entities of `handles`
        kPickLayer, // picks every entity on the layers `text` matches (a wildcard pattern)
        kUnpick,    // takes the entities of `handles` out of the selection again
        kWord,      // `text` typed at the prompt: a keyword, "Last", "Previous", "All" or other input
        kEnter,     // finishes the selection
        kEscape,    // cancels the selection
        kWindow,    // picks the entities inside the rectangle `corners`
        kCrossing,  // picks the entities inside or meeting the rectangle `corners`
    };
    Kind kind = Kind::kEnter;
    std::vector<std::uint64_t> handles; // kPick, kUnpick: entity handles, in the order given
    std::wstring text;                  // kPickLayer, kWord
    // kWindow, kCrossing: two opposite corners (x0, y0, x1, y1) in drawing
    // coordinates of the current space.
    double corners[4] = {0.0, 0.0, 0.0, 0.0};
};

// An interactive entity selection: a prompt, then inputs until the person
// finishes (Enter, or the first pick of a single selection) or cancels
// (Escape). The selection code subclasses this and does the picking.
class SelectionModal : public Modal {
public:
    explicit SelectionModal(std::wstring prompt) : Modal("selection"), prompt(std::move(prompt)) {}
    // Takes one input; false with `error` set when the input is refused, and
    // the modal then keeps waiting.
    [[nodiscard]] virtual bool take(const SelectionInput& input, std::wstring& error) = 0;
    // The entities picked so far, in the order picked (for highlighting).
    virtual std::vector<std::uint64_t> pickedHandles() const { return {}; }

    std::wstring prompt;
};

// Told of the window system's changes; every call comes after the change.
class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    virtual void windowCreated(HWND hwnd) { (void)hwnd; }
    virtual void windowShown(HWND hwnd, bool visible)
    {
        (void)hwnd;
        (void)visible;
    }
    virtual void windowMoved(HWND hwnd) { (void)hwnd; }
    // Text, style or contents changed; the front end repaints what it shows.
    virtual void windowChanged(HWND hwnd) { (void)hwnd; }
    virtual void windowDestroyed(HWND hwnd) { (void)hwnd; }

    // What happened to a dialog as a person sees it: it became visible
    // (kOpened), was hidden and shown again around an editor command
    // (kHidden, kShown), or went (kClosed: `modal` with the dialog's result,
    // IDOK or IDCANCEL; a modeless one has none). The dialog window still
    // exists when told, so its caption can be read.
    enum class DialogChange { kOpened, kHidden, kShown, kClosed };
    virtual void dialogChanged(HWND dialog, DialogChange change, bool modal, int result)
    {
        (void)dialog;
        (void)change;
        (void)modal;
        (void)result;
    }
};

class FrontEnd : public WindowObserver {
public:
    // Command-line text exactly as printed ("\n" starts a new line).
    virtual void print(std::wstring_view text) = 0;
    // A fault of the host's own (an exception caught at dispatch, an input
    // that cannot be carried out); the front end shows it and remembers it.
    virtual void reportError(std::wstring_view text) = 0;
    // A modal was pushed and should be shown; modalEnd after it has ended.
    virtual void modalBegin(Modal& modal) = 0;
    virtual void modalEnd(Modal& modal) = 0;
    // Waits for one input and delivers it; false when no input can come any
    // more (the end of a script), which abandons the waiting modal.
    [[nodiscard]] virtual bool waitForInput() = 0;
};

// The front end in use; never null. Until one is set, a quiet one is used that
// prints nowhere and abandons every modal at once.
FrontEnd& frontEnd();
// Sets the front end (null restores the quiet one). The caller keeps it alive.
void setFrontEnd(FrontEnd* frontEnd);

// The modals now running, innermost last.
const std::vector<Modal*>& modalStack();
Modal* topModal();
// Host internal, for the loop that runs a modal.
void pushModal(Modal& modal);
void popModal(Modal& modal);

} // namespace arx
