// Old-style 2-D and 3-D polylines with their vertices held inside.
#include "arx/dbents.h"

#include <algorithm>

#include "entgeom.h"
#include "internal.h"

// Implements two polylines that hold their vertices by value in a list. The two-dimensional one
// does no curve arithmetic itself: toLightweight copies it into a temporary AcDbPolyline, which
// answers the query, and a transform is run on that copy and then read back. The three-dimensional
// one computes on its world positions directly, treating segments as straight lines. Both number
// parameters by segment, and closing a polyline adds a segment from the last vertex to the first.
ARX_DEFINE_MEMBERS(AcDb2dPolyline, AcDbCurve, L"POLYLINE")
ARX_DEFINE_MEMBERS(AcDb3dPolyline, AcDbCurve, L"POLYLINE")

namespace {
// Slack at the ends of the three-dimensional parameter range; getParamAtDist scales it by the
// total length.
constexpr double kParamTol = 1e-9;
}

// ---- 2-D ------------------------------------------------------------------

Acad::ErrorStatus AcDb2dPolyline::setPolyType(AcDb::Poly2dType type) { return arx::setMember(this, m_type, type); }

Acad::ErrorStatus AcDb2dPolyline::makeClosed() { return arx::setMember(this, m_closed, true); }

Acad::ErrorStatus AcDb2dPolyline::makeOpen() { return arx::setMember(this, m_closed, false); }

Acad::ErrorStatus AcDb2dPolyline::setElevation(double elevation)
{
    return arx::setMember(this, m_elevation, elevation);
}

Acad::ErrorStatus AcDb2dPolyline::setNormal(const AcGeVector3d& normal)
{
    // Stores the direction at unit length. A zero vector has no direction, so the last argument is
    // false for it.
    return arx::setMember(this, m_normal, normal.normal(), !normal.isZeroLength());
}

// These defaults are kept apart from the vertices: neither appendVertex nor toLightweight applies
// them, so changing them alters no vertex width.
Acad::ErrorStatus AcDb2dPolyline::setDefaultWidths(double startWidth, double endWidth)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    m_startWidth = startWidth;
    m_endWidth = endWidth;
    return Acad::eOk;
}

// Stores the data as given. For later queries, position.x and position.y are read as plane
// coordinates and position.z is ignored in favour of the elevation.
Acad::ErrorStatus AcDb2dPolyline::appendVertex(const AcDbPolylineVertexData& vertex)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    m_vertices.push_back(vertex);
    return Acad::eOk;
}

// Hands back the stored record in plane coordinates, while getPointAt gives the world position.
Acad::ErrorStatus AcDb2dPolyline::vertexAt(unsigned int index, AcDbPolylineVertexData& vertex) const
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    vertex = m_vertices[index];
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::setVertexAt(unsigned int index, const AcDbPolylineVertexData& vertex)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    m_vertices[index] = vertex;
    return Acad::eOk;
}

Acad::ErrorStatus AcDb2dPolyline::removeVertexAt(unsigned int index)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    // Vertices after this one move down by one index.
    m_vertices.erase(m_vertices.begin() + index);
    return Acad::eOk;
}

// Expects an empty, writable target, because vertices are inserted from index 0 and would push
// existing ones back. Negative vertex widths take the target's constant width, by addVertexAt's
// rule. The elevation and normal then place the plane points in space.
void AcDb2dPolyline::toLightweight(AcDbPolyline& pl) const
{
    for (unsigned int i = 0; i < m_vertices.size(); ++i) {
        const AcDbPolylineVertexData& v = m_vertices[i];
        pl.addVertexAt(i, AcGePoint2d(v.position.x, v.position.y), v.bulge, v.startWidth, v.endWidth);
    }
    pl.setClosed(m_closed);
    pl.setElevation(m_elevation);
    pl.setNormal(m_normal);
}

// Builds a full copy for one lookup, so reading n vertices in a loop costs on the order of n
// squared; vertexAt reads the list directly.
Acad::ErrorStatus AcDb2dPolyline::getPointAt(unsigned int index, AcGePoint3d& pt) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getPointAt(index, pt);
}

Acad::ErrorStatus AcDb2dPolyline::getStartParam(double& p) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getStartParam(p);
}

// The end parameter is the segment count: five vertices give 5 when closed and 4 when open.
Acad::ErrorStatus AcDb2dPolyline::getEndParam(double& p) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getEndParam(p);
}

Acad::ErrorStatus AcDb2dPolyline::getStartPoint(AcGePoint3d& p) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getStartPoint(p);
}

// A closed polyline ends where it starts, so this returns the first vertex then and the last one
// otherwise.
Acad::ErrorStatus AcDb2dPolyline::getEndPoint(AcGePoint3d& p) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getEndPoint(p);
}

