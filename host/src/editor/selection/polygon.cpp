// The selection polygon: point in polygon with borders included, and edge crossings.
#include "polygon.h"

#include <algorithm>
#include <cmath>

namespace arx::selection {

namespace {

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a, negative when right of it, zero when the three are in line. With o (0,0), a (4,0) and b (1,2)
// it is 4*2 - 0*1 = 8.
double cross(const Point2& o, const Point2& a, const Point2& b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The cross product must be exactly zero, without tolerance; the range tests then cut the line
// down to the segment. When a and b coincide, only that point passes.
bool onSegment(const Point2& p, const Point2& a, const Point2& b)
{
    return cross(a, b, p) == 0 && std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x())
           && std::min(a.y(), b.y()) <= p.y() && p.y() <= std::max(a.y(), b.y());
}

// Segments cross at one point inside both (not at an end, not overlapping).
bool crossProperly(const Point2& a, const Point2& b, const Point2& c, const Point2& d)
{
    int d1 = sign(cross(c, d, a)), d2 = sign(cross(c, d, b));
    int d3 = sign(cross(a, b, c)), d4 = sign(cross(a, b, d));
    return d1 * d2 < 0 && d3 * d4 < 0;
}

// Segments share at least one point.
bool meet(const Point2& a, const Point2& b, const Point2& c, const Point2& d)
{
    if (crossProperly(a, b, c, d))
        return true;
    return onSegment(a, c, d) || onSegment(b, c, d) || onSegment(c, a, b) || onSegment(d, a, b);
}

// Wants p on the same side of all four edges; the first sign found sets the side, so either
// orientation of q works. A zero fails at once, which excludes border points and also every point
// when two neighbouring corners coincide.
bool strictlyInsideConvex(const Point2& p, const std::array<Point2, 4>& q)
{
    int s = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        int c = sign(cross(q[i], q[(i + 1) % 4], p));
        if (c == 0)
            return false;
        if (s == 0)
            s = c;
        else if (c != s)
            return false;
    }
    return true;
}

} // namespace

SelectionPolygon::SelectionPolygon(std::vector<Point2> points) : m_points(std::move(points))
{
    // A closing point repeating the first adds nothing.
    while (m_points.size() > 1 && bg::equals(m_points.front(), m_points.back()))
        m_points.pop_back();
    if (m_points.empty())
        return;
    double x0 = m_points[0].x(), x1 = x0, y0 = m_points[0].y(), y1 = y0;
    for (const Point2& p : m_points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    m_bounds = Box2(Point2(x0, y0), Point2(x1, y1));
    if (m_points.size() == 4) {
        bool allCorners = true;
        for (std::size_t i = 0; i < 4; ++i) {
            const Point2& a = m_points[i];
            const Point2& b = m_points[(i + 1) % 4];
            // Exact comparison works here because the bounds are copies of the points' own
            // coordinates.
            bool corner = (a.x() == x0 || a.x() == x1) && (a.y() == y0 || a.y() == y1);
            bool axisEdge = a.x() == b.x() || a.y() == b.y();
            if (!corner || !axisEdge || bg::equals(a, b))
                allCorners = false;
        }
        m_axisRectangle = allCorners && x0 < x1 && y0 < y1;
    }
}

bool SelectionPolygon::contains(const Point2& p) const
{
    bool inside = false;
    std::size_t n = m_points.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2& a = m_points[i];
        const Point2& b = m_points[j];
        if (onSegment(p, a, b))
            return true;
        // Counts the edges that a ray from p to the right crosses; an odd count means inside.
        // Testing one end strictly above and the other not counts a vertex at p's height once
        // where the border passes through it, and skips horizontal edges, so the division below
        // never has a zero divisor.
        if ((a.y() > p.y()) != (b.y() > p.y())) {
            double x = a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            if (p.x() < x)
                inside = !inside;
        }
    }
    return inside;
}

bool SelectionPolygon::containsShape(const std::array<Point2, 4>& corners) const
{
    if (!valid())
        return false;
    for (const Point2& c : corners) {
        if (!contains(c))
            return false;
    }
    // A rectangle is convex, so four corners inside it put the whole shape inside.
    if (m_axisRectangle)
        return true;
    std::size_t n = m_points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& a = m_points[i];
        const Point2& b = m_points[(i + 1) % n];
        // With a concave polygon all four corners can be inside while a notch cuts into the shape
        // between them. A polygon vertex strictly within the shape, or an edge properly crossing
        // one of its sides, reveals that; mere touching is let through.
        if (strictlyInsideConvex(a, corners))
            return false;
        for (std::size_t k = 0; k < 4; ++k) {
            if (crossProperly(a, b, corners[k], corners[(k + 1) % 4]))
                return false;
        }
    }
    return true;
}

// Three tests in turn: a shape corner in the polygon, a polygon vertex in the shape (a small
// polygon inside a large shape), and edges that touch or cross (two bars forming a plus, where
// neither holds a corner of the other).
bool SelectionPolygon::meetsShape(const std::array<Point2, 4>& corners) const
{
    if (!valid())
        return false;
    for (const Point2& c : corners) {
        if (contains(c))
            return true;
    }
    std::size_t n = m_points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& a = m_points[i];
        const Point2& b = m_points[(i + 1) % n];
        if (strictlyInsideConvex(a, corners))
            return true;
        for (std::size_t k = 0; k < 4; ++k) {
            if (meet(a, b, corners[k], corners[(k + 1) % 4]))
                return true;
        }
    }
    return false;
}

bool shapeHolds(const std::array<Point2, 4>& corners, const Point2& p)
{
    int s = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point2& a = corners[i];
        const Point2& b = corners[(i + 1) % 4];
        if (onSegment(p, a, b))
            return true;
        int c = sign(cross(a, b, p));
        // In line with this edge but not on it, or the edge has no length: it says nothing about
        // the side, so the other edges decide.
        if (c == 0)
            continue;
        if (s == 0)
            s = c;
        else if (c != s)
            return false;
    }
    // Zero here means p was in line with every edge without being on one, as with a point beyond
    // the end of a flat shape.
    return s != 0;
}

} // namespace arx::selection
