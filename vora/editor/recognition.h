// Outline recognition: the closed lightweight polylines on a layer of the
// current drawing, each named from the single-line texts inside it.
//
// A text names an outline when it lies on the outline's layer wholly inside
// the outline's extents rectangle (also where the outline is not a
// rectangle), so a text inside two overlapping rectangles names both. The
// texts of a name are joined by one space in the order of the host's
// selection set, then ordinary spaces are trimmed from both ends (tabs and
// other blanks stay). Recognition shows nothing and writes nothing; every
// object, selection set and filter list it makes is released on every path.
#pragma once

#include "arx/dbid.h"
#include "store/projectstore.h"

// Appends the id of every entity on the layer, anywhere in the current
// drawing (model and paper space, not inside block definitions), in the
// host's selection order. False, with ids left as they were, when the host's
// selection does not succeed (as when nothing lies on the layer), and for a
// null layer name or one of 260 characters or more (the filter's buffer). A
// name that does not convert to an id has been reported and appends the
// null id.
bool collectLayerEntities(const wchar_t* layerName, AcDbObjectIdArray& ids);

// Appends one item per closed lightweight polyline on the layer, in the
// order collectLayerEntities gives: the polyline's id, the joined texts
// inside it (empty when none), the type code and mode kItemModeAuto. Other
// entities, open polylines and ids that do not open are passed over.
void recognizeOutlines(const wchar_t* layerName, const wchar_t* typeCode, BoundaryItemArray& items);
