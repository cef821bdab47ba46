// The export action: checks the stored project and buildings, asks where to
// save, builds the export document and writes it.
//
// It reads only the store and the outline entities the store names, never an
// open dialog, and it changes nothing in the drawing, so it takes no lock.
#pragma once

#include <cstddef>
#include <string>

#include "arx/wintypes.h"
#include "store/projectstore.h"

class AcDbDatabase;

// The platform's maximum path length in wchar_t units, terminator included:
// the size of the file-name buffer handed to the save dialog.
constexpr size_t kExportPathUnits = 260;

// Runs the export on `database`, with message boxes and the save dialog owned
// by `owner`. Answers true only when the chosen file holds the new document.
// Every refusal has been shown to the user when it answers false, except a
// cancelled save dialog, which ends the export silently. A failed building
// check also opens the building outline dialog.
bool exportProject(AcDbDatabase* database, HWND owner);

// True when the store's building list is not empty and no outline in it is
// unnamed (empty, or the placeholder "未命名" in any letter case).
bool checkBuildingItems(AcDbDatabase* database);

// The same check on a building list already read from the store.
bool checkBuildingItems(const BoundaryItemArray& items);

// Shows the save dialog over `owner` with `path` (a buffer of
// kExportPathUnits units holding the proposed name) and `filter` (pairs of
// zero-terminated strings, closed by an empty one). True when the user chose a
// file; `path` then holds its full path.
bool chooseSaveFile(HWND owner, wchar_t* path, const wchar_t* filter);

// The proposed file name "CODE_NAME.json", shortened where needed so that it
// fits a buffer of `units` wchar_t units with its terminator: the name is cut
// first, then the code, always at whole characters, and the "_" and ".json"
// stay.
std::wstring proposedFileName(const std::wstring& code, const std::wstring& name, size_t units = kExportPathUnits);
