// Bulge-arc segments and arc extents.
#include "geom/bulge.h"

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

bool BulgeSegment::isArc() const { return bulge != 0.0 && !start.isEqualTo(end); }

double BulgeSegment::radius() const
{
    double c = start.distanceTo(end);
    double b = std::fabs(bulge);
    return c * (1.0 + b * b) / (4.0 * b);
}

namespace {
// From the start point to the centre of an arc segment.
AcGeVector2d startToCenter(const BulgeSegment& seg)
{
    AcGeVector2d chord = seg.end - seg.start;
    double c = chord.length();
    AcGeVector2d left(-chord.y / c, chord.x / c);
    // Signed distance from the chord's midpoint to the centre, to the left of
    // the chord: positive bulges (counter-clockwise arcs) bulge to the right.
    double offset = 0.5 * c * (1.0 - seg.bulge * seg.bulge) / (2.0 * seg.bulge);
    return chord * 0.5 + left * offset;
}
} // namespace

AcGePoint2d BulgeSegment::center() const { return start + startToCenter(*this); }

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
    // Turn the start about the centre by phi, written relative to the start
    // (p = S + (I - R(phi)) v with v = C - S) so that the huge radius of a
    // tiny bulge does not swamp the result.
    AcGeVector2d v = startToCenter(*this);
    double phi = sweep() * t;
    double oneMinusCos = 2.0 * std::sin(0.5 * phi) * std::sin(0.5 * phi);
    double s = std::sin(phi);
    return {start.x + oneMinusCos * v.x + s * v.y, start.y - s * v.x + oneMinusCos * v.y};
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

void addArcExtents(AcDbExtents& box, const AcGePoint3d& center, const AcGeVector3d& xAxis, const AcGeVector3d& yAxis,
                   double radius, double startAngle, double sweep)
{
    auto at = [&](double t) { return center + xAxis * (radius * std::cos(t)) + yAxis * (radius * std::sin(t)); };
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
