// The editor's host-side interface: starting and stopping the editor,
// documents, running commands, the command line and the module loader.
//
// Module code sees arx/docman.h, arx/editor.h and arx/module.h; the front
// ends and tests drive the editor through these. Host-internal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "arx/docman.h"
#include "arx/editor.h"
#include "arx/module.h"

namespace arx::editor {

// ----- the editor as a whole -----------------------------------------------
// Creates the main frame window, the command stack and the write-access check
// of documents. Safe to call again after shutdown().
void start();
// Unloads every module, closes every document, destroys the windows.
void shutdown();
bool running();

// ----- documents -----------------------------------------------------------
// Takes the database as a new document and makes it current. `path` is the
// drawing's file (empty for a new drawing, which gets the title DrawingN.dwg).
AcApDocument* addDocument(std::unique_ptr<AcDbDatabase> database, const std::wstring& path);
// A new empty drawing as the current document.
AcApDocument* newDocument();
// Closes the document (and deletes its database); the previous document
// becomes current. eLockConflict while the document is locked.
[[nodiscard]] Acad::ErrorStatus closeDocument(AcApDocument* doc);
std::vector<AcApDocument*> documents();
void setDocumentPath(AcApDocument* doc, const std::wstring& path);
// Test hook: every lockDocument call answers `status` until it is set back to
// eOk (the host's own command locks are not affected).
void refuseLocks(Acad::ErrorStatus status);

// Opens a drawing file as a new current document; saves the current one to
// its file or to a new path. `why` tells the person what went wrong.
[[nodiscard]] Acad::ErrorStatus openDrawing(const std::wstring& path, std::wstring& why);
[[nodiscard]] Acad::ErrorStatus saveDrawing(AcApDocument* doc, const std::wstring& path, std::wstring& why);

// ----- locks on drawing files ----------------------------------------------
// While locks are in use (the desktop front end turns them on; headless runs
// neither take nor honour them), a drawing opened or saved is held against
// other processes with an advisory lock on the file itself until its
// document is closed or saved to another file; a crash lets go of it with
// the process. A drawing another process holds opens read-only: saving it
// to its file is refused with eLockConflict (even after the other process
// has let go of it), as is saving over any file another process holds,
// `why` naming the process; saving it elsewhere works and holds the new
// file. Turning locks off lets go of every lock.
void useDrawingLocks(bool on);
bool drawingLocksInUse();
// The process that held the document's file when it was opened (or when
// its lock was taken from it), for a read-only document; 0 for a document
// that may be saved to its file.
int drawingHolder(const AcApDocument* doc);
// What the person is told of a read-only document ("site.dxf is open in
// process 1234; opened read-only."); empty for any other.
std::wstring readOnlyNotice(const AcApDocument* doc);
// Takes the documents' locks again, in case something in the process
// dropped one (closing any descriptor of a file drops the process's locks
// on it). A document whose file another process has taken meanwhile
// becomes read-only, and the command line says so; answers those.
std::vector<AcApDocument*> keepDrawingLocks();

// ----- commands ------------------------------------------------------------
// Runs the command a name typed on the command line names. eKeyNotFound for
// an unknown name, eNoDocument for an ordinary command with no drawing open,
// eInvalidContext while another command is running. An exception out of the
// command is caught here and reported through the front end.
[[nodiscard]] Acad::ErrorStatus runCommand(const std::wstring& name);
// The command stack (also under ACRX_COMMAND_DOCK in the system registry).
AcEdCommandStack* commandStack();

// ----- the command line ----------------------------------------------------
// Prints on the command line and keeps the text in the history.
void print(std::wstring_view text);
const std::wstring& history();
void clearHistory();

// ----- modules -------------------------------------------------------------
struct Module {
    std::wstring path; // absolute, as loaded
    HINSTANCE instance = nullptr;
    void* handle = nullptr; // dlopen's
    ArxEntryPointFunc entryPoint = nullptr;
    ArxDllMainFunc dllMain = nullptr;
    bool unlocked = false;
    bool mdiAware = false;
};

enum class LoadResult { kLoaded, kAlreadyLoaded, kFailed };
// Loads a module file: attach, version check, initialise. Tells the command
// line how it went; on failure `why` says why.
[[nodiscard]] LoadResult loadModule(const std::wstring& path, std::wstring& why);
// Unloads a loaded module: unload message, leftovers cleared, detach, close.
// False with `why` set when it is not loaded or still locked.
[[nodiscard]] bool unloadModule(const std::wstring& path, std::wstring& why);
// Loads the modules registered to load when the host starts; answers the
// failures as text, one per module. A module registered by a relative path
// is not loaded.
[[nodiscard]] std::vector<std::wstring> loadStartupModules();
const std::vector<std::unique_ptr<Module>>& modules();
// The registration file: $XDG_CONFIG_HOME/arxhost/applications, else
// .config/arxhost/applications in $HOME or the user's home folder; empty
// (nothing registered, writes fail) when there is no home folder, rather
// than a folder other users could write to.
std::wstring registrationFile();

} // namespace arx::editor
