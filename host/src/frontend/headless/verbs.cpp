// The verbs of the headless script language and their handlers: drawings,
// modules, commands, the menu bar, posted messages, the answers to message
// boxes, the save dialog and selections, the dialog lines, and quitting. The
// table at the end is the language's reference.
#include "headless/verbs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <limits>
#include <sstream>

#include "arx/keyboard.h"
#include "arx/winuser.h"
#include "arx/wstr.h"
#include "automation/automation.h"
#include "base/textfold.h"
#include "base/utf8.h"
#include "batch/preview.h"
#include "editor/editorsys.h"
#include "headless/headless.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/keyboard.h"
#include "win/listview.h"
#include "win/palettes.h"
#include "win/winsys.h"

namespace arx::headless {

namespace {

[[nodiscard]] bool needArgs(ScriptContext& ctx, const Verb& verb, const ScriptLine& line, std::size_t min,
                            std::size_t max)
{
    // Both bounds are inclusive. Handlers call this before they index line.args, so a short line
    // ends in a usage message rather than a read past the end.
    if (line.args.size() < min || line.args.size() > max) {
        ctx.fail(line, L"usage: " + verb.usage());
        return false;
    }
    return true;
}

bool openLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    std::wstring why;
    // The path is resolved against the script's folder, but the message repeats the word as the
    // script has it.
    if (arx::editor::openDrawing(ctx.resolvePath(line, line.args[0]), why) != Acad::eOk) {
        ctx.fail(line, L"cannot open " + line.args[0] + L": " + why);
        return false;
    }
    return true;
}

bool newLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 0, 0))
        return false;
    // Nothing is reported back by this call, so a wrong count of words is the only way this line
    // fails.
    arx::editor::newDocument();
    return true;
}

bool saveLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 0, 0))
        return false;
    std::wstring why;
    // The document is looked up when the line runs, so the drawing saved is the one the preceding
    // lines left current.
    if (arx::editor::saveDrawing(acDocManagerPtr()->curDocument(), L"", why) != Acad::eOk) {
        ctx.fail(line, L"cannot save: " + why);
        return false;
    }
    return true;
}

bool saveAsLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    std::wstring why;
    // The new path goes through resolvePath like that of openLine, so a relative name lands beside
    // the script, not in the working folder.
    if (arx::editor::saveDrawing(acDocManagerPtr()->curDocument(), ctx.resolvePath(line, line.args[0]), why)
        != Acad::eOk) {
        ctx.fail(line, L"cannot save as " + line.args[0] + L": " + why);
        return false;
    }
    return true;
}

// "a.dxf", "Drawing1.dwg": the titles of the open drawings, for a message.
std::wstring drawingTitles()
{
    std::wstring names;
    // The comma goes before each title but the first, so one drawing gives "a.dxf" in quotes with
    // no stray separator.
    for (AcApDocument* doc : arx::editor::documents())
        names += (names.empty() ? L"\"" : L", \"") + std::wstring(doc->docTitle()) + L"\"";
    return names;
}

// The open drawing whose tab title or path is `name`; fails the line when no
// drawing or several are called so.
AcApDocument* namedDrawing(ScriptContext& ctx, const ScriptLine& line, const std::wstring& name)
{
    // An empty list is told apart from a wrong name, because the message for the latter lists the
    // titles that would have worked.
    const std::vector<AcApDocument*> open = arx::editor::documents();
    if (open.empty()) {
        ctx.fail(line, L"no drawing is open");
        return nullptr;
    }
    // The word is tried both as a title and as a path, so "sub/a.dxf" finds the drawing opened
    // from that folder under the script's.
    const std::wstring path = ctx.resolvePath(line, name);
    std::vector<AcApDocument*> found;
    // Titles and paths must match exactly, case included. A drawing whose file name is empty can
    // be found by its title alone.
    for (AcApDocument* doc : open)
        if (name == doc->docTitle() || (*doc->fileName() != L'\0' && path == doc->fileName()))
            found.push_back(doc);
    if (found.size() == 1)
        return found.front();
    // More than one match is refused rather than guessed at, as when two folders each hold an
    // a.dxf.
    if (found.empty()) {
        ctx.fail(line, L"no open drawing is called \"" + name + L"\"; open: " + drawingTitles());
        return nullptr;
    }
    // The paths are listed here because the titles are what failed to tell the drawings apart.
    std::wstring paths;
    for (AcApDocument* doc : found)
        paths += (paths.empty() ? L"" : L", ") + std::wstring(doc->fileName());
    ctx.fail(line, L"several open drawings are called \"" + name + L"\"; name one by its path: " + paths);
    return nullptr;
}

bool switchLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    // A null answer has already been reported by namedDrawing, so the handler just returns;
    // another fail() would count the line twice.
    AcApDocument* doc = namedDrawing(ctx, line, line.args[0]);
    if (doc == nullptr)
        return false;
    if (acDocManagerPtr()->activateDocument(doc) != Acad::eOk) {
        ctx.fail(line, L"cannot make " + std::wstring(doc->docTitle()) + L" current");
        return false;
    }
    // The new current drawing is announced through the editor's print rather than ctx.note, so it
    // is not marked as one of the front end's own lines.
    arx::editor::print(std::wstring(L"\nThe current drawing is ") + doc->docTitle() + L".\n");
    return true;
}

bool closeDrawingLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 0, 1))
        return false;
    AcApDocument* current = acDocManagerPtr()->curDocument();
    // Without a name the current drawing is meant, which may be null when none is open.
    AcApDocument* doc = line.args.empty() ? current : namedDrawing(ctx, line, line.args[0]);
    if (doc == nullptr) {
        // Only the unnamed case still needs a message: namedDrawing has failed the line already
        // when a name was given.
        if (line.args.empty())
            ctx.fail(line, L"no drawing is open");
        return false;
    }
    // The title is copied before the close, because `doc` must not be used once the document is
    // gone and the messages below still need its name.
    const std::wstring title = doc->docTitle();
    switch (arx::editor::closeDocument(doc)) {
    case Acad::eOk: break;
    case Acad::eLockConflict: ctx.fail(line, L"cannot close " + title + L" while it is locked"); return false;
    default: ctx.fail(line, L"cannot close " + title); return false;
    }
    // The core makes the drawing used before this one current.
    AcApDocument* next = acDocManagerPtr()->curDocument();
    // The current document is asked for after the close, so null here means that the last drawing
    // was closed.
    if (next == nullptr)
        arx::editor::print(L"\nClosed " + title + L"; no drawing is open.\n");
    else
        arx::editor::print(L"\nClosed " + title + L"; the current drawing is " + next->docTitle() + L".\n");
    return true;
}

