// Point rings: a lightweight polyline's outline as an ordered list of points.
//
// Straight segments contribute their start vertex; each arc segment is
// replaced by points at equal arc-length steps along it (at least ten steps,
// more for large arcs). The ring is pure geometry on one polyline: it reads
// nothing else of the drawing and writes nothing.
//
// A ring may be very long (a 1 km arc drawn in millimetres has 314,159
// points): it is held in memory that is asked for without exceptions, and
// the test for a point already in the ring looks only at the points near it.
#pragma once

#include <cstddef>

#include "arx/array.h"
#include "arx/dbents.h"

// What the ring operations answer instead of a count when no ring can be
// made: a step count or the ring's point count does not fit an int, or
// memory ran out.
constexpr int kRingFailed = -1;

// An ordered list of points in memory of its own, grown without exceptions:
// an append that finds no memory answers false and leaves the list as it
// was.
class RingPoints {
public:
    RingPoints() = default;
    RingPoints(const RingPoints&) = delete;
    RingPoints& operator=(const RingPoints&) = delete;
    ~RingPoints();

    int length() const { return static_cast<int>(m_length); }
    const AcGePoint3d& operator[](int i) const { return m_points[i]; }
    AcGePoint3d& operator[](int i) { return m_points[i]; }
    // Makes room for `count` points in all; false when memory runs out.
    bool reserve(size_t count);
    bool append(const AcGePoint3d& p);
    void clear() { m_length = 0; }

private:
    AcGePoint3d* m_points = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 0;
};

// Builds the outline of `polyline` into `points` (emptied first) and answers
// the number of points it then holds, or kRingFailed (the list then holds
// nothing useful).
//
// Every point is a world-coordinate position with z = 0.0 exactly, whatever
// the polyline's elevation. An arc is sampled on the side of its chord where
// it lies in the world: a normal with negative z mirrors the polyline's own
// coordinate system in the world's XY plane, so there the arc turns against
// its bulge's sign. For a closed polyline the list ends with its first point
// again; an open polyline's list is not closed. Straight segments are not
// de-duplicated (two vertices at one place give two equal points), while arc
// samples and an open polyline's last vertex are dropped when an equal point
// (host tolerance) already stands anywhere in the list. A polyline with fewer
// than two entries in its vertex list (an open one with one vertex, or one
// with none) leaves the list empty and answers 0. Positions that are not
// finite (vertices near the largest doubles) are kept as they come: they
// equal no point.
int buildPointRing(const AcDbPolyline& polyline, RingPoints& points);

// buildPointRing into the host's array: appends the ring to `points` (the
// caller passes an empty list) and answers its count, or kRingFailed with
// the list unchanged.
int polylineToRing(const AcDbPolyline& polyline, AcGePoint3dArray& points);

// The number of sampling steps for one arc segment from `start` to `end`
// (taken in the XY plane) with bulge `bulge`; the sign of the bulge does not
// matter. The measure is not the arc's length (both agree only for a half
// circle); the count is at least 10, also when the measure is not a number.
// A count that does not fit an int (an arc of more than 10,737 km drawn in
// millimetres, or an infinite measure) answers kRingFailed.
int arcStepCount(const AcGePoint3d& start, const AcGePoint3d& end, double bulge);

// Appends steps + 1 points of the arc from `start` to `end` with `bulge`
// (sign kept, so the arc keeps its direction in the XY plane) to `points`:
// the start, the points at equal arc-length steps, and the end, each with
// z = 0.0. The start and end are the given points exactly. `bulge` must not
// be 0.
void sampleArc(AcGePoint3dArray& points, const AcGePoint3d& start, const AcGePoint3d& end, double bulge, int steps);