// Bulges travel with the copy, so a fractional parameter follows the arc and not its chord.
Acad::ErrorStatus AcDb2dPolyline::getPointAtParam(double param, AcGePoint3d& p) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getPointAtParam(param, p);
}

Acad::ErrorStatus AcDb2dPolyline::getDistAtParam(double param, double& d) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getDistAtParam(param, d);
}

// The result can be passed to getPointAtParam, since both work on identical copies.
Acad::ErrorStatus AcDb2dPolyline::getParamAtDist(double d, double& param) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getParamAtDist(d, param);
}

Acad::ErrorStatus AcDb2dPolyline::getPointAtDist(double d, AcGePoint3d& p) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getPointAtDist(d, p);
}

// An open polyline is measured as if a straight line joined its last vertex to its first.
Acad::ErrorStatus AcDb2dPolyline::getArea(double& area) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getArea(area);
}

// Includes the reach of arcs beyond their end points; a polyline without vertices gives
// eInvalidExtents.
Acad::ErrorStatus AcDb2dPolyline::getGeomExtents(AcDbExtents& extents) const
{
    AcDbPolyline pl;
    toLightweight(pl);
    return pl.getGeomExtents(extents);
}

Acad::ErrorStatus AcDb2dPolyline::transformBy(const AcGeMatrix3d& xform)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    AcDbPolyline pl;
    toLightweight(pl);
    // The copy is transformed first, so a refusal, such as non-uniform scaling in the plane of a
    // bulged polyline, returns before this object is touched.
    Acad::ErrorStatus es = pl.transformBy(xform);
    if (es != Acad::eOk)
        return es;
    // The copy was filled in index order, so vertex i here matches vertex i there.
    for (unsigned int i = 0; i < m_vertices.size(); ++i) {
        AcGePoint2d p;
        pl.getPointAt(i, p);
        AcDbPolylineVertexData& v = m_vertices[i];
        // Height is held by the elevation, so the position's z is reset to 0.
        v.position = AcGePoint3d(p.x, p.y, 0.0);
        pl.getBulgeAt(i, v.bulge);
        pl.getWidthsAt(i, v.startWidth, v.endWidth);
    }
    // The copy never received the default widths, so they are scaled separately here.
    double scale = xform.isUniScaledOrtho() ? arx::uniformScale(xform) : 1.0;
    m_startWidth *= scale;
    m_endWidth *= scale;
    // The positions written above are relative to the new plane, so elevation and normal must be
    // taken from the same copy or the points would land elsewhere.
    m_elevation = pl.elevation();
    m_normal = pl.normal();
    return Acad::eOk;
}

// ---- 3-D ------------------------------------------------------------------

Acad::ErrorStatus AcDb3dPolyline::setPolyType(AcDb::Poly3dType type) { return arx::setMember(this, m_type, type); }

Acad::ErrorStatus AcDb3dPolyline::makeClosed() { return arx::setMember(this, m_closed, true); }

Acad::ErrorStatus AcDb3dPolyline::makeOpen() { return arx::setMember(this, m_closed, false); }

Acad::ErrorStatus AcDb3dPolyline::appendVertex(const AcDbPolylineVertexData& vertex)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    m_vertices.push_back(vertex);
    return Acad::eOk;
}

// Fills the other vertex fields with their defaults and leaves the write check to the overload
// above.
Acad::ErrorStatus AcDb3dPolyline::appendVertex(const AcGePoint3d& position)
{
    AcDbPolylineVertexData v;
    v.position = position;
    return appendVertex(v);
}

// On a bad index the caller's record is left unchanged.
Acad::ErrorStatus AcDb3dPolyline::vertexAt(unsigned int index, AcDbPolylineVertexData& vertex) const
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    vertex = m_vertices[index];
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::setVertexAt(unsigned int index, const AcDbPolylineVertexData& vertex)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    // Replaces the whole record, so a caller changing one field should read it with vertexAt
    // first.
    m_vertices[index] = vertex;
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::removeVertexAt(unsigned int index)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    m_vertices.erase(m_vertices.begin() + index);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getPointAt(unsigned int index, AcGePoint3d& pt) const
{
    if (index >= m_vertices.size())
        return Acad::eInvalidIndex;
    pt = m_vertices[index].position;
    return Acad::eOk;
}

namespace {
// Three points make two segments when open and three when closed. The zero test keeps n - 1 from
// wrapping on an empty list.
unsigned int segments3d(std::size_t n, bool closed)
{
    if (n == 0)
        return 0;
    return closed ? static_cast<unsigned int>(n) : static_cast<unsigned int>(n - 1);
}
} // namespace

Acad::ErrorStatus AcDb3dPolyline::getStartParam(double& param) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    param = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getEndParam(double& param) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    param = segments3d(m_vertices.size(), m_closed);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getStartPoint(AcGePoint3d& point) const { return getPointAt(0, point); }