bool loadLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    std::wstring why;
    // Only kFailed fails the line; the other results of loadModule pass as done.
    if (arx::editor::loadModule(ctx.resolvePath(line, line.args[0]), why) == arx::editor::LoadResult::kFailed) {
        ctx.fail(line, L"cannot load " + line.args[0] + L": " + why);
        return false;
    }
    return true;
}

bool unloadLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    std::wstring why;
    // The path is resolved just as in loadLine, so the same word in a script names the same module
    // for both.
    if (!arx::editor::unloadModule(ctx.resolvePath(line, line.args[0]), why)) {
        ctx.fail(line, L"cannot unload " + line.args[0] + L": " + why);
        return false;
    }
    return true;
}

bool commandLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    // The codes are told apart so that a misspelt name, a missing drawing and a command refused at
    // this moment each get their own message.
    switch (arx::editor::runCommand(line.args[0])) {
    case Acad::eOk: return true;
    case Acad::eKeyNotFound: ctx.fail(line, L"unknown command \"" + line.args[0] + L"\""); return false;
    case Acad::eNoDocument: ctx.fail(line, L"no drawing is open for \"" + line.args[0] + L"\""); return false;
    default: ctx.fail(line, L"\"" + line.args[0] + L"\" cannot run now"); return false;
    }
}

// ----- the menu bar --------------------------------------------------------

bool menuLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    // At least one label is needed, and there is no upper limit because each level of submenu adds
    // one: a menu, then perhaps a submenu, then the item.
    if (!needArgs(ctx, verb, line, 1, std::numeric_limits<std::size_t>::max()))
        return false;
    std::wstring why;
    if (!arx::automation::chooseMenuItem(line.args, why)) {
        ctx.fail(line, why);
        return false;
    }
    return true;
}

bool showMenuLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    // The one word expected is "menu" itself, which dispatchVerb has already used to choose this
    // row.
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    for (const arx::automation::BarMenu& menu : arx::automation::menuBar()) {
        ctx.note(L"| menu \"" + menu.name + L"\"");
        // A separator is written without label or macro, so it cannot be mistaken for an item with
        // empty texts.
        for (const arx::automation::MenuEntry& entry : menu.entries)
            ctx.note(entry.separator ? std::wstring(L"|   separator")
                                     : L"|   item \"" + entry.label + L"\" \"" + entry.macro + L"\"");
    }
    return true;
}

// The modal of kind T on top; fails the line with `none` when there is none.
template <class T>
T* waiting(ScriptContext& ctx, const ScriptLine& line, const wchar_t* none)
{
    // dynamic_cast turns a null pointer into null, so no modal at all and a modal of another kind
    // both end in the same message.
    auto* modal = dynamic_cast<T*>(topModal());
    if (modal == nullptr)
        ctx.fail(line, none);
    return modal;
}

bool answerLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    // The box is fetched before the word is looked at, since the buttons it offers decide whether
    // the answer is allowed.
    auto* box = waiting<MessageBoxModal>(ctx, line, L"no message box is up");
    if (box == nullptr)
        return false;
    static const struct {
        const wchar_t* name;
        int id;
    } answers[] = {{L"ok", IDOK},         {L"cancel", IDCANCEL}, {L"abort", IDABORT}, {L"retry", IDRETRY},
                   {L"ignore", IDIGNORE}, {L"yes", IDYES},       {L"no", IDNO}};
    // Zero can stand for "not found" because the button numbers in the table are all above it.
    // Case is ignored, so "OK" and "ok" are the same answer.
    int id = 0;
    for (auto& a : answers)
        if (_wcsicmp(a.name, line.args[0].c_str()) == 0)
            id = a.id;
    if (id == 0) {
        ctx.fail(line, L"no button is called \"" + line.args[0] + L"\": " + verb.usage());
        return false;
    }
    // A known name is not enough: "yes" to a box with only an OK button would end it with a result
    // its caller never offered.
    bool offered = false;
    for (int b : box->buttons())
        offered = offered || b == id;
    if (!offered) {
        ctx.fail(line, L"the message box has no " + line.args[0] + L" button");
        return false;
    }
    box->end(id);
    return true;
}

// Not a number and out of range are kept apart because postLine reads the first as the name of a
// message and refuses the second.
enum class Number { kOk, kNotANumber, kOutOfRange };

// A number in decimal or 0x hexadecimal, optionally negative, within
// [min, max] (a negative number stands for its two's complement, as the
// platform's unsigned parameters take it).
Number parseNumber(const std::wstring& text, long long min, unsigned long long max, unsigned long long& value)
{
    const bool negative = !text.empty() && text.front() == L'-';
    const wchar_t* digits = text.c_str() + (negative ? 1 : 0);
    // The first character must be a digit because wcstoull would itself skip blanks and take a
    // sign, letting "- 5" or "--5" through.
    if (!std::iswdigit(static_cast<wint_t>(*digits)))
        return Number::kNotANumber;
    wchar_t* end = nullptr;
    // errno is cleared first, since wcstoull sets it on overflow but does not reset it on success.
    errno = 0;
    // Base 0 lets the prefix choose, so "0x10" is 16; by the same rule a leading zero means octal
    // and "010" is 8.
    const unsigned long long magnitude = std::wcstoull(digits, &end, 0);
    // Anything after the digits makes the word no number, so "12ab" is refused whole and not read
    // as 12.
    if (end == nullptr || *end != 0)
        return Number::kNotANumber;
    if (errno == ERANGE)
        return Number::kOutOfRange;
    // "-0" is handled here as plain zero, so it passes even where negative numbers are not
    // allowed.
    if (!negative || magnitude == 0) {
        value = magnitude;
        return magnitude <= max ? Number::kOk : Number::kOutOfRange;
    }
    // Subtracting from unsigned zero gives the size of `min` without signed overflow, even for the
    // lowest value, whose positive counterpart does not fit a long long. With a minimum of 0 every
    // negative number is refused.
    if (min >= 0 || magnitude > 0ULL - static_cast<unsigned long long>(min))
        return Number::kOutOfRange;
    // The unsigned subtraction wraps by definition: "-1" becomes the value with all bits set,
    // which the later casts turn back into -1 for an LPARAM.
    value = 0ULL - magnitude;
    return Number::kOk;
}

// The range of a message number, a WPARAM and an LPARAM.
constexpr long long kMessageMin = 0;
constexpr unsigned long long kMessageMax = std::numeric_limits<UINT>::max();
// The lower bound of LPARAM serves WPARAM as well, so that a script may write -1 for a WPARAM,
// although that type is unsigned.
constexpr long long kParamMin = std::numeric_limits<LPARAM>::min();
constexpr unsigned long long kWParamMax = std::numeric_limits<WPARAM>::max();
constexpr unsigned long long kLParamMax = std::numeric_limits<LPARAM>::max();

