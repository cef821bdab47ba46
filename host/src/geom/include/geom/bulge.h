// Bulge arcs: the circular segment between two plane points given by a bulge.
//
// A bulge b is tan(sweep / 4): 0 is a straight segment, 1 a half circle
// turning counter-clockwise from start to end, negative values turn
// clockwise. These helpers back the polyline's length, point, area and
// extent calculations; they work in the polyline's own plane (2-D).
#pragma once

#include "arx/extents.h"
#include "arx/ge.h"

namespace arx {

struct BulgeSegment {
    AcGePoint2d start;
    AcGePoint2d end;
    double bulge = 0.0;

    // Straight when |bulge| is 0 or the two points coincide.
    bool isArc() const;
    // Arc length; the chord length for a straight segment.
    double length() const;
    // Centre and radius of the arc (only meaningful for an arc).
    AcGePoint2d center() const;
    double radius() const;
    // Signed sweep angle, 4 atan(bulge): positive counter-clockwise.
    double sweep() const { return 4.0 * std::atan(bulge); }
    // The point at distance d from the start along the segment, d clamped
    // into [0, length()].
    AcGePoint2d pointAtDist(double d) const;
    // Signed area between the chord and the arc: positive for bulge > 0,
    // whose arc lies to the right of the chord from start to end (outside a
    // counter-clockwise ring, which it enlarges); 0 for a straight segment.
    double segmentArea() const;
    // Bounding box of the segment, including where the arc bulges past its
    // end points.
    void extents(AcGePoint2d& min, AcGePoint2d& max) const;
};

// Adds to `box` the world box of the arc c + r (cos t xAxis + sin t yAxis)
// for t from startAngle over `sweep` (negative sweeps run clockwise): its end
// points and every point where it reaches furthest along a world axis.
// xAxis and yAxis must be unit vectors at right angles.
void addArcExtents(AcDbExtents& box, const AcGePoint3d& center, const AcGeVector3d& xAxis, const AcGeVector3d& yAxis,
                   double radius, double startAngle, double sweep);

} // namespace arx
