// What the editor's source files share among themselves.
#pragma once

#include "editor/editorsys.h"

namespace arx::editor {

// The write-access check installed into the database layer.
[[nodiscard]] Acad::ErrorStatus writeAccess(AcDbDatabase* database);
// The host's own lock around an ordinary command (never refused).
[[nodiscard]] Acad::ErrorStatus lockForCommand(AcApDocument* doc);
void unlockForCommand(AcApDocument* doc);
// Tells the reactors about every document, then closes them all.
void closeAllDocuments();
// Forgets the document reactors whose class lies in the loaded module.
void dropReactorsOf(HINSTANCE instance);
bool commandRunning();
// Removes the commands whose functions lie in the given loaded module.
void removeCommandsOf(HINSTANCE instance);
void resetCommands();
// The packet handed to a module's acrxEntryPoint, and back.
Module* moduleOfPacket(void* appId);
void unloadAllModules();
// Module files registered to load when the host starts, in file order.
std::vector<std::wstring> startupRegistrations();
// The main frame's window object; null before start().
CFrameWnd* frameWindow();

} // namespace arx::editor