Acad::ErrorStatus AcDb3dPolyline::getEndPoint(AcGePoint3d& point) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    // Closed means the last segment returns to the first vertex, so that is the end point.
    point = m_closed ? m_vertices.front().position : m_vertices.back().position;
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getPointAtParam(double param, AcGePoint3d& point) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    unsigned int n = segments3d(m_vertices.size(), m_closed);
    if (param < -kParamTol || param > n + kParamTol)
        return Acad::eInvalidInput;
    // One open vertex has no segment to interpolate, and n - 1 below would wrap.
    if (n == 0) {
        point = m_vertices[0].position;
        return Acad::eOk;
    }
    param = std::clamp(param, 0.0, static_cast<double>(n));
    // The end parameter stays on the last segment with a fraction of 1 instead of naming one past
    // it.
    unsigned int k = std::min(static_cast<unsigned int>(param), n - 1);
    const AcGePoint3d& a = m_vertices[k].position;
    const AcGePoint3d& b = m_vertices[(k + 1) % m_vertices.size()].position;
    // Parameter 1.25 on a segment from (4,0,0) to (4,8,0) gives (4,2,0).
    point = a + (b - a) * (param - k);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getDistAtParam(double param, double& dist) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    unsigned int n = segments3d(m_vertices.size(), m_closed);
    if (param < -kParamTol || param > n + kParamTol)
        return Acad::eInvalidInput;
    param = std::clamp(param, 0.0, static_cast<double>(n));
    dist = 0.0;
    for (unsigned int k = 0; k < n; ++k) {
        double len = m_vertices[k].position.distanceTo(m_vertices[(k + 1) % m_vertices.size()].position);
        // Segments wholly before the parameter count in full, and the one holding it counts by its
        // fraction: with lengths 2 and 6, parameter 1.5 gives 2 + 3 = 5.
        if (param >= k + 1) {
            dist += len;
        } else {
            dist += (param - k) * len;
            break;
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getParamAtDist(double dist, double& param) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    unsigned int n = segments3d(m_vertices.size(), m_closed);
    double total = 0.0;
    // Asking for the distance at the end parameter adds up the segments in full, giving the total
    // length, or 0 when there are none.
    getDistAtParam(n, total);
    double tol = kParamTol * std::max(1.0, total);
    if (dist < -tol || dist > total + tol)
        return Acad::eInvalidInput;
    dist = std::clamp(dist, 0.0, total);
    double run = 0.0;
    // This is the answer for a single open vertex, where the loop does not run.
    param = 0.0;
    for (unsigned int k = 0; k < n; ++k) {
        double len = m_vertices[k].position.distanceTo(m_vertices[(k + 1) % m_vertices.size()].position);
        // The last segment accepts the distance even if rounding puts it slightly past the running
        // sum.
        if (dist <= run + len || k + 1 == n) {
            // With lengths 2 and 6, distance 5 gives 1 + 3 / 6 = 1.5. A zero-length segment yields
            // its start, avoiding a division by zero.
            param = k + (len > 0.0 ? std::clamp((dist - run) / len, 0.0, 1.0) : 0.0);
            return Acad::eOk;
        }
        run += len;
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getPointAtDist(double dist, AcGePoint3d& point) const
{
    double param = 0.0;
    Acad::ErrorStatus es = getParamAtDist(dist, param);
    if (es != Acad::eOk)
        return es;
    return getPointAtParam(param, point);
}

Acad::ErrorStatus AcDb3dPolyline::getArea(double& area) const
{
    // Newell's method: half the length of the sum of cross products.
    AcGeVector3d sum;
    std::size_t n = m_vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const AcGePoint3d& a = m_vertices[i].position;
        // The wrap to the first vertex closes the loop whatever m_closed says, as the method needs
        // a closed outline.
        const AcGePoint3d& b = m_vertices[(i + 1) % n].position;
        sum += a.asVector().crossProduct(b.asVector());
    }
    // Corners (0,0,0), (2,0,0), (2,2,0) and (0,2,0) sum to (0,0,8), so the area is 4. For points
    // not in one plane, this is the area of the largest flat projection, not of a surface.
    area = 0.5 * sum.length();
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::getGeomExtents(AcDbExtents& extents) const
{
    extents = AcDbExtents();
    if (m_vertices.empty())
        return Acad::eInvalidExtents;
    // Segments are straight, so the box around the vertices contains them too.
    for (const AcDbPolylineVertexData& v : m_vertices)
        extents.addPoint(v.position);
    return Acad::eOk;
}

Acad::ErrorStatus AcDb3dPolyline::transformBy(const AcGeMatrix3d& xform)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    // Positions are world points joined by straight lines, so a non-uniform scale needs no refusal
    // here. The other fields of each vertex record are left alone.
    for (AcDbPolylineVertexData& v : m_vertices)
        v.position.transformBy(xform);
    return Acad::eOk;
}
