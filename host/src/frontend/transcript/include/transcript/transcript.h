// The transcript of the core's events: the text both front ends write of
// what the core shows a person, one item a line.
//
// The headless front end writes one to standard output, with its own lines
// (the script's echo, its diagnostics, what "show" prints) among the core's;
// either front end writes one of the core's events alone to the file of
// --transcript, so that a desktop run and a headless run of the same steps
// give the same bytes. The rules:
//   text           command-line text, as printed; a line break that opens a
//                  print right after a line of the transcript's own (and at
//                  the very start) is dropped, since that line stands for
//                  the command line's prompt line
//   + ...          a modal opening or closing, a dialog shown or gone;
//                  "| " lines hold a message box's text
//   !! ...         a fault the host reports about its own work
// Each line is flushed as it ends, so a run that stops short keeps what it
// wrote.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "seam/frontend.h"

namespace arx {

class Transcript {
public:
    // Writes to `out`, which must outlive the transcript.
    explicit Transcript(std::ostream& out);
    // Ends an open line.
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // A transcript written to the file at `path`, emptied first; null with
    // `why` set when the file cannot be opened for writing.
    [[nodiscard]] static std::unique_ptr<Transcript> toFile(const std::string& path, std::string& why);

    // The core's events, as the seam tells them (seam/frontend.h).
    void print(std::wstring_view text);
    void modalBegin(const Modal& modal);
    void modalEnd(const Modal& modal);
    void dialogChanged(HWND dialog, WindowObserver::DialogChange change, bool modal, int result);
    // "!! TEXT".
    void fault(std::wstring_view text);

    // A line of its own (a line break is added), after an open line is ended.
    void line(std::wstring_view text);
    // Ends an open line and flushes; false when anything written so far
    // could not be written (a full disk, a closed pipe).
    [[nodiscard]] bool finish();

private:
    void write(std::wstring_view text);

    std::unique_ptr<std::ostream> m_file;
    std::ostream& m_out;
    bool m_atLineStart = true;
    // True also before anything is written: the transcript starts on a line
    // of its own, as the command line does.
    bool m_afterLine = true;
};

// "OK", "Cancel", "Yes", ...: a message box button's control id as the
// transcript names it; "(no answer)" for 0 and ids of no button.
std::wstring buttonName(int id);

} // namespace arx