// The message, both parameters and the window are all settled before anything is posted, so a line
// that fails has posted nothing. The message may be a number, one of the names listed below or the
// name of a registered message.
bool postLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 2, 4))
        return false;
    unsigned long long number = 0;
    UINT message = 0;
    const Number asNumber = parseNumber(line.args[1], kMessageMin, kMessageMax, number);
    if (asNumber == Number::kOk) {
        message = static_cast<UINT>(number);
    } else if (asNumber == Number::kOutOfRange) {
        ctx.fail(line, L"MESSAGE " + line.args[1] + L" is out of range: 0 to " + std::to_wstring(kMessageMax));
        return false;
    } else {
        // Reached only when the word is no number; a number out of range has failed above and is
        // not taken for a name.
        static const struct {
            const wchar_t* name;
            UINT id;
        } named[] = {{L"WM_CLOSE", WM_CLOSE}, {L"WM_COMMAND", WM_COMMAND}, {L"WM_PAINT", WM_PAINT},
                     {L"WM_USER", WM_USER},   {L"WM_APP", WM_APP},         {L"WM_NULL", WM_NULL}};
        for (auto& n : named)
            if (_wcsicmp(n.name, line.args[1].c_str()) == 0)
                message = n.id;
        // WM_NULL is 0, the same value as "no name matched", so its name has to be tested again.
        // Any other unknown name is registered, and registering one string twice gives the same
        // number, so it meets the number the receiving code registered.
        if (message == 0 && _wcsicmp(line.args[1].c_str(), L"WM_NULL") != 0)
            message = RegisterWindowMessageW(line.args[1].c_str());
    }
    unsigned long long wParam = 0;
    unsigned long long lParam = 0;
    // Shared by both parameters: a missing word leaves the value at 0 and counts as success, while
    // a bad one fails the line.
    auto param = [&](std::size_t at, const wchar_t* name, unsigned long long max, unsigned long long& value) {
        if (line.args.size() <= at)
            return true;
        switch (parseNumber(line.args[at], kParamMin, max, value)) {
        case Number::kOk: return true;
        case Number::kNotANumber: ctx.fail(line, L"WPARAM and LPARAM are numbers"); return false;
        // Leaves the switch for the range message below, the only case that goes on past it.
        case Number::kOutOfRange: break;
        }
        ctx.fail(line, std::wstring(name) + L" " + line.args[at] + L" is out of range: " + std::to_wstring(kParamMin)
                           + L" to " + std::to_wstring(max));
        return false;
    };
    // The second parameter is not looked at once the first has failed, so one line gives one
    // message.
    if (!param(2, L"WPARAM", kWParamMax, wParam) || !param(3, L"LPARAM", kLParamMax, lParam))
        return false;
    HWND hwnd = arx::win::findWindowOfClass(line.args[0]);
    if (hwnd == nullptr) {
        ctx.fail(line, L"no window of class \"" + line.args[0] + L"\"");
        return false;
    }
    // The message is only queued here. At the top level the run loop delivers it before the next
    // line is read.
    PostMessageW(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return true;
}

bool quitLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 0, 0))
        return false;
    // This only sets a flag. The run loop stops at its next test of it, and a modal still waiting
    // gets false from waitForInput.
    ctx.requestQuit();
    return true;
}

SaveFileModal* waitingSaveDialog(ScriptContext& ctx, const ScriptLine& line)
{
    return waiting<SaveFileModal>(ctx, line, L"no save dialog is up");
}

SelectionModal* waitingSelection(ScriptContext& ctx, const ScriptLine& line)
{
    return waiting<SelectionModal>(ctx, line, L"no selection is waiting");
}

bool saveFileLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    // The dialog is looked for before the words are counted, so without one the line says so
    // instead of showing the usage.
    SaveFileModal* modal = waitingSaveDialog(ctx, line);
    if (modal == nullptr || !needArgs(ctx, verb, line, 1, 1))
        return false;
    // Only the exact lower-case word cancels. A file of that name can still be chosen as
    // "./cancel", which resolvePath turns into a full path.
    if (line.args[0] == L"cancel")
        modal->answer({.cancelled = true, .path = L""});
    else
        modal->answer({.cancelled = false, .path = ctx.resolvePath(line, line.args[0])});
    return true;
}

// Hands the input to the selection; a refused input fails the line.
[[nodiscard]] bool give(ScriptContext& ctx, const ScriptLine& line, SelectionModal& modal, const SelectionInput& input)
{
    std::wstring error;
    // The selection itself judges the input and supplies the text of the refusal, so the rules on
    // what may be picked are not repeated here.
    if (!modal.take(input, error)) {
        ctx.fail(line, error);
        return false;
    }
    return true;
}

// Entity handles are written in hexadecimal, as the drawing file has them.
[[nodiscard]] bool parseHandles(ScriptContext& ctx, const ScriptLine& line, std::vector<std::uint64_t>& handles)
{
    if (line.args.empty()) {
        ctx.fail(line, L"no handle given");
        return false;
    }
    for (const std::wstring& w : line.args) {
        wchar_t* end = nullptr;
        // Base 16 reads "1F" as 31 with or without a 0x prefix.
        const unsigned long long value = std::wcstoull(w.c_str(), &end, 16);
        // Zero is refused along with malformed words. Handles read before a bad word stay in the
        // vector, but the callers give up the whole input, so nothing is picked in part.
        if (w.empty() || end == nullptr || *end != L'\0' || value == 0) {
            ctx.fail(line, L"not a handle: " + w);
            return false;
        }
        handles.push_back(value);
    }
    return true;
}

bool pickLine(ScriptContext& ctx, const Verb&, const ScriptLine& line)
{
    SelectionModal* modal = waitingSelection(ctx, line);
    SelectionInput input{.kind = SelectionInput::Kind::kPick, .handles = {}, .text = {}};
    // The order matters: the modal must exist, then parseHandles fills input.handles, and only
    // then is the input handed over. Each step reports its own failure and stops the rest.
    return modal != nullptr && parseHandles(ctx, line, input.handles) && give(ctx, line, *modal, input);
}

bool unpickLine(ScriptContext& ctx, const Verb&, const ScriptLine& line)
{
    SelectionModal* modal = waitingSelection(ctx, line);
    SelectionInput input{.kind = SelectionInput::Kind::kUnpick, .handles = {}, .text = {}};
    // The same chain as in pickLine; the kind alone tells the selection to take the entities out
    // instead of adding them.
    return modal != nullptr && parseHandles(ctx, line, input.handles) && give(ctx, line, *modal, input);
}

