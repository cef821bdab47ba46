// The window system's host-side interface: instances, the message loop,
// modal loops and observers.
//
// Module code sees only the platform calls in arx/winuser.h; the editor, the
// loader and the front ends use these to run the system. Host-internal.
#pragma once

#include <string>
#include <vector>

#include "arx/winuser.h"
#include "seam/frontend.h"

class CWnd;

namespace arx::win {

// ----- instances -----------------------------------------------------------
// The host program's own instance (classes the host registers belong to it).
HINSTANCE hostInstance();
// The instance handle of a module file: the same handle for the same path for
// the life of the process, so a module loaded again finds what it registered
// before (its window classes).
HINSTANCE instanceForPath(const std::wstring& path);
// The path an instance was made for; empty for an unknown one.
std::wstring instancePath(HINSTANCE instance);
// The module's code is now mapped at `base` (dladdr's dli_fbase). Window
// procedures of classes it registered during an earlier load are moved to the
// same place in the new mapping.
void instanceMapped(HINSTANCE instance, const void* base);
// The module is about to be unmapped: its windows (those whose procedure
// lies in the module) are destroyed, and its classes keep their names but
// lose their procedures until the module is mapped again.
void instanceUnmapping(HINSTANCE instance);
// The instance whose mapped code holds `address`, or null.
HINSTANCE instanceHolding(const void* address);

// ----- windows -------------------------------------------------------------
// Live windows in creation order.
std::vector<HWND> windows();
// The first live window of the class (any instance), or null.
HWND findWindowOfClass(const std::wstring& className);
// The class name of a live window; empty for a dead one.
std::wstring className(HWND hwnd);
// The window's text.
std::wstring windowText(HWND hwnd);
void addObserver(WindowObserver* observer);
void removeObserver(WindowObserver* observer);
// The CWnd bound to the window, if any (see CWnd::Attach / CreateEx).
CWnd* windowObject(HWND hwnd);
void setWindowObject(HWND hwnd, CWnd* object);

// ----- the message loop ----------------------------------------------------
// Dispatches every posted message, also those posted while dispatching; an
// exception out of a window procedure is caught here and reported to the
// front end. Answers how many were dispatched.
int pumpMessages();
bool hasPostedMessages();
// Host internal, at exit and between tests: destroys every window, empties
// the queue and unregisters every class; message numbers stay.
void reset();

// ----- modal loops ---------------------------------------------------------
// Pushes the modal, tells the front end, and dispatches posted messages and
// the front end's input until the modal has ended or no input can come.
// Answers the modal's result.
int runModal(Modal& modal);
// The save-file dialog: true with modal.chosenPath set when a path was
// chosen.
[[nodiscard]] bool runSaveFileDialog(SaveFileModal& modal);

} // namespace arx::win

namespace arx::win {

// The host's main window (the message boxes' default owner) and the caption of
// the framework's message boxes.
HWND mainWindow();
void setMainWindow(HWND hwnd);
const std::wstring& applicationName();
void setApplicationName(const std::wstring& name);

} // namespace arx::win
