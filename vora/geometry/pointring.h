// Point rings: a lightweight polyline's outline as an ordered list of points.
//
// Straight segments contribute their start vertex; each arc segment is
// replaced by points at equal arc-length steps along it (at least ten steps,
// more for large arcs). The ring is pure geometry on one polyline: it reads
// nothing else of the drawing and writes nothing.
#pragma once

#include "arx/array.h"
#include "arx/dbents.h"

// Appends the outline of `polyline` to `points` (the caller passes an empty
// list) and returns the number of points the list then holds.
//
// Every point is a world-coordinate position with z = 0.0 exactly, whatever
// the polyline's elevation. For a closed polyline the list ends with its first
// point again; an open polyline's list is not closed. Straight segments are not
// de-duplicated (two vertices at one place give two equal points), while arc
// samples and an open polyline's last vertex are dropped when an equal point
// (host tolerance) already stands anywhere in the list. A polyline with fewer
// than two entries in its vertex list (an open one with one vertex, or one
// with none) leaves the list unchanged and answers 0.
int polylineToRing(const AcDbPolyline& polyline, AcGePoint3dArray& points);

// The number of sampling steps for one arc segment from `start` to `end`
// (taken in the XY plane) with bulge `bulge`; the sign of the bulge does not
// matter. The measure is not the arc's length (both agree only for a half
// circle); the count is at least 10, also when the measure is not a number.
int arcStepCount(const AcGePoint3d& start, const AcGePoint3d& end, double bulge);

// Appends steps + 1 points of the arc from `start` to `end` with `bulge`
// (sign kept, so the arc keeps its direction) to `points`: the start, the
// points at equal arc-length steps, and the end, each with z = 0.0. The
// start and end are the given points exactly. `bulge` must not be 0.
void sampleArc(AcGePoint3dArray& points, const AcGePoint3d& start, const AcGePoint3d& end, double bulge, int steps);
