// Geometry helpers the entity files share: object coordinate systems, how a
// transform acts on a plane, and the width of a text under the text box model.
#pragma once

#include <string>
#include <string_view>

#include "arx/ge.h"

namespace arx {

// Width of a single line of text under the text box model: the sum of the
// characters' advances for the given height and width factor.
double textWidth(std::wstring_view text, double height, double widthFactor);

// The unit axes of the object coordinate system of a normal.
inline void planeAxes(const AcGeVector3d& normal, AcGeVector3d& xAxis, AcGeVector3d& yAxis, AcGeVector3d& zAxis)
{
    AcGePoint3d origin;
    AcGeMatrix3d::planeToWorld(normal).getCoordSystem(origin, xAxis, yAxis, zAxis);
}

// Where a plane's normal goes under a transform (the inverse transpose of its
// linear part), normalised; the zero vector for a singular transform.
inline AcGeVector3d transformNormal(const AcGeMatrix3d& m, const AcGeVector3d& n)
{
    if (m.isSingular())
        return {};
    AcGeMatrix3d it = m.inverse().transpose();
    AcGeVector3d r(it.entry[0][0] * n.x + it.entry[0][1] * n.y + it.entry[0][2] * n.z,
                   it.entry[1][0] * n.x + it.entry[1][1] * n.y + it.entry[1][2] * n.z,
                   it.entry[2][0] * n.x + it.entry[2][1] * n.y + it.entry[2][2] * n.z);
    return r.normal();
}

// The factor a uniformly scaling transform scales lengths by.
inline double uniformScale(const AcGeMatrix3d& m)
{
    return AcGeVector3d(m.entry[0][0], m.entry[1][0], m.entry[2][0]).length();
}

// An angle in the plane of `normal` of a world direction.
inline double angleInPlane(const AcGeVector3d& normal, const AcGeVector3d& dir)
{
    AcGeVector3d ax, ay, az;
    planeAxes(normal, ax, ay, az);
    return std::atan2(dir.dotProduct(ay), dir.dotProduct(ax));
}

} // namespace arx