// A line of one word handed to the selection as `kind`; `why` when the line
// has another count of words.
[[nodiscard]] bool oneWordLine(ScriptContext& ctx, const ScriptLine& line, SelectionInput::Kind kind,
                               const wchar_t* why)
{
    SelectionModal* modal = waitingSelection(ctx, line);
    if (modal == nullptr)
        return false;
    // The caller's text is used here instead of the usage line, so the message can say which kind
    // of word was expected.
    if (line.args.size() != 1) {
        ctx.fail(line, why);
        return false;
    }
    return give(ctx, line, *modal, {.kind = kind, .handles = {}, .text = line.args[0]});
}

bool pickLayerLine(ScriptContext& ctx, const Verb&, const ScriptLine& line)
{
    // The name goes on as written; matching it against layers is left to the selection.
    return oneWordLine(ctx, line, SelectionInput::Kind::kPickLayer, L"give one layer name");
}

bool keywordLine(ScriptContext& ctx, const Verb&, const ScriptLine& line)
{
    return oneWordLine(ctx, line, SelectionInput::Kind::kWord, L"give one word");
}

// A line of no words handed to the selection as `kind`.
[[nodiscard]] bool keyPressLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line, SelectionInput::Kind kind)
{
    // As in oneWordLine, a missing selection is reported before a wrong count of words.
    SelectionModal* modal = waitingSelection(ctx, line);
    if (modal == nullptr)
        return false;
    // Words after the verb are refused rather than ignored, so a line such as "enter 5" cannot
    // finish the selection by mistake.
    if (!line.args.empty()) {
        ctx.fail(line, std::wstring(verb.name) + L" takes no words");
        return false;
    }
    return give(ctx, line, *modal, {.kind = kind, .handles = {}, .text = {}});
}

bool enterLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    return keyPressLine(ctx, verb, line, SelectionInput::Kind::kEnter);
}

bool escapeLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    return keyPressLine(ctx, verb, line, SelectionInput::Kind::kEscape);
}

// ----- dialogs -----------------------------------------------------------------

// How a dialog line reaches the dialog: by the mouse (a click, which works
// whatever the dialog answers to the keep-focus query) or by the keyboard.
enum class Input { kMouse, kKeyboard };

// The caption of a dialog, quoted, for messages.
std::wstring quotedCaption(HWND dialog) { return L"\"" + arx::win::windowText(dialog) + L"\""; }

// The dialog the line works in, with the pointer taken to be over it; fails
// the line when there is none. This is where keyboard input at the top level
// is sent either to a modeless dialog or to the command line: the dialog is
// asked the keep-focus query (with the pointer over it), and one that does
// not keep the focus loses it to the command line, which refuses the line.
// A modal dialog always has the keyboard.
HWND focusedDialog(ScriptContext& ctx, const ScriptLine& line, Input input = Input::kMouse)
{
    HWND dialog = arx::win::focusDialog();
    if (dialog == nullptr) {
        ctx.fail(line, L"no dialog is up");
        return nullptr;
    }
    // The pointer goes to the middle of the window. If the rectangle cannot be had, it stays where
    // it was.
    RECT r{};
    if (GetWindowRect(dialog, &r))
        arx::win::setPointer({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    // The tests run from left to right, so the dialog is asked only for a keyboard line and only
    // when no modal dialog is on top; mouse lines never reach the query.
    if (input == Input::kKeyboard && dynamic_cast<arx::win::DialogModal*>(topModal()) == nullptr
        && !arx::win::dialogKeepsFocus(dialog)) {
        // Walks up from the focused window through its parents. The focus moves to the main window
        // only if it lay in this dialog, so a focus held elsewhere is left alone.
        for (HWND h = GetFocus(); h != nullptr; h = GetParent(h))
            if (h == dialog) {
                SetFocus(arx::win::mainWindow());
                break;
            }
        ctx.fail(line, L"the dialog " + quotedCaption(dialog)
                           + L" does not keep the keyboard focus; the keys went to the command line");
        return nullptr;
    }
    return dialog;
}

bool dialogsLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 0, 0))
        return false;
    const std::vector<HWND> open = arx::win::openDialogs();
    if (open.empty()) {
        ctx.note(L"| no dialog is open");
        return true;
    }
    // Asked once before the loop; the star in the list marks this dialog, the one the dialog lines
    // work in.
    const HWND working = arx::win::focusDialog();
    int number = 0;
    for (HWND dialog : open) {
        std::wstring row = L"| " + std::to_wstring(++number) + L" " + quotedCaption(dialog);
        // The whole stack is searched, not just its top, so a modal dialog covered by a message
        // box is still marked modal.
        for (Modal* m : modalStack())
            if (auto* run = dynamic_cast<arx::win::DialogModal*>(m); run != nullptr && run->dialog == dialog)
                row += L" modal";
        // Hidden dialogs are listed and keep their number, because dialogLine counts through the
        // same list.
        if (!IsWindowVisible(dialog))
            row += L" hidden";
        if (dialog == working)
            row += L" *";
        ctx.note(row);
    }
    return true;
}

// A decimal number of at least `min`; fails the line naming `what` otherwise.
[[nodiscard]] bool parseCount(ScriptContext& ctx, const ScriptLine& line, const std::wstring& text, const wchar_t* what,
                              int min, int& value)
{
    wchar_t* end = nullptr;
    errno = 0;
    const long n = std::wcstol(text.c_str(), &end, 10);
    // The digit test refuses the blanks and signs wcstol would skip, so "+3" fails. The upper
    // limit is checked before the cast because a long may be wider than an int.
    if (text.empty() || !std::iswdigit(static_cast<wint_t>(text[0])) || *end != L'\0' || errno == ERANGE || n < min
        || n > std::numeric_limits<int>::max()) {
        ctx.fail(line, std::wstring(what) + L" " + text + L" is not a number from " + std::to_wstring(min));
        return false;
    }
    value = static_cast<int>(n);
    return true;
}

