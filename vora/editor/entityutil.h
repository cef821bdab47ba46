// Entity helpers shared by the dialogs, the recognition and the export:
// selection names to ids, the layer test, the outline test and the outline
// inside a block definition, point comparison with the host's tolerance, and
// zooming the current view onto an entity.
//
// Each function opens what it needs for read and closes it before it returns.
#pragma once

#include "arx/adsdef.h"
#include "arx/array.h"
#include "arx/dbid.h"

class AcDbDatabase;
class AcDbBlockReference;

// The zoom's margin: the entity fills the view with 10 % to spare.
constexpr double kZoomMargin = 1.1;

// The object id behind a selection-set entity name. A refused conversion is
// printed on the command line and its status answered.
Acad::ErrorStatus entityNameToId(const ads_name name, AcDbObjectId& id);

// True when the database's layer table holds a layer of that name that is not
// erased.
bool layerExists(const wchar_t* layerName, AcDbDatabase* database);

// True when |a - b| does not exceed the host's equal-point tolerance.
bool valuesEqual(double a, double b);

// True when x, y and z each differ by no more than the host's equal-point
// tolerance: a per-coordinate test, so two points may be equal even though
// their distance exceeds the tolerance.
bool pointsEqual(const AcGePoint3d& a, const AcGePoint3d& b);

// Appends the ids of the entities of a block definition, in its order,
// skipping erased ones. A definition that does not open appends nothing.
void collectBlockEntities(AcDbObjectId blockId, AcDbObjectIdArray& ids);

// The last closed polyline with a positive area in the definition of the
// (open) block reference, in the definition's order; the null id when there
// is none. Nested block references are not searched.
AcDbObjectId blockOutlinePolyline(const AcDbBlockReference& reference);

// True for a closed polyline, and for a block reference whose definition
// holds an outline polyline. An entity that does not open is no outline.
bool isOutlineEntity(AcDbObjectId id);

// True when paper space is the current space of the database (tile mode off
// and the current viewport is the paper-space viewport).
bool isPaperSpaceCurrent(AcDbDatabase* database);

// Centres the current view on the entity with a margin of 10 %. An entity
// that does not open, or belongs to another database, changes nothing; one
// without extents is reported on the command line.
void zoomToEntity(AcDbDatabase* database, AcDbObjectId id);

// Centres the current view on the box spanned by two world points, scaled by
// `scale`; both at the origin mean the drawing's extents of the current space.
// View direction, target and twist stay as they were.
void zoomToWindow(AcDbDatabase* database, const AcGePoint3d& a, const AcGePoint3d& b, double scale);

// True while the key is held down.
bool isKeyDown(int virtualKey);
