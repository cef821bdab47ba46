// The project store: the project's identity, its planning boundaries and its
// building and basement outlines, kept inside the drawing so that they are
// saved and reopened with it.
//
// Layout: the named-object dictionary holds a dictionary under
// "VORA_DATATABLES" with three data tables, "project" (one row: code, name,
// city, district), "boundary" and "building" (one row per outline: objId,
// name, mode, type). There is no cache: every operation opens what it needs
// and closes every object before it returns.
#pragma once

#include <string>

#include "arx/array.h"
#include "arx/dbid.h"

class AcDbDatabase;

// How an outline was acquired.
enum ItemMode : int {
    kItemModeNone = 0,
    kItemModeAuto = 1,   // found by recognition
    kItemModeManual = 2, // picked by the user
};

// One outline: the closed polyline (or block reference) that draws it, its
// name, its type code ("JZDT" building, "DXS" basement, empty for a planning
// boundary) and how it was acquired.
struct BoundaryItem {
    AcDbObjectId objectId;
    std::wstring name;
    std::wstring type;
    int mode = kItemModeNone;

    bool operator==(const BoundaryItem&) const = default;
};

// An ordered list of outlines whose capacity grows 8 items at a time.
class BoundaryItemArray : public AcArray<BoundaryItem> {
public:
    BoundaryItemArray() : AcArray<BoundaryItem>(0, 8) {}
};

// The project: its code (the export's "reviewnum"), its name
// ("CensorPrjName") and its planning boundaries in list order.
struct ProjectInfo {
    std::wstring code;
    std::wstring name;
    BoundaryItemArray boundaries;
};

// True when the named-object dictionary holds a dictionary under
// "VORA_DATATABLES". A named-object dictionary that cannot be opened is
// reported on the command line and answers false.
bool storeExists(AcDbDatabase* database);

// Creates the store dictionary (when missing) and its three tables, in the
// order project, boundary, building, stopping at the first that fails. A
// partly created store stays in place. Answers whether all three were made.
[[nodiscard]] bool createStore(AcDbDatabase* database);

// Detaches the store from the named-object dictionary (its objects are not
// erased). False when there was no store.
[[nodiscard]] bool removeStore(AcDbDatabase* database);

// Reads code and name from the project table's single row and the boundary
// list from the boundary table. Answers false without touching code and name
// when there is no store, no project table, or not exactly one project row;
// the boundary list is still read whenever the project table opened.
bool readProjectInfo(AcDbDatabase* database, ProjectInfo& info);

// Writes code and name into the project row (appending [code, name, 0, 0]
// to an empty table, otherwise changing only row 0's code and name), then
// replaces the boundary rows with `info.boundaries`. Answers eOk only when
// all of it was written; otherwise the first failure: why there is no store
// (eKeyNotFound for none, eNotThatKindOfClass for another kind of object
// under the key, or the named-object dictionary's status), the project
// table's open (nothing is written then), its refused row (eInvalidInput for
// a row of fewer than two cells) or close, or the boundary write as for
// writeBuildingItems. A refused project row keeps its old cells, and the
// boundaries are still written.
[[nodiscard]] Acad::ErrorStatus writeProjectInfo(AcDbDatabase* database, const ProjectInfo& info);

// Fills `items` with the building table's rows, in row order. With no store
// the list is left as it was; with no building table it is emptied.
void readBuildingItems(AcDbDatabase* database, BoundaryItemArray& items);

// Replaces the building rows with `items`. Answers eOk only when every row
// went in; otherwise why there is no store (as for writeProjectInfo), the
// table's open or close status, or that of the first refused row (the rows
// after it are not appended). A table whose columns are not objId, name,
// mode and type of the store's cell types is left as it was and answers
// eInvalidInput (an empty list still empties it).
[[nodiscard]] Acad::ErrorStatus writeBuildingItems(AcDbDatabase* database, const BoundaryItemArray& items);