bool dialogLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    int number = 0;
    if (!parseCount(ctx, line, line.args[0], L"dialog", 1, number))
        return false;
    const std::vector<HWND> open = arx::win::openDialogs();
    // parseCount has made the number at least 1, so neither the cast nor the subtraction below can
    // wrap round.
    if (static_cast<std::size_t>(number) > open.size()) {
        ctx.fail(line, L"there is no dialog " + line.args[0] + L"; " + std::to_wstring(open.size())
                           + L" open (see \"dialogs\")");
        return false;
    }
    HWND dialog = open[static_cast<std::size_t>(number) - 1];
    // A person cannot click a hidden dialog, so the line is refused although the number is valid.
    if (!IsWindowVisible(dialog)) {
        ctx.fail(line, L"dialog " + line.args[0] + L" " + quotedCaption(dialog) + L" is hidden");
        return false;
    }
    arx::win::activateDialog(dialog);
    // The click gives the dialog the focus, unless one of its controls has it.
    bool inside = false;
    // If the focus is already on one of the dialog's controls it stays there, so clicking the
    // dialog again does not take the caret out of an edit box.
    for (HWND h = GetFocus(); h != nullptr && !inside; h = GetParent(h))
        inside = h == dialog;
    if (!inside)
        SetFocus(dialog);
    // The pointer is left over the dialog, as it would be after a real click.
    RECT r{};
    if (GetWindowRect(dialog, &r))
        arx::win::setPointer({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return true;
}

// Window class names do not depend on case, so they are folded; the names the callers compare with
// must be in lower case for the same reason.
std::wstring classOf(HWND hwnd) { return arx::foldCase(arx::win::className(hwnd)); }

// The control ID of the focused dialog, of the window class `cls` (folded
// case) unless empty; fails the line when there is none.
HWND dialogControl(ScriptContext& ctx, const ScriptLine& line, const std::wstring& id, const std::wstring& cls,
                   const wchar_t* kind, Input input = Input::kMouse)
{
    // `input` is passed through because only keyboard lines can be refused for the focus. With the
    // default, a dialog that gives up the focus can still be clicked.
    HWND dialog = focusedDialog(ctx, line, input);
    int number = 0;
    // The dialog is tested first so that its absence is the only thing reported. Control numbers
    // start from 0, unlike dialog and row numbers.
    if (dialog == nullptr || !parseCount(ctx, line, id, L"control id", 0, number))
        return nullptr;
    // Only direct children of the dialog are found by number, which is also the set of controls
    // showLine prints.
    HWND control = GetDlgItem(dialog, number);
    if (control == nullptr) {
        ctx.fail(line, L"the dialog has no control " + id);
        return nullptr;
    }
    // The class check keeps a line from sending a control messages meant for another kind: "press
    // 5" on an edit box says that control 5 is no button.
    if (!cls.empty() && classOf(control) != cls) {
        ctx.fail(line, L"control " + id + L" is no " + kind);
        return nullptr;
    }
    return control;
}

bool typeLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 2, 2))
        return false;
    // Typing is the one control line that goes by the keyboard, so it fails if the dialog hands
    // its focus to the command line.
    HWND edit = dialogControl(ctx, line, line.args[0], L"edit", L"edit box", Input::kKeyboard);
    if (edit == nullptr)
        return false;
    // Messages sent directly would reach a disabled or hidden edit box as well, so what a person
    // could not do is refused here.
    if (!IsWindowEnabled(edit) || !IsWindowVisible(edit)) {
        ctx.fail(line, L"edit box " + line.args[0] + L" is disabled or hidden");
        return false;
    }
    // Selecting from 0 to -1 marks the whole text, so the next message replaces it all; without
    // this the new text would go in at the caret.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(line.args[1].c_str()));
    return true;
}

bool pressLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    HWND button = dialogControl(ctx, line, line.args[0], L"button", L"button");
    if (button == nullptr)
        return false;
    // BM_CLICK is sent straight to the button, so the state a mouse click would depend on is
    // checked first, with a message for each case.
    if (!IsWindowVisible(button)) {
        ctx.fail(line, L"button " + line.args[0] + L" is hidden");
        return false;
    }
    if (!IsWindowEnabled(button)) {
        ctx.fail(line, L"button " + line.args[0] + L" is disabled");
        return false;
    }
    // The call returns only after the button's handler has run. If that handler opens a modal, the
    // script's next lines are read by the modal's loop before this line is finished.
    SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

bool selectLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    // The list's number alone is enough; with no rows the vector below stays empty, which clears
    // the selection.
    if (!needArgs(ctx, verb, line, 1, std::numeric_limits<std::size_t>::max()))
        return false;
    HWND list = dialogControl(ctx, line, line.args[0], L"syslistview32", L"list");
    if (list == nullptr)
        return false;
    std::vector<int> rows;
    // All rows are parsed before the list is touched, so one bad word leaves the selection as it
    // was.
    for (std::size_t i = 1; i < line.args.size(); ++i) {
        int row = 0;
        if (!parseCount(ctx, line, line.args[i], L"row", 1, row))
            return false;
        // Rows count from 1 in the script, as showLine prints them, and from 0 in the list: row 3
        // becomes index 2.
        rows.push_back(row - 1);
    }
    // selectRows says why it refused, and each reason gets its own message; those cases leave the
    // switch and share the false below.
    switch (arx::win::selectRows(list, rows)) {
    case arx::win::SelectRowsResult::kOk: return true;
    case arx::win::SelectRowsResult::kNotAList: ctx.fail(line, L"control " + line.args[0] + L" is no list"); break;
    case arx::win::SelectRowsResult::kNoSuchRow: ctx.fail(line, L"list " + line.args[0] + L" has no such row"); break;
    case arx::win::SelectRowsResult::kSingleSelection:
        ctx.fail(line, L"list " + line.args[0] + L" selects one row at most");
        break;
    }
    return false;
}

bool dblclickLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 2, 3))
        return false;
    // The third word must be exactly "ctrl"; any other would otherwise be taken for a plain
    // double-click without notice.
    if (line.args.size() == 3 && line.args[2] != L"ctrl") {
        ctx.fail(line, L"usage: " + verb.usage());
        return false;
    }
    HWND list = dialogControl(ctx, line, line.args[0], L"syslistview32", L"list");
    int row = 0;
    // The row is parsed only if the list was found, so a line with two mistakes reports the first
    // alone.
    if (list == nullptr || !parseCount(ctx, line, line.args[1], L"row", 1, row))
        return false;
    // The row goes from 1-based to 0-based here too, and the mere presence of the third word,
    // checked above, means that Control is held.
    if (!arx::win::doubleClickRow(list, row - 1, line.args.size() == 3)) {
        ctx.fail(line, L"control " + line.args[0] + L" is no list");
        return false;
    }
    return true;
}

// Enter or Escape to the dialog that has the focus.
[[nodiscard]] bool dialogKeyLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line, int key)
{
    if (!needArgs(ctx, verb, line, 0, 0))
        return false;
    // A key goes to whatever has the focus, so the keyboard route is used and a modeless dialog
    // may lose the key to the command line.
    HWND dialog = focusedDialog(ctx, line, Input::kKeyboard);
    return dialog != nullptr && arx::win::dialogKey(dialog, key);
}

bool dialogEnterLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    return dialogKeyLine(ctx, verb, line, VK_RETURN);
}

bool dialogEscapeLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    return dialogKeyLine(ctx, verb, line, VK_ESCAPE);
}

bool closeLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 0, 0))
        return false;
    // The close box is a mouse target, so the dialog is not asked whether it keeps the focus.
    HWND dialog = focusedDialog(ctx, line);
    if (dialog == nullptr)
        return false;
    // WM_CLOSE is a request that the dialog's own procedure answers; the line counts as done once
    // the message has been handled, whether or not the dialog went away.
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    return true;
}

