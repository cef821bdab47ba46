// Whether an entity's shape lies inside, or meets, a selection polygon.
//
// The polygon is simple (its edges do not cross) and taken closed; its
// orientation does not matter. Borders count as inside: a shape touching the
// polygon's edge from inside is inside. A shape is the four corners of a
// rectangle, possibly rotated, possibly of no width (a horizontal line's
// box).
#pragma once

#include <array>
#include <vector>

#include "spatialindex.h"

namespace arx::selection {

class SelectionPolygon {
public:
    explicit SelectionPolygon(std::vector<Point2> points);

    const Box2& bounds() const { return m_bounds; }
    // True when the polygon is an axis-aligned rectangle: then a box lies
    // inside it exactly when it lies inside the bounds.
    bool isAxisRectangle() const { return m_axisRectangle; }
    bool valid() const { return m_points.size() >= 3; }

    bool contains(const Point2& p) const;
    bool containsShape(const std::array<Point2, 4>& corners) const;
    bool meetsShape(const std::array<Point2, 4>& corners) const;

private:
    std::vector<Point2> m_points;
    Box2 m_bounds;
    bool m_axisRectangle = false;
};

// Whether a shape (four corners in order around it) holds the point,
// borders included.
bool shapeHolds(const std::array<Point2, 4>& corners, const Point2& p);

} // namespace arx::selection
