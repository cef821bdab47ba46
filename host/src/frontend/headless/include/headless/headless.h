// The headless front end: runs a script of things a person does and writes
// what the person would see to a transcript.
//
// Each line is looked up in the table of verbs (headless/verbs.h) and run by
// whichever loop is waiting: the top-level loop, or the modal loop of a
// message box, selection or dialog that is up. Output rules of the
// transcript:
//   > LINE         each line read (blank lines and comments are not echoed)
//   text           command-line text, as printed; a line break that opens a
//                  print right after a transcript line is dropped, since the
//                  echoed line stands for the command line's prompt line
//   + ...          a modal opening or closing; "| " lines hold its text
//   !! ...         a line that could not be carried out, or a fault of the
//                  host; any of these makes the exit status 1
// docs/headless.md describes the language.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "headless/verbs.h"
#include "seam/frontend.h"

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
    void write(std::wstring_view text);
    void transcriptLine(std::wstring_view text);

    std::ostream& m_out;
    std::span<const Verb> m_verbs;
    std::vector<Input> m_inputs;
    std::size_t m_current = 0;
    bool m_atLineStart = true;
    // True also before anything is written: the transcript starts on a line
    // of its own, as the command line does.
    bool m_afterTranscriptLine = true;
    bool m_quit = false;
    bool m_ended = false;
    int m_errors = 0;
};

// The program's folder (for "${BIN}").
std::wstring programFolder();

} // namespace arx::headless