bool showLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 0, 0))
        return false;
    HWND dialog = focusedDialog(ctx, line);
    if (dialog == nullptr)
        return false;
    ctx.note(L"| dialog \"" + arx::win::windowText(dialog) + L"\"");
    // The list holds windows of every parent, so it is filtered down to the dialog's direct
    // children; controls nested deeper are not printed.
    for (HWND c : arx::win::windows()) {
        if (GetParent(c) != dialog)
            continue;
        // The number printed first is the one that type, press, select and dblclick take as ID.
        std::wstring row =
            L"| " + std::to_wstring(GetDlgCtrlID(c)) + L" " + classOf(c) + L" \"" + arx::win::windowText(c) + L"\"";
        if (!IsWindowVisible(c))
            row += L" hidden";
        if (!IsWindowEnabled(c))
            row += L" disabled";
        ctx.note(row);
        arx::win::ListViewContents list;
        // The call answers false for a control that is no list, which then needs nothing more than
        // its row.
        if (!arx::win::listViewContents(c, list))
            continue;
        std::wstring head = L"|   columns:";
        for (const auto& column : list.columns)
            head += L" \"" + column.title + L"\"";
        ctx.note(head);
        // Rows are numbered from 1 so that a printed number can be used as it stands in select and
        // dblclick.
        for (std::size_t r = 0; r < list.rows.size(); ++r) {
            std::wstring cells = L"|   " + std::to_wstring(r + 1) + L":";
            for (const auto& cell : list.rows[r].cells)
                cells += L" \"" + cell + L"\"";
            // The state holds several flags in one number, so the selected bit is masked out
            // rather than compared.
            if (list.rows[r].state & LVIS_SELECTED)
                cells += L" selected";
            ctx.note(cells);
        }
    }
    return true;
}

// ----- the palette set and its pane ------------------------------------------

// The palette set the palette lines address: the first one made; fails the
// line when there is none.
CAdUiPaletteSet* workingPaletteSet(ScriptContext& ctx, const ScriptLine& line)
{
    // The palette lines carry no name, so with several sets open all of them work on the front
    // one.
    const std::vector<CAdUiPaletteSet*> sets = arx::win::paletteSets();
    if (sets.empty()) {
        ctx.fail(line, L"no palette set is open");
        return nullptr;
    }
    return sets.front();
}

// The window the set's shown palette holds (the tool pane); fails the line
// when the set is hidden or its palette holds none.
HWND workingPane(ScriptContext& ctx, const ScriptLine& line)
{
    CAdUiPaletteSet* set = workingPaletteSet(ctx, line);
    if (set == nullptr)
        return nullptr;
    // A hidden set is told apart from an empty one, because the pane may well exist while nobody
    // can see it.
    if (!set->IsWindowVisible()) {
        ctx.fail(line, L"the palette set \"" + arx::win::windowText(set->m_hWnd) + L"\" is hidden");
        return nullptr;
    }
    // The active palette may be null and may hold no visible window; both fall through to the last
    // message. Otherwise the first visible child of the palette is the pane.
    CAdUiPalette* palette = set->GetActivePalette();
    if (palette != nullptr)
        for (HWND w : arx::win::windows())
            if (GetParent(w) == palette->m_hWnd && IsWindowVisible(w))
                return w;
    ctx.fail(line, L"the palette set shows no pane");
    return nullptr;
}

// The working pane once its pending paint has run, with its client rectangle:
// what its picture shows is then up to date.
HWND paintedPane(ScriptContext& ctx, const ScriptLine& line, RECT& client)
{
    HWND pane = workingPane(ctx, line);
    if (pane == nullptr)
        return nullptr;
    // UpdateWindow runs a waiting paint at once instead of leaving it for the message loop.
    // Without it the picture read next could still show the state before the last line.
    UpdateWindow(pane);
    GetClientRect(pane, &client);
    return pane;
}

// A whole number within [min, max]; fails the line otherwise.
[[nodiscard]] bool wholeNumber(ScriptContext& ctx, const ScriptLine& line, const std::wstring& word, long min, long max,
                               long& out)
{
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(word.c_str(), &end, 10);
    // Unlike parseCount this takes negative numbers, which the wheel line needs. The test for an
    // empty word comes first, and errno catches numbers too large for a long.
    if (word.empty() || *end != L'\0' || errno != 0 || value < min || value > max) {
        ctx.fail(line, L"\"" + word + L"\" is not a whole number from " + std::to_wstring(min) + L" to "
                           + std::to_wstring(max));
        return false;
    }
    out = value;
    return true;
}

std::wstring rectText(const RECT& r)
{
    // The right and bottom edges are printed as stored, so a rectangle 200 wide from the left edge
    // reads (0,0)-(200,40).
    return L"(" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L")-(" + std::to_wstring(r.right) + L","
           + std::to_wstring(r.bottom) + L")";
}

