// The headless script language: one table of verbs, each with its words,
// where it may run, a line of help and the handler that carries it out.
//
// A handler turns its line into the typed input the core takes through the
// seam (a button of a message box, a FileChoice, a SelectionInput) or into a
// call of the editor. docs/headless.md lists the verbs as the table does.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "seam/frontend.h"

namespace arx::headless {

// One line of a script, split into words ("double quotes" keep spaces).
struct ScriptLine {
    std::wstring text;              // the line as written
    std::wstring verb;              // the first word, in lower case
    std::vector<std::wstring> args; // the other words
    int number = 0;                 // 1-based line number
    std::wstring source;            // script file name, or "stdin"
    std::wstring folder;            // folder relative paths are read from
};

// What a verb's handler can ask of the front end running it.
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

struct Verb;
// Answers false after ctx.fail() when the line cannot be carried out.
using VerbHandler = bool (*)(ScriptContext& ctx, const Verb& verb, const ScriptLine& line);

struct Verb {
    const wchar_t* name;  // lower case
    const wchar_t* words; // the words after the name, as the usage shows them; empty for none
    const char* where;    // kTopLevel, kAnyTime or a modal kind
    const wchar_t* help;  // one line
    VerbHandler handler;

    // "open PATH", "new".
    std::wstring usage() const;
    // "top level", "any time" or the modal kind.
    std::wstring whereName() const;
};

// The verbs in the order the reference lists them. One name may have a row
// for each place it runs; the row for the innermost modal's kind wins over
// one for any time.
std::span<const Verb> verbs();

} // namespace arx::headless
