// The seam between the host's core and the person at the screen.
//
// The core (window system, editor) decides every outcome; a front end only
// shows what the core tells it and turns what the person does into input.
// Three things cross the seam:
//   - output: command-line text, errors the host reports about its own input;
//   - modals: whenever the core waits for the person (a message box, the save
//     dialog, an interactive selection, later modal dialogs) it pushes a Modal,
//     tells the front end, and runs its own loop, asking the front end for one
//     input at a time until the modal has ended;
//   - observation: windows created, shown, moved, changed and destroyed, for
//     a front end that mirrors the window system.
// Host-internal: not in host/include, so a module cannot include it.
#pragma once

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

// The save-file dialog. The person either chooses a path (end with 1 after
// setting `chosenPath`) or cancels (end with 0).
class SaveFileModal : public Modal {
public:
    SaveFileModal() : Modal("save file") {}
    HWND owner = nullptr;
    std::wstring title;         // empty: the platform's default title
    std::wstring proposedName;  // the name the dialog starts with
    std::wstring initialFolder; // empty: the current folder
    std::wstring defaultExtension;
    std::vector<FileFilter> filters;
    int filterIndex = 1; // 1-based, as the platform counts
    DWORD flags = 0;
    std::wstring chosenPath; // set by whoever ends it with 1
};

// An interactive entity selection: a prompt, then picks until the person
// finishes (Enter) or cancels (Escape). The selection code subclasses this
// and does the picking; front ends call these entry points.
class SelectionModal : public Modal {
public:
    explicit SelectionModal(std::wstring prompt) : Modal("selection"), prompt(std::move(prompt)) {}
    // Each answers false with `error` set when the input is refused; the
    // modal then keeps waiting.
    virtual bool pickHandles(const std::vector<std::wstring>& handles, std::wstring& error)
    {
        (void)handles;
        error = L"picking is not available";
        return false;
    }
    virtual bool pickLayer(const std::wstring& layer, std::wstring& error)
    {
        (void)layer;
        error = L"picking by layer is not available";
        return false;
    }
    virtual void finish() { end(1); }
    virtual void cancel() { end(0); }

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
    virtual bool waitForInput() = 0;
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

// ---------------------------------------------------------------------------
// Script verbs: what one line of a headless script can say. Parts of the host
// register their own verbs here; the headless front end looks each line up.

// One line of a script, split into words ("double quotes" keep spaces).
struct ScriptLine {
    std::wstring text;              // the line as written
    std::wstring verb;              // the first word
    std::vector<std::wstring> args; // the other words
    int number = 0;                 // 1-based line number
    std::wstring source;            // script file name, or "stdin"
    std::wstring folder;            // folder relative paths are read from
};

// What a verb handler can ask of the front end running it.
class ScriptContext {
public:
    virtual ~ScriptContext() = default;
    // Reports the line as not carried out; the run's exit status becomes 1.
    virtual void fail(const ScriptLine& line, std::wstring_view why) = 0;
    // A path of the line made absolute: "${BIN}" and "${SCRIPT}" expand to
    // the program's and the script's folder; a relative path is read from the
    // script's folder (the working folder for standard input).
    virtual std::wstring resolvePath(const ScriptLine& line, const std::wstring& path) = 0;
    // Writes a transcript line of its own (a newline is added).
    virtual void note(std::wstring_view text) = 0;
    // Asks the run to end after this line.
    virtual void requestQuit() = 0;
};

// When a verb may run. kTopLevel: only when no modal is up. kAnyTime: also
// inside a modal, nested. Any other text: only when the innermost modal is of
// that kind ("message box", "selection", ...).
inline constexpr const char* kTopLevel = "";
inline constexpr const char* kAnyTime = "*";

// Answers false after ctx.fail() when the line cannot be carried out.
using ScriptVerbHandler = bool (*)(ScriptContext& ctx, const ScriptLine& line);

struct ScriptVerb {
    std::wstring verb; // lower case
    std::string when;  // kTopLevel, kAnyTime or a modal kind
    ScriptVerbHandler handler;
    std::wstring usage; // "answer OK|Yes|No|Cancel"
};

// Adds a verb. One verb may be registered for several `when`s (Escape answers
// a selection and, separately, a dialog); a second registration for the same
// verb and `when` replaces the first.
void registerScriptVerb(ScriptVerb verb);
const std::vector<ScriptVerb>& scriptVerbs();

// Registers a verb when the library holding it is loaded:
//   static arx::ScriptVerbRegistrar reg{{L"pick", "selection", &pickLine, L"pick HANDLE..."}};
struct ScriptVerbRegistrar {
    explicit ScriptVerbRegistrar(ScriptVerb verb) { registerScriptVerb(std::move(verb)); }
};

} // namespace arx
