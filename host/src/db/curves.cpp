// Curves in general, and lines, circles and arcs.
#include "arx/dbents.h"

#include <algorithm>
#include <numbers>

#include "entgeom.h"
#include "geom/bulge.h"
#include "internal.h"

namespace {
// Gives curves a common way to be measured by parameter and by distance, and implements it for
// lines, circles and arcs. AcDbCurve answers eNotApplicable by default and builds getPointAtDist
// from getParamAtDist and getPointAtParam. A line's parameter is the length from its start; a
// circle's or arc's is an angle in radians in the plane that planeAxes derives from the normal.
// Arcs run counter-clockwise from m_startAngle, and their methods take the extent from sweep()
// rather than from m_endAngle. The transforms check write access first and then update the
// geometry in place.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Slack at both ends of a range, in the unit of the value tested: radians for angles, drawing
// units for lengths. Values inside the slack are accepted, and the distance conversions clamp them
// to the range.
constexpr double kParamTol = 1e-9;

// Brings an angle into the turn that starts at 0. std::fmod keeps the sign of its argument, so a
// negative remainder needs one more turn: -π/2 becomes 3π/2, and 5π/2 becomes π/2.
double normalizeAngle(double a)
{
    a = std::fmod(a, kTwoPi);
    return a < 0.0 ? a + kTwoPi : a;
}
} // namespace

ARX_DEFINE_MEMBERS(AcDbCurve, AcDbEntity, L"")
ARX_DEFINE_MEMBERS(AcDbLine, AcDbCurve, L"LINE")
ARX_DEFINE_MEMBERS(AcDbCircle, AcDbCurve, L"CIRCLE")
ARX_DEFINE_MEMBERS(AcDbArc, AcDbCurve, L"ARC")

// ---- curve defaults -------------------------------------------------------

