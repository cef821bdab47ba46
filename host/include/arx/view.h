// The current view of the drawing and the drawing's view window.
//
// Each database has one current view, shown by its document's drawing view:
// until it is first set it is the drawing's "*Active" viewport (or, for a
// drawing without one, a plan view of 100 by 100 units at the origin). A view
// set here lives with the database in memory; it is not written to the
// drawing. The views of the current document are meant: the working database
// of acdbHostApplicationServices.
#pragma once

#include "arx/dbid.h"
#include "arx/symtab.h"
#include "arx/wintypes.h"
#include "arx/winuser.h"

class AcDbViewport;

// Copies the current view into `view` (centre, height, width, target,
// direction, twist, lens length). eNoDatabase when there is no working
// database.
Acad::ErrorStatus acedGetCurrentView(AcDbViewTableRecord& view);

// Makes `view` the current view. The viewport argument names a paper-space
// viewport to change; null means the current one. eNullObjectPointer for no
// view, eInvalidInput for a height or width that is not a positive number,
// eNoDatabase when there is no working database.
Acad::ErrorStatus acedSetCurrentView(AcDbViewTableRecord* view, AcDbViewport* viewport);

// The current viewport: the database's paper-space viewport when tile mode is
// off, else the "*Active" viewport record; null when there is none.
AcDbObjectId acedGetCurViewportObjectId();

// The drawing view window of the current document (null when no drawing is
// open).
HWND acedGetAcadDwgView();

// The keyboard focus (SetFocus, GetFocus) is the window system's: arx/winuser.h.
