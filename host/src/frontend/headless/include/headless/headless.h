// The headless front end: runs a script of things a person does and writes
// what the person would see to a transcript.
//
// Each line is looked up in the table of verbs (headless/verbs.h) and run by
// whichever loop is waiting: the top-level loop, or the modal loop of a
// message box, selection or dialog that is up. The transcript on the output
// holds the core's events as transcript/transcript.h writes them, and the
// front end's own lines among them:
//   > LINE         each line read (blank lines and comments are not echoed)
//   | ...          what a line such as "show" prints
//   !! ...         a line that could not be carried out, a modal still up
//                  when the input ends, or a fault of the host; any of these
//                  makes the exit status 1
// A second transcript (--transcript FILE) may take the core's events alone.
// docs/headless.md describes the language.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "headless/verbs.h"
#include "seam/frontend.h"
#include "transcript/transcript.h"

namespace arx::headless {

class HeadlessFrontEnd : public FrontEnd, public ScriptContext {
public:
    // `language`: the verbs lines are looked up in (tests give their own).
    explicit HeadlessFrontEnd(std::ostream& out, std::span<const Verb> language = verbs());
    ~HeadlessFrontEnd() override;

    // Adds a source of lines, read after those added before. `name` names it
    // in messages; relative paths in its lines are read from `folder`.
    void addInput(std::istream& in, std::wstring name, std::wstring folder);
    // Runs the lines until they end or a quit; answers the exit status.
    [[nodiscard]] int run();
    int errorCount() const { return m_errors; }
    // Also writes the core's events, and only those, to `core` (null: to
    // none), which must outlive the front end or be unset first.
    void setCoreTranscript(Transcript* core) { m_core = core; }

    // FrontEnd
    void print(std::wstring_view text) override;
    void reportError(std::wstring_view text) override;
    void modalBegin(Modal& modal) override;
    void modalEnd(Modal& modal) override;
    void dialogChanged(HWND dialog, DialogChange change, bool modal, int result) override;
    [[nodiscard]] bool waitForInput() override;

    // ScriptContext
    void fail(const ScriptLine& line, std::wstring_view why) override;
    std::wstring resolvePath(const ScriptLine& line, const std::wstring& path) override;
    void note(std::wstring_view text) override;
    void requestQuit() override { m_quit = true; }
    bool quitting() const { return m_quit; }

    // Splits a line into words; false with `why` set for an unclosed quote.
    [[nodiscard]] static bool split(const std::wstring& text, std::vector<std::wstring>& words, std::wstring& why);

private:
    struct Input {
        std::istream* in;
        std::wstring name;
        std::wstring folder;
        int line = 0;
    };

    // Reads, echoes and runs one line; false when the input has ended. A
    // line that is not UTF-8 (but for a blank or comment line) is refused
    // whole, so that no name in it is changed; a byte-order mark opening an
    // input is skipped.
    [[nodiscard]] bool runNextLine();
    // Runs the line's verb; what it throws becomes a fault of the line.
    void dispatch(const ScriptLine& line);
    void dispatchVerb(const ScriptLine& line);
    // A failure of the front end's own, not the core's: in the output only.
    void diagnose(std::wstring_view text);

    Transcript m_out;
    Transcript* m_core = nullptr;
    std::span<const Verb> m_verbs;
    std::vector<Input> m_inputs;
    std::size_t m_current = 0;
    bool m_quit = false;
    int m_errors = 0;
};

// The program's folder (for "${BIN}").
std::wstring programFolder();

} // namespace arx::headless