std::wstring colourText(COLORREF c)
{
    // Eight characters hold the #, six digits and the closing zero. A COLORREF keeps red in its
    // lowest byte, so the parts are taken out one by one: 0x0000FF prints as #FF0000.
    wchar_t text[8];
    std::swprintf(text, 8, L"#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

bool resizeLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    long width = 0, height = 0;
    // The count is checked first because the two parses index the words, and || stops at the first
    // failure.
    if (!needArgs(ctx, verb, line, 2, 2) || !wholeNumber(ctx, line, line.args[0], 1, 10000, width)
        || !wholeNumber(ctx, line, line.args[1], 1, 10000, height))
        return false;
    CAdUiPaletteSet* set = workingPaletteSet(ctx, line);
    if (set == nullptr)
        return false;
    // The two zeros for the position are ignored because of SWP_NOMOVE, and the null window
    // because of SWP_NOZORDER: only the size changes.
    set->SetWindowPos(nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool paletteCloseLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    // The one word is "close" itself; dispatchVerb chose this row by it.
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    CAdUiPaletteSet* set = workingPaletteSet(ctx, line);
    if (set == nullptr)
        return false;
    const RECT box = set->closeBox();
    // An empty box has no point to click, so both this and a hidden set are refused, and the
    // message is chosen by asking for the visibility again.
    if (!set->IsWindowVisible() || IsRectEmpty(&box)) {
        ctx.fail(line, set->IsWindowVisible() ? L"the palette set has no close box" : L"the palette set is hidden");
        return false;
    }
    // The click goes to the middle of the box through the ordinary mouse route, so the set hides
    // itself by its own handling and not by a call from here.
    return arx::win::click(set->m_hWnd, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
}

// One drawing operation as a transcript line.
std::wstring opText(const arx::win::DrawOp& op)
{
    using arx::win::DrawKind;
    // Each kind prints only the fields that mean something for it; a new kind needs a case here or
    // it comes out as "?".
    switch (op.kind) {
    case DrawKind::Fill: return L"fill " + rectText(op.rect) + L" " + colourText(op.colour);
    case DrawKind::Frame: return L"frame " + rectText(op.rect) + L" " + colourText(op.colour);
    case DrawKind::Line:
        return L"line (" + std::to_wstring(op.from.x) + L"," + std::to_wstring(op.from.y) + L")->("
               + std::to_wstring(op.to.x) + L"," + std::to_wstring(op.to.y) + L") " + colourText(op.colour);
    case DrawKind::Text: {
        std::wstring text = L"text \"" + op.text + L"\" " + rectText(op.rect) + L" " + colourText(op.colour);
        // Weights of FW_BOLD and above are marked; lighter ones print nothing.
        if (op.font.weight >= FW_BOLD)
            text += L" bold";
        return text;
    }
    case DrawKind::Image:
        return L"image " + std::to_wstring(op.image) + L" icon " + std::to_wstring(op.iconId) + L" "
               + rectText(op.rect);
    case DrawKind::Blit: return L"blit " + rectText(op.rect);
    }
    return L"?";
}

bool showPaneLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    RECT client{};
    // The pane is looked for only if the count of words is right. Either failure has been reported
    // by then, so null needs no message of its own.
    HWND pane = needArgs(ctx, verb, line, 1, 1) ? paintedPane(ctx, line, client) : nullptr;
    if (pane == nullptr)
        return false;
    ctx.note(L"| pane " + std::to_wstring(GetDlgCtrlID(pane)) + L" " + classOf(pane) + L" " + rectText(client));
    for (const arx::win::DrawOp& op : arx::win::windowPicture(pane)) {
        RECT shown{};
        // What the clip hides is not shown; a blit is listed for where it lands.
        if (op.kind != arx::win::DrawKind::Blit && !IntersectRect(&shown, &op.rect, &op.clip))
            continue;
        ctx.note(L"|   " + opText(op));
    }
    // After the painted picture come the pane's child windows, such as a scroll bar, which are
    // windows of their own and have no entry among its drawing operations.
    for (HWND c : arx::win::windows()) {
        if (GetParent(c) != pane)
            continue;
        RECT r{};
        GetWindowRect(c, &r);
        RECT origin{};
        GetWindowRect(pane, &origin);
        // Both rectangles are in screen coordinates; subtracting the pane's corner makes the
        // result independent of where the palette stands. A child at (510,300) in a pane at
        // (500,100) prints from (10,200).
        OffsetRect(&r, -origin.left, -origin.top);
        std::wstring row = L"|   " + std::to_wstring(GetDlgCtrlID(c)) + L" " + classOf(c) + L" " + rectText(r);
        // classOf answers in folded case, so the comparison has to ignore case as well.
        if (_wcsicmp(classOf(c).c_str(), L"ScrollBar") == 0) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_ALL;
            // The scroll values are added only if the control gives them; otherwise the row is
            // printed without them.
            if (GetScrollInfo(c, SB_CTL, &info))
                row += L" range " + std::to_wstring(info.nMin) + L".." + std::to_wstring(info.nMax) + L" page "
                       + std::to_wstring(info.nPage) + L" position " + std::to_wstring(info.nPos);
        }
        if (!IsWindowVisible(c))
            row += L" hidden";
        if (!IsWindowEnabled(c))
            row += L" disabled";
        ctx.note(row);
    }
    return true;
}

bool clickLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    RECT client{};
    // The pane is painted first, so the text is looked for where it stands now and not where it
    // stood before the last scroll.
    HWND pane = needArgs(ctx, verb, line, 1, 1) ? paintedPane(ctx, line, client) : nullptr;
    if (pane == nullptr)
        return false;
    const arx::win::Picture& picture = arx::win::windowPicture(pane);
    // The last drawing of the text wins: it lies over the ones before.
    for (auto op = picture.rbegin(); op != picture.rend(); ++op) {
        RECT shown{}, inside{};
        // The text must match whole and have some part left after cutting it by its clip and by
        // the client area; otherwise an earlier drawing of the same text is tried.
        if (op->kind != arx::win::DrawKind::Text || op->text != line.args[0]
            || !IntersectRect(&shown, &op->rect, &op->clip) || !IntersectRect(&inside, &shown, &client))
            continue;
        // The middle of the visible part is clicked, not that of the whole text. With text at
        // (0,190)-(100,210) in a pane 200 high, the visible part ends at 200 and the click lands
        // on (50,195).
        return arx::win::click(pane, {(inside.left + inside.right) / 2, (inside.top + inside.bottom) / 2});
    }
    ctx.fail(line, L"\"" + line.args[0]
                       + L"\" is not shown in the pane (scrolled away, in a collapsed group, or no such item)");
    return false;
}

bool wheelLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    long notches = 0;
    // The limits keep the product with WHEEL_DELTA below small, and the sign gives the direction.
    if (!needArgs(ctx, verb, line, 1, 1) || !wholeNumber(ctx, line, line.args[0], -100, 100, notches))
        return false;
    HWND pane = workingPane(ctx, line);
    if (pane == nullptr)
        return false;
    // The pane's middle is given in screen coordinates, as GetWindowRect has them; the clicks in
    // this file use the window's own coordinates.
    RECT r{};
    GetWindowRect(pane, &r);
    // One notch is WHEEL_DELTA, 120, so "wheel -2" sends -240.
    return arx::win::mouseWheel(pane, static_cast<int>(notches) * WHEEL_DELTA,
                                {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// The export preview: the export's features and findings as "| " lines;
// nothing is changed.
bool previewLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 1, 1))
        return false;
    arx::batch::Preview preview;
    std::string why;
    // The preview code works with UTF-8 strings, so the path is converted on the way in and its
    // messages on the way back.
    if (!arx::batch::readPreview(arx::toUtf8(ctx.resolvePath(line, line.args[0])), preview, why)) {
        ctx.fail(line, arx::fromUtf8(why));
        return false;
    }
    // The findings have to be worked out before the printing, which writes the features and the
    // findings together.
    arx::batch::findProblems(preview);
    // The preview is printed into a string first and then cut into lines, so that each one becomes
    // a transcript line with its own mark.
    std::ostringstream text;
    arx::batch::printPreview(preview, text);
    std::istringstream lines(text.str());
    for (std::string l; std::getline(lines, l);)
        ctx.note(L"| " + arx::fromUtf8(l));
    return true;
}