Acad::ErrorStatus AcDbCurve::getStartParam(double&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getEndParam(double&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getStartPoint(AcGePoint3d&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getEndPoint(AcGePoint3d&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getPointAtParam(double, AcGePoint3d&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getDistAtParam(double, double&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getParamAtDist(double, double&) const { return Acad::eNotApplicable; }
Acad::ErrorStatus AcDbCurve::getArea(double&) const { return Acad::eNotApplicable; }

// Goes through the parameter, so a curve kind that supplies getParamAtDist and getPointAtParam
// needs no version of its own. A distance outside the curve fails in the first step and leaves
// point untouched.
Acad::ErrorStatus AcDbCurve::getPointAtDist(double dist, AcGePoint3d& point) const
{
    double param = 0.0;
    Acad::ErrorStatus es = getParamAtDist(dist, param);
    if (es != Acad::eOk)
        return es;
    return getPointAtParam(param, point);
}

// ---- lines ----------------------------------------------------------------

Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& value) { return arx::setMember(this, m_start, value); }
Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& value) { return arx::setMember(this, m_end, value); }
Acad::ErrorStatus AcDbLine::setThickness(double value) { return arx::setSeldomThickness(this, m_rare, value); }
Acad::ErrorStatus AcDbLine::setNormal(const AcGeVector3d& n) { return arx::setSeldomNormal(this, m_rare, n); }

Acad::ErrorStatus AcDbLine::getStartParam(double& param) const
{
    param = 0.0;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getEndParam(double& param) const
{
    // The parameter runs as far as the line is long: from (0,0,0) to (3,4,0) it ends at 5. Moving
    // either end point therefore changes the valid range.
    param = m_start.distanceTo(m_end);
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getStartPoint(AcGePoint3d& p) const
{
    p = m_start;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbLine::getEndPoint(AcGePoint3d& p) const
{
    p = m_end;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getPointAtParam(double param, AcGePoint3d& point) const
{
    double len = m_start.distanceTo(m_end);
    if (param < -kParamTol || param > len + kParamTol)
        return Acad::eInvalidInput;
    // Clamping keeps a parameter within the slack from landing beyond an end. A line of zero
    // length returns its start, which avoids dividing 0 by 0. On a line from (0,0,0) to (10,0,0),
    // parameter 4 gives the factor 0.4 and the point (4,0,0).
    point = len > 0.0 ? m_start + (m_end - m_start) * (std::clamp(param, 0.0, len) / len) : m_start;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getDistAtParam(double param, double& dist) const
{
    double len = m_start.distanceTo(m_end);
    if (param < -kParamTol || param > len + kParamTol)
        return Acad::eInvalidInput;
    dist = std::clamp(param, 0.0, len);
    return Acad::eOk;
}

// Parameter and distance are the same number on a line, so the one conversion, with its range
// check, serves both ways.
Acad::ErrorStatus AcDbLine::getParamAtDist(double dist, double& param) const { return getDistAtParam(dist, param); }

Acad::ErrorStatus AcDbLine::getArea(double& area) const
{
    area = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::getGeomExtents(AcDbExtents& extents) const
{
    extents = AcDbExtents();
    extents.addPoint(m_start);
    extents.addPoint(m_end);
    // A thickness sweeps the line along its normal into a flat strip, whose other two corners
    // belong to the box. A negative thickness puts them on the opposite side.
    if (const double t = m_rare.thickness(); t != 0.0) {
        extents.addPoint(m_start + m_rare.normal() * t);
        extents.addPoint(m_end + m_rare.normal() * t);
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLine::transformBy(const AcGeMatrix3d& xform)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    AcGeVector3d n = arx::transformNormal(xform, m_rare.normal());
    m_start.transformBy(xform);
    m_end.transformBy(xform);
    // The end points can follow any matrix, so there is no test for uniform scaling as circles
    // have. If the transformed normal has no length, the old one is kept.
    if (!n.isZeroLength())
        m_rare.setNormal(n);
    return Acad::eOk;
}

// ---- circles --------------------------------------------------------------

AcDbCircle::AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius)
    : m_center(center), m_normal(normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal()), m_radius(radius)
{}

Acad::ErrorStatus AcDbCircle::setCenter(const AcGePoint3d& value) { return arx::setMember(this, m_center, value); }
Acad::ErrorStatus AcDbCircle::setThickness(double value) { return arx::setMember(this, m_thickness, value); }
Acad::ErrorStatus AcDbCircle::setNormal(const AcGeVector3d& n)
{
    return arx::setMember(this, m_normal, n.normal(), !n.isZeroLength());
}

// The condition r > 0 also turns down NaN, since every comparison with NaN is false.
Acad::ErrorStatus AcDbCircle::setRadius(double r) { return arx::setMember(this, m_radius, r, r > 0.0); }

Acad::ErrorStatus AcDbCircle::getStartParam(double& param) const
{
    param = 0.0;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getEndParam(double& param) const
{
    param = kTwoPi;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbCircle::getStartPoint(AcGePoint3d& p) const { return getPointAtParam(0.0, p); }
// Uses parameter 0 rather than 2π so that the end equals the start exactly; the sine of a rounded
// 2π is not quite 0.
Acad::ErrorStatus AcDbCircle::getEndPoint(AcGePoint3d& p) const { return getPointAtParam(0.0, p); }

Acad::ErrorStatus AcDbCircle::getPointAtParam(double param, AcGePoint3d& point) const
{
    if (param < -kParamTol || param > kTwoPi + kParamTol)
        return Acad::eInvalidInput;
    AcGeVector3d ax, ay, az;
    arx::planeAxes(m_normal, ax, ay, az);
    // Angle 0 lies along ax and π/2 along ay, so the point follows the circle's own plane and not
    // the world's x and y axes.
    point = m_center + ax * (m_radius * std::cos(param)) + ay * (m_radius * std::sin(param));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getDistAtParam(double param, double& dist) const
{
    if (param < -kParamTol || param > kTwoPi + kParamTol)
        return Acad::eInvalidInput;
    // Arc length is angle times radius: with radius 2, parameter π gives 2π.
    dist = std::clamp(param, 0.0, kTwoPi) * m_radius;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getParamAtDist(double dist, double& param) const
{
    double len = kTwoPi * m_radius;
    // The range here is a length, the circumference, and the division by the radius below turns it
    // back into an angle.
    if (dist < -kParamTol || dist > len + kParamTol)
        return Acad::eInvalidInput;
    param = std::clamp(dist, 0.0, len) / m_radius;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getArea(double& area) const
{
    area = std::numbers::pi * m_radius * m_radius;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::getGeomExtents(AcDbExtents& extents) const
{
    extents = AcDbExtents();
    AcGeVector3d ax, ay, az;
    arx::planeAxes(m_normal, ax, ay, az);
    arx::addArcExtents(extents, m_center, ax, ay, m_radius, 0.0, kTwoPi);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbCircle::transformBy(const AcGeMatrix3d& xform)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    // A circle under uneven scaling would become an ellipse, which a centre, a normal and a radius
    // cannot hold. The test comes before the first change, so a refused transform leaves the
    // circle as it was.
    if (!xform.isUniScaledOrtho())
        return Acad::eCannotScaleNonUniformly;
    m_center.transformBy(xform);
    m_normal = arx::transformNormal(xform, m_normal);
    m_radius *= arx::uniformScale(xform);
    return Acad::eOk;
}

// ---- arcs -----------------------------------------------------------------

AcDbArc::AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle,
                 double endAngle)
    : m_center(center), m_normal(normal.isZeroLength() ? AcGeVector3d::kZAxis : normal.normal()), m_radius(radius),
      m_startAngle(normalizeAngle(startAngle)), m_endAngle(normalizeAngle(endAngle))
{}

Acad::ErrorStatus AcDbArc::setCenter(const AcGePoint3d& value) { return arx::setMember(this, m_center, value); }
Acad::ErrorStatus AcDbArc::setThickness(double value) { return arx::setMember(this, m_thickness, value); }
Acad::ErrorStatus AcDbArc::setNormal(const AcGeVector3d& n)
{
    return arx::setMember(this, m_normal, n.normal(), !n.isZeroLength());
}

Acad::ErrorStatus AcDbArc::setRadius(double r) { return arx::setMember(this, m_radius, r, r > 0.0); }

Acad::ErrorStatus AcDbArc::setStartAngle(double angle)
{
    // Both angles are stored normalised, so an arc across angle 0 has a start greater than its
    // end.
    return arx::setMember(this, m_startAngle, normalizeAngle(angle));
}

Acad::ErrorStatus AcDbArc::setEndAngle(double angle) { return arx::setMember(this, m_endAngle, normalizeAngle(angle)); }

// The counter-clockwise angle from start to end. From 3π/2 to π/2 the difference is -π, which
// normalises to π. Equal angles mean a full turn, not an empty arc.
double AcDbArc::sweep() const
{
    double s = normalizeAngle(m_endAngle - m_startAngle);
    return s == 0.0 ? kTwoPi : s;
}

Acad::ErrorStatus AcDbArc::getStartParam(double& param) const
{
    param = m_startAngle;
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getEndParam(double& param) const
{
    // Can go past 2π: an arc from 3π/2 to π/2 ends at parameter 5π/2, not at the stored π/2. This
    // keeps the end parameter above the start.
    param = m_startAngle + sweep();
    return Acad::eOk;
}
Acad::ErrorStatus AcDbArc::getStartPoint(AcGePoint3d& p) const { return getPointAtParam(m_startAngle, p); }

Acad::ErrorStatus AcDbArc::getEndPoint(AcGePoint3d& p) const { return getPointAtParam(m_startAngle + sweep(), p); }

Acad::ErrorStatus AcDbArc::getPointAtParam(double param, AcGePoint3d& point) const
{
    // Parameters are not wrapped into this range. On the arc from 3π/2 to 5π/2, the point at angle
    // π/4 has to be asked for as 9π/4.
    if (param < m_startAngle - kParamTol || param > m_startAngle + sweep() + kParamTol)
        return Acad::eInvalidInput;
    AcGeVector3d ax, ay, az;
    arx::planeAxes(m_normal, ax, ay, az);
    point = m_center + ax * (m_radius * std::cos(param)) + ay * (m_radius * std::sin(param));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getDistAtParam(double param, double& dist) const
{
    if (param < m_startAngle - kParamTol || param > m_startAngle + sweep() + kParamTol)
        return Acad::eInvalidInput;
    // Distance counts from the arc's start, so the start angle comes off before the
    // multiplication; getParamAtDist adds it back.
    dist = std::clamp(param - m_startAngle, 0.0, sweep()) * m_radius;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getParamAtDist(double dist, double& param) const
{
    double len = sweep() * m_radius;
    if (dist < -kParamTol || dist > len + kParamTol)
        return Acad::eInvalidInput;
    param = m_startAngle + std::clamp(dist, 0.0, len) / m_radius;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getArea(double& area) const
{
    // The area between the arc and its chord.
    double th = sweep();
    // The sector less the triangle under the chord. With radius 2 and a sweep of π, the sine
    // vanishes and 2π is left, half the disc. Beyond π the sine is negative, so the triangle is
    // added instead.
    area = 0.5 * m_radius * m_radius * (th - std::sin(th));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::getGeomExtents(AcDbExtents& extents) const
{
    extents = AcDbExtents();
    AcGeVector3d ax, ay, az;
    arx::planeAxes(m_normal, ax, ay, az);
    // The last argument is the sweep, not the end angle, so arcs across angle 0 need no special
    // case.
    arx::addArcExtents(extents, m_center, ax, ay, m_radius, m_startAngle, sweep());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbArc::transformBy(const AcGeMatrix3d& xform)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (!xform.isUniScaledOrtho())
        return Acad::eCannotScaleNonUniformly;
    // The end points have to be taken before the centre, normal and radius change, because they
    // are computed from all three. The angles are measured afresh from them below, since a new
    // normal may bring a new direction for angle 0.
    AcGePoint3d s, e;
    getStartPoint(s);
    getEndPoint(e);
    // Also noted beforehand: the ends of a full turn coincide, and rounding in the two measured
    // angles could turn it into a tiny arc.
    bool fullCircle = sweep() >= kTwoPi;
    m_center.transformBy(xform);
    m_normal = arx::transformNormal(xform, m_normal);
    m_radius *= arx::uniformScale(xform);
    s.transformBy(xform);
    e.transformBy(xform);
    double a0 = normalizeAngle(arx::angleInPlane(m_normal, s - m_center));
    double a1 = normalizeAngle(arx::angleInPlane(m_normal, e - m_center));
    // A mirror turns the arc clockwise about the new normal: swap its ends
    // so it stays counter-clockwise.
    if (xform.det() < 0.0)
        std::swap(a0, a1);
    m_startAngle = a0;
    // Storing the same angle twice makes sweep() report a full turn again.
    m_endAngle = fullCircle ? a0 : a1;
    return Acad::eOk;
}
