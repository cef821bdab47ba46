// Bulge-arc segments and arc extents.
#include "arx/bulge.h"

#include <algorithm>
#include <numbers>

namespace arx {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Angle a brought into [from, from + 2 pi).
double normalizeFrom(double a, double from)
{
    double d = std::fmod(a - from, kTwoPi);
    if (d < 0.0)
        d += kTwoPi;
    return from + d;
}
} // namespace

bool BulgeSegment::isArc() const
{
    return bulge != 0.0 && !start.isEqualTo(end);
}

double BulgeSegment::radius() const
{
    double c = start.distanceTo(end);
    double b = std::fabs(bulge);
    return c * (1.0 + b * b) / (4.0 * b);
}

AcGePoint2d BulgeSegment::center() const
{
    AcGeVector2d chord = end - start;
    double c = chord.length();
    AcGePoint2d mid(0.5 * (start.x + end.x), 0.5 * (start.y + end.y));
    AcGeVector2d left(-chord.y / c, chord.x / c);
    // Signed distance from the chord's midpoint to the centre, to the left of
    // the chord: positive bulges (counter-clockwise arcs) bulge to the right.
    double offset = 0.5 * c * (1.0 - bulge * bulge) / (2.0 * bulge);
    return mid + left * offset;
}

double BulgeSegment::length() const
{
    if (!isArc())
        return start.distanceTo(end);
    return radius() * std::fabs(sweep());
}

AcGePoint2d BulgeSegment::pointAtDist(double d) const
{
    double len = length();
    double t = len > 0.0 ? std::clamp(d / len, 0.0, 1.0) : 0.0;
    if (!isArc())
        return start + (end - start) * t;
    AcGePoint2d c = center();
    double r = radius();
    double a = (start - c).angle() + sweep() * t;
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

double BulgeSegment::segmentArea() const
{
    if (!isArc())
        return 0.0;
    double r = radius();
    double th = std::fabs(sweep());
    double area = 0.5 * r * r * (th - std::sin(th));
    return bulge > 0.0 ? area : -area;
}

void BulgeSegment::extents(AcGePoint2d& min, AcGePoint2d& max) const
{
    min = {std::min(start.x, end.x), std::min(start.y, end.y)};
    max = {std::max(start.x, end.x), std::max(start.y, end.y)};
    if (!isArc())
        return;
    AcDbExtents box;
    AcGePoint2d c = center();
    addArcExtents(box, AcGePoint3d(c.x, c.y, 0.0), AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, radius(),
                  (start - c).angle(), sweep());
    min = {std::min(min.x, box.minPoint().x), std::min(min.y, box.minPoint().y)};
    max = {std::max(max.x, box.maxPoint().x), std::max(max.y, box.maxPoint().y)};
}

void addArcExtents(AcDbExtents& box, const AcGePoint3d& center, const AcGeVector3d& xAxis,
                   const AcGeVector3d& yAxis, double radius, double startAngle, double sweep)
{
    auto at = [&](double t) {
        return center + xAxis * (radius * std::cos(t)) + yAxis * (radius * std::sin(t));
    };
    // Run counter-clockwise from `from` over `span`.
    double from = sweep >= 0.0 ? startAngle : startAngle + sweep;
    double span = std::min(std::fabs(sweep), kTwoPi);
    box.addPoint(at(from));
    box.addPoint(at(from + span));
    const double ax[3] = {xAxis.x, xAxis.y, xAxis.z};
    const double ay[3] = {yAxis.x, yAxis.y, yAxis.z};
    for (int k = 0; k < 3; ++k) {
        if (ax[k] == 0.0 && ay[k] == 0.0)
            continue;
        // d/dt of coordinate k vanishes where tan t = ay / ax.
        double t0 = std::atan2(ay[k], ax[k]);
        for (double t : {t0, t0 + std::numbers::pi}) {
            double tn = normalizeFrom(t, from);
            if (tn - from <= span)
                box.addPoint(at(tn));
        }
    }
}

} // namespace arx