// The user manual, as the build puts it beside the program (manual.md), as
// "| " lines.
bool manualLine(ScriptContext& ctx, const Verb& verb, const ScriptLine& line)
{
    if (!needArgs(ctx, verb, line, 0, 0))
        return false;
    // The manual is looked for beside the program, not in the script's or the working folder, so
    // the line works wherever the script lies.
    const std::string path = arx::toUtf8(programFolder()) + "/manual.md";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ctx.fail(line, L"the manual is not beside the program: " + arx::fromUtf8(path));
        return false;
    }
    // The manual is copied line by line as it is read, with nothing kept in memory but the current
    // line.
    for (std::string l; std::getline(in, l);)
        ctx.note(L"| " + arx::fromUtf8(l));
    return true;
}

// The reference: one row per verb, in the order docs/headless.md lists them.
constexpr Verb kVerbs[] = {
    {L"open", L"PATH", kTopLevel, L"opens the drawing file as a new current document", &openLine},
    {L"new", L"", kTopLevel, L"makes a new empty drawing the current document", &newLine},
    {L"save", L"", kTopLevel, L"saves the current drawing to its file", &saveLine},
    {L"saveas", L"PATH", kTopLevel, L"saves the current drawing to PATH, which becomes its file", &saveAsLine},
    {L"switch", L"NAME", kTopLevel, L"makes the open drawing of that tab title or path the current document",
     &switchLine},
    {L"closedrawing", L"[NAME]", kTopLevel, L"closes that drawing (none: the current one), discarding its changes",
     &closeDrawingLine},
    {L"load", L"PATH", kTopLevel, L"loads a module file: attach, version check, initialise", &loadLine},
    {L"unload", L"PATH", kTopLevel, L"unloads a loaded module", &unloadLine},
    {L"command", L"NAME", kTopLevel, L"types the command's name on the command line", &commandLine},
    {L"menu", L"LABEL...", kTopLevel, L"chooses the menu item the labels name from the menu bar down", &menuLine},
    {L"show", L"menu", kAnyTime, L"prints the menu bar: each menu with its items and separators", &showMenuLine},
    {L"post", L"CLASS MESSAGE [WPARAM [LPARAM]]", kAnyTime, L"posts a message to the first window of that class",
     &postLine},
    {L"answer", L"OK|Yes|No|Cancel|Abort|Retry|Ignore", "message box",
     L"presses a button of the message box that is up", &answerLine},
    {L"savefile", L"PATH|cancel", "save file", L"chooses PATH in the save dialog, or cancels it", &saveFileLine},
    {L"pick", L"HANDLE...", "selection", L"picks the entities of those handles (hexadecimal)", &pickLine},
    {L"picklayer", L"LAYER", "selection", L"picks every accepted entity on the layers the name matches",
     &pickLayerLine},
    {L"unpick", L"HANDLE...", "selection", L"takes picked entities out of the selection again", &unpickLine},
    {L"keyword", L"WORD", "selection", L"types a word at the selection's prompt", &keywordLine},
    {L"enter", L"", "selection", L"finishes the selection (Enter)", &enterLine},
    {L"escape", L"", "selection", L"cancels the selection (Escape)", &escapeLine},
    {L"dialogs", L"", kAnyTime, L"prints the open dialogs, numbered in the order they opened", &dialogsLine},
    {L"dialog", L"N", kTopLevel, L"clicks modeless dialog N: the dialog lines address it from now on", &dialogLine},
    {L"type", L"ID TEXT", "dialog", L"replaces the text of edit box ID in the modal dialog", &typeLine},
    {L"type", L"ID TEXT", kTopLevel, L"replaces the text of edit box ID in the modeless dialog", &typeLine},
    {L"press", L"ID", "dialog", L"clicks button ID of the modal dialog", &pressLine},
    {L"press", L"ID", kTopLevel, L"clicks button ID of the modeless dialog", &pressLine},
    {L"select", L"ID [ROW...]", "dialog", L"makes those rows of list ID the selection (none: clears it)", &selectLine},
    {L"select", L"ID [ROW...]", kTopLevel, L"the same in the modeless dialog", &selectLine},
    {L"dblclick", L"ID ROW [ctrl]", "dialog", L"double-clicks a row of list ID, Control held with ctrl", &dblclickLine},
    {L"dblclick", L"ID ROW [ctrl]", kTopLevel, L"the same in the modeless dialog", &dblclickLine},
    {L"enter", L"", "dialog", L"presses the modal dialog's default button (Enter)", &dialogEnterLine},
    {L"enter", L"", kTopLevel, L"presses the modeless dialog's default button (Enter)", &dialogEnterLine},
    {L"escape", L"", "dialog", L"presses IDCANCEL of the modal dialog (Escape)", &dialogEscapeLine},
    {L"escape", L"", kTopLevel, L"presses IDCANCEL of the modeless dialog (Escape)", &dialogEscapeLine},
    {L"close", L"", "dialog", L"clicks the modal dialog's close box", &closeLine},
    {L"close", L"", kTopLevel, L"clicks the modeless dialog's close box", &closeLine},
    {L"show", L"", "dialog", L"prints the modal dialog: caption, controls, lists", &showLine},
    {L"show", L"", kTopLevel, L"prints the modeless dialog", &showLine},
    {L"resize", L"WIDTH HEIGHT", kTopLevel, L"resizes the palette set (its palette follows)", &resizeLine},
    {L"palette", L"close", kTopLevel, L"clicks the palette set's close box, which hides it", &paletteCloseLine},
    {L"show", L"pane", kAnyTime, L"prints the palette's pane as last painted, and its scroll bar", &showPaneLine},
    {L"click", L"TEXT", kTopLevel, L"clicks the pane where TEXT is painted (refused where it is not shown)",
     &clickLine},
    {L"wheel", L"NOTCHES", kTopLevel, L"turns the mouse wheel over the pane (negative: scrolls down)", &wheelLine},
    {L"preview", L"PATH", kTopLevel, L"prints an export's features and what looks wrong in them", &previewLine},
    {L"manual", L"", kAnyTime, L"prints the user manual (in Chinese)", &manualLine},
    {L"quit", L"", kAnyTime, L"ends the run after this line", &quitLine},
};

} // namespace

std::wstring Verb::usage() const
{
    std::wstring text = name;
    // A verb without further words is shown as its name alone, with no blank after it.
    if (*words != L'\0')
        text += std::wstring(L" ") + words;
    return text;
}

std::wstring Verb::whereName() const
{
    // Copied into a string so that the comparisons below look at the text; comparing the two
    // pointers would only tell whether they are the same address.
    const std::string kind = where;
    if (kind == kTopLevel)
        return L"top level";
    if (kind == kAnyTime)
        return L"any time";
    return arx::fromUtf8(kind);
}

// The span points into the constant table, which lives as long as the program, so callers may keep
// it, as the front end does.
std::span<const Verb> verbs() { return kVerbs; }

} // namespace arx::headless
