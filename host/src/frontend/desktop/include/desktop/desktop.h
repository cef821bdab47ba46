// The desktop front end: the host in a Qt window.
//
// arxhost loads this library (libarxdesktop.so) only when it runs without
// --headless, so that headless runs never load Qt. The entry points are C
// names the program looks up with dlsym:
//   arxDesktopCreate   makes the application and the front end (before the
//                      editor starts, so that the core reports to it);
//   arxDesktopRun      shows the main window and runs until it is closed;
//   arxDesktopDestroy  ends the front end and the application;
//   arxDesktopSetTranscript  also writes the core's events to a transcript
//                      (--transcript), as a headless run writes them.
// Everything the window shows is the core's state; what the person does is
// handed to the core (commands, menu items, answers to the core's modals).
#pragma once

#include <memory>

#include "seam/frontend.h"
#include "transcript/transcript.h"

extern "C" {
arx::FrontEnd* arxDesktopCreate(int* argc, char** argv);
int arxDesktopRun(arx::FrontEnd* frontEnd);
void arxDesktopDestroy(arx::FrontEnd* frontEnd);
void arxDesktopSetTranscript(arx::FrontEnd* frontEnd, arx::Transcript* transcript);
}

class QApplication;

namespace arx::desktop {

class DialogMirror;
class MainWindow;
class PaletteDocks;

class DesktopFrontEnd : public FrontEnd {
public:
    // `app` must outlive the front end.
    explicit DesktopFrontEnd(QApplication& app);
    ~DesktopFrontEnd() override;

    MainWindow& window() { return *m_window; }
    // Shows the window (its size and place as the person left them).
    void show();
    // Runs the application's loop until the window is closed.
    int run();
    // Also writes the core's events to `core` (null: to none), which must
    // outlive the front end or be unset first.
    void setCoreTranscript(Transcript* core) { m_core = core; }

    // FrontEnd
    void print(std::wstring_view text) override;
    void reportError(std::wstring_view text) override;
    void modalBegin(Modal& modal) override;
    void modalEnd(Modal& modal) override;
    [[nodiscard]] bool waitForInput() override;
    void dialogChanged(HWND dialog, DialogChange change, bool modal, int result) override;
    void windowShown(HWND hwnd, bool visible) override;
    void windowMoved(HWND hwnd) override;
    void windowChanged(HWND hwnd) override;

    DialogMirror& dialogs() { return *m_dialogs; }
    PaletteDocks& palettes() { return *m_palettes; }

private:
    QApplication& m_app;
    MainWindow* m_window = nullptr;
    std::unique_ptr<DialogMirror> m_dialogs;
    std::unique_ptr<PaletteDocks> m_palettes;
    Transcript* m_core = nullptr;
};

} // namespace arx::desktop
