// AcDbPolyline: planar vertices with bulges, its curve queries and
// transforms.
#include "arx/dbents.h"

#include <algorithm>
#include <cmath>

#include "entgeom.h"
#include "geom/bulge.h"
#include "internal.h"

// Implements a polyline that lies in one plane, storing each vertex as plane coordinates plus a
// bulge that curves the segment leaving it. Widths and identifiers sit in a second array,
// m_extras, which is either empty or exactly as long as m_vertices, so code that inserts or erases
// must treat both alike. Curve queries share one parameter: the whole part picks a segment and the
// fraction is the share of its length. Distances are converted to that parameter, and toWorld
// lifts plane points into space using the elevation and normal. Transforms map the vertices into
// the image plane and rebuild elevation, normal, widths and thickness to match.
ARX_DEFINE_MEMBERS(AcDbPolyline, AcDbCurve, L"LWPOLYLINE")

namespace {
// Slack allowed beyond either end of the parameter range before a query is refused; accepted
// values are then clamped, so the slack never reaches the segment arithmetic.
constexpr double kParamTol = 1e-9;
}

Acad::ErrorStatus AcDbPolyline::checkIndex(unsigned int index) const
{
    return index < m_vertices.size() ? Acad::eOk : Acad::eInvalidIndex;
}

namespace {
// Negative zero does not count as zero here: getWidthsAt reports +0.0 when m_extras is empty, so
// leaving a -0.0 unstored would lose its sign.
bool isZero(double w) { return w == 0.0 && !std::signbit(w); }
} // namespace

// A plain record holds just what the getters report when m_extras is empty, so it needs no
// storage.
bool AcDbPolyline::isPlain(const Extra& e) { return isZero(e.startWidth) && isZero(e.endWidth) && e.id == 0; }

// Gives writable access to one vertex's record, creating the whole array on first use. The index
// must already be checked, and the reference does not survive a later resize or insert of
// m_extras.
AcDbPolyline::Extra& AcDbPolyline::extraAt(unsigned int index)
{
    if (m_extras.empty())
        m_extras.resize(m_vertices.size());
    return m_extras[index];
}

// Inserts before the given index; an index equal to the vertex count appends. A negative width
// means "take the constant width", or 0 when there is none: with a constant width of 2, a start
// width of -1 is stored as 2.
Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge, double startWidth,
                                            double endWidth, Adesk::Int32 vertexIdentifier)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (index > m_vertices.size())
        return Acad::eInvalidIndex;
    double cw = m_constantWidth >= 0.0 ? m_constantWidth : 0.0;
    Vertex v;
    v.pt = pt;
    v.bulge = bulge;
    Extra e;
    e.startWidth = startWidth >= 0.0 ? startWidth : cw;
    e.endWidth = endWidth >= 0.0 ? endWidth : cw;
    e.id = vertexIdentifier;
    // An explicit width that differs from the constant one ends the constant width, marked by -1.
    // With a constant width of 2, passing 2 keeps it and passing 3 drops it.
    if ((startWidth >= 0.0 && startWidth != cw) || (endWidth >= 0.0 && endWidth != cw))
        m_constantWidth = -1.0;
    if (!m_extras.empty() || !isPlain(e)) {
        // Brings an empty array up to the old vertex count first, so that the insert position
        // exists. With three vertices and no extras, adding identifier 7 at index 1 makes three
        // default records, then four. This must run before m_vertices grows.
        m_extras.resize(m_vertices.size());
        m_extras.insert(m_extras.begin() + index, e);
    }
    m_vertices.insert(m_vertices.begin() + index, v);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    // Later vertices move down by one, so indices held by the caller beyond this one shift. The
    // extras are erased at the same place to stay paired.
    m_vertices.erase(m_vertices.begin() + index);
    if (!m_extras.empty())
        m_extras.erase(m_extras.begin() + index);
    return Acad::eOk;
}

// Drops vertex data but leaves the closed flag, elevation, normal and constant width alone. With
// reuse set, it keeps the first numVerts vertices and never grows the list; without it, numVerts
// is ignored.
void AcDbPolyline::reset(bool reuse, unsigned int numVerts)
{
    if (!isWriteEnabled())
        return;
    if (!reuse) {
        m_vertices.clear();
        m_extras.clear();
    } else if (numVerts < m_vertices.size()) {
        m_vertices.resize(numVerts);
        if (!m_extras.empty())
            m_extras.resize(numVerts);
    }
}

AcGePoint3d AcDbPolyline::toWorld(const AcGePoint2d& p) const
{
    // The plan view's normal is the common one, and its plane's axes are the
    // world's: no matrix to build.
    const AcGeVector3d n = m_rare.normal();
    // Testing n.z > 0 sends a plane facing straight down to the matrix below, because a
    // right-handed frame with its normal reversed cannot keep both world axes.
    if (n.x == 0.0 && n.y == 0.0 && n.z > 0.0)
        return {p.x, p.y, m_elevation};
    return AcGeMatrix3d::planeToWorld(n) * AcGePoint3d(p.x, p.y, m_elevation);
}

// Returns the vertex in world space, whereas the AcGePoint2d overload returns the stored plane
// coordinates. On a bad index the output is left untouched.
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint3d& pt) const
{
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    pt = toWorld(m_vertices[index].pt);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint2d& pt) const
{
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    pt = m_vertices[index].pt;
    return Acad::eOk;
}

// Takes plane coordinates, the same ones the two-dimensional getPointAt returns, not a projected
// world point.
Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int index, const AcGePoint2d& pt)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    m_vertices[index].pt = pt;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const
{
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    bulge = m_vertices[index].bulge;
    return Acad::eOk;
}

// The bulge shapes the segment from this vertex to the next. On the last vertex of an open
// polyline it is stored but curves nothing until the polyline is closed.
Acad::ErrorStatus AcDbPolyline::setBulgeAt(unsigned int index, double bulge)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    m_vertices[index].bulge = bulge;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getStartWidthAt(unsigned int index, double& width) const
{
    double end = 0.0;
    return getWidthsAt(index, width, end);
}

Acad::ErrorStatus AcDbPolyline::getEndWidthAt(unsigned int index, double& width) const
{
    double start = 0.0;
    return getWidthsAt(index, start, width);
}

Acad::ErrorStatus AcDbPolyline::getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const
{
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    // No extras means zero widths throughout, so the empty array must be tested before indexing.
    startWidth = m_extras.empty() ? 0.0 : m_extras[index].startWidth;
    endWidth = m_extras.empty() ? 0.0 : m_extras[index].endWidth;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setWidthsAt(unsigned int index, double startWidth, double endWidth)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    // Negative widths are refused here, although addVertexAt accepts them as a request for the
    // default.
    if (startWidth < 0.0 || endWidth < 0.0)
        return Acad::eInvalidInput;
    // Zero widths on a polyline without extras already read back as zero, so the array is not
    // created for them.
    if (!m_extras.empty() || !isZero(startWidth) || !isZero(endWidth)) {
        Extra& e = extraAt(index);
        e.startWidth = startWidth;
        e.endWidth = endWidth;
    }
    // Setting one vertex ends the constant width even if the new values equal it; no comparison is
    // made.
    m_constantWidth = -1.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getVertexIdentifierAt(unsigned int index, Adesk::Int32& id) const
{
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    id = m_extras.empty() ? 0 : m_extras[index].id;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setVertexIdentifierAt(unsigned int index, Adesk::Int32 id)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (Acad::ErrorStatus es = checkIndex(index); es != Acad::eOk)
        return es;
    // Identifier 0 is what an empty array already reports, so storing it then would allocate for
    // nothing.
    if (!m_extras.empty() || id != 0)
        extraAt(index).id = id;
    return Acad::eOk;
}

// Looks at the last vertex even when the polyline is open, since closing it later would bring that
// bulge into use. transformBy relies on this to decide whether arcs must be preserved.
bool AcDbPolyline::hasBulges() const
{
    return std::any_of(m_vertices.begin(), m_vertices.end(), [](const Vertex& v) { return v.bulge != 0.0; });
}

// Returns nothing, so a call without write access leaves the flag as it was and gives the caller
// no error. setPlinegen and setElevation behave the same way.
void AcDbPolyline::setClosed(bool closed)
{
    if (isWriteEnabled())
        m_closed = closed;
}

void AcDbPolyline::setPlinegen(bool on)
{
    if (isWriteEnabled())
        m_plinegen = on;
}

void AcDbPolyline::setElevation(double elevation)
{
    if (isWriteEnabled())
        m_elevation = elevation;
}

// Vertices keep their plane coordinates, so a new normal swings the polyline in space; it does not
// re-express the same world points in another plane.
Acad::ErrorStatus AcDbPolyline::setNormal(const AcGeVector3d& normal)
{
    return arx::setSeldomNormal(this, m_rare, normal);
}

Acad::ErrorStatus AcDbPolyline::setThickness(double t) { return arx::setSeldomThickness(this, m_rare, t); }

Acad::ErrorStatus AcDbPolyline::getConstantWidth(double& width) const
{
    // A negative value, returned with eOk, means the vertices have no common width.
    width = m_constantWidth;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setConstantWidth(double width)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (width < 0.0)
        return Acad::eInvalidInput;
    m_constantWidth = width;
    // Copies the width to each vertex, so the getters need not consult the constant. A zero width
    // with no extras is already the stored state and skips the loop.
    if (!m_extras.empty() || !isZero(width))
        for (unsigned int i = 0; i < m_vertices.size(); ++i)
            extraAt(i).startWidth = extraAt(i).endWidth = width;
    return Acad::eOk;
}

// ---- curve queries --------------------------------------------------------

unsigned int AcDbPolyline::numSegments() const
{
    unsigned int n = numVerts();
    // Without this test, n - 1 would wrap round to a huge unsigned value for an empty open
    // polyline.
    if (n == 0)
        return 0;
    // Four vertices give four segments when closed, the last running from vertex 3 back to vertex
    // 0, and three when open.
    return m_closed ? n : n - 1;
}

Acad::ErrorStatus AcDbPolyline::getStartParam(double& param) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    param = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getEndParam(double& param) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    param = static_cast<double>(numSegments());
    return Acad::eOk;
}

// An empty polyline yields eInvalidIndex from the index check here, while getEndPoint reports
// eDegenerateGeometry.
Acad::ErrorStatus AcDbPolyline::getStartPoint(AcGePoint3d& point) const { return getPointAt(0, point); }

Acad::ErrorStatus AcDbPolyline::getEndPoint(AcGePoint3d& point) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    return getPointAt(m_closed ? 0 : numVerts() - 1, point);
}

// Parameter 2.25 means a quarter of the way along segment 2, measured by length, so on an arc it
// is a quarter of the arc length.
Acad::ErrorStatus AcDbPolyline::getPointAtParam(double param, AcGePoint3d& point) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    double end = static_cast<double>(numSegments());
    if (param < -kParamTol || param > end + kParamTol)
        return Acad::eInvalidInput;
    param = std::clamp(param, 0.0, end);
    // A single open vertex has no segments; going on would make numSegments() - 1 wrap.
    if (numSegments() == 0)
        return getPointAt(0, point);
    // The end parameter belongs to the last segment: with three segments, 3.0 gives k = 2 and t =
    // 1 instead of a fourth segment.
    unsigned int k = std::min(static_cast<unsigned int>(param), numSegments() - 1);
    double t = param - k;
    const Vertex& a = m_vertices[k];
    const Vertex& b = m_vertices[(k + 1) % m_vertices.size()];
    arx::BulgeSegment seg{a.pt, b.pt, a.bulge};
    point = toWorld(seg.pointAtDist(t * seg.length()));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getDistAtParam(double param, double& dist) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    double end = static_cast<double>(numSegments());
    if (param < -kParamTol || param > end + kParamTol)
        return Acad::eInvalidInput;
    param = std::clamp(param, 0.0, end);
    dist = 0.0;
    unsigned int n = numSegments();
    for (unsigned int k = 0; k < n; ++k) {
        const Vertex& a = m_vertices[k];
        const Vertex& b = m_vertices[(k + 1) % m_vertices.size()];
        double len = arx::BulgeSegment{a.pt, b.pt, a.bulge}.length();
        // Whole segments are added until the one containing the parameter, which adds its share.
        // With lengths 3, 4 and 5, parameter 1.5 gives 3 + 0.5 * 4 = 5.
        if (param >= k + 1) {
            dist += len;
        } else {
            dist += (param - k) * len;
            break;
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getParamAtDist(double dist, double& param) const
{
    if (m_vertices.empty())
        return Acad::eDegenerateGeometry;
    unsigned int n = numSegments();
    double total = 0.0;
    std::vector<double> lengths(n);
    for (unsigned int k = 0; k < n; ++k) {
        const Vertex& a = m_vertices[k];
        const Vertex& b = m_vertices[(k + 1) % m_vertices.size()];
        lengths[k] = arx::BulgeSegment{a.pt, b.pt, a.bulge}.length();
        total += lengths[k];
    }
    // The slack grows with the total length, since rounding in the sum does too: a length of 1000
    // allows 1e-6.
    double tol = kParamTol * std::max(1.0, total);
    if (dist < -tol || dist > total + tol)
        return Acad::eInvalidInput;
    dist = std::clamp(dist, 0.0, total);
    double run = 0.0;
    for (unsigned int k = 0; k < n; ++k) {
        // The last segment takes whatever remains, in case rounding leaves the distance just past
        // the running sum.
        if (dist <= run + lengths[k] || k + 1 == n) {
            // With lengths 3, 4 and 5, distance 5 falls in segment 1 and gives 1 + 2 / 4 = 1.5. A
            // zero-length segment returns its start, avoiding a division by zero.
            param = k + (lengths[k] > 0.0 ? std::clamp((dist - run) / lengths[k], 0.0, 1.0) : 0.0);
            return Acad::eOk;
        }
        run += lengths[k];
    }
    // Reached just when there are no segments, that is, one open vertex.
    param = 0.0;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getPointAtDist(double dist, AcGePoint3d& point) const
{
    double param = 0.0;
    Acad::ErrorStatus es = getParamAtDist(dist, param);
    if (es != Acad::eOk)
        return es;
    return getPointAtParam(param, point);
}

Acad::ErrorStatus AcDbPolyline::getArea(double& area) const
{
    area = 0.0;
    std::size_t n = m_vertices.size();
    if (n < 2)
        return Acad::eOk;
    // Shoelace over the chords, plus the signed area each arc adds to or
    // takes from its chord. An open polyline closes with a straight segment.
    double twice = 0.0;
    double arcs = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& a = m_vertices[i];
        const Vertex& b = m_vertices[(i + 1) % n];
        twice += a.pt.x * b.pt.y - b.pt.x * a.pt.y;
        // Skips the bulge of an open polyline's last vertex, because its closing side is straight.
        if (m_closed || i + 1 < n)
            arcs += arx::BulgeSegment{a.pt, b.pt, a.bulge}.segmentArea();
    }
    // The sign is dropped after adding both parts, so arcs can still reduce the chord area. Two
    // closed vertices at (0,0) and (2,0) with bulge 1 have no chord area, but two half discs add
    // up to pi.
    area = std::fabs(0.5 * twice + arcs);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::getGeomExtents(AcDbExtents& extents) const
{
    extents = AcDbExtents();
    if (m_vertices.empty())
        return Acad::eInvalidExtents;
    const AcGeMatrix3d plane = AcGeMatrix3d::planeToWorld(m_rare.normal());
    AcGePoint3d origin;
    AcGeVector3d ax, ay, az;
    plane.getCoordSystem(origin, ax, ay, az);
    auto world = [&](const AcGePoint2d& p) { return plane * AcGePoint3d(p.x, p.y, m_elevation); };
    for (const Vertex& v : m_vertices)
        extents.addPoint(world(v.pt));
    unsigned int n = numSegments();
    for (unsigned int k = 0; k < n; ++k) {
        const Vertex& a = m_vertices[k];
        const Vertex& b = m_vertices[(k + 1) % m_vertices.size()];
        arx::BulgeSegment seg{a.pt, b.pt, a.bulge};
        // A straight segment lies within the box of its end points, already added above; an arc
        // can reach outside it.
        if (!seg.isArc())
            continue;
        AcGePoint2d c = seg.center();
        arx::addArcExtents(extents, world(c), ax, ay, seg.radius(), (a.pt - c).angle(), seg.sweep());
    }
    if (const double t = m_rare.thickness(); t != 0.0) {
        // Copies the box before merging, shifts it along the normal and joins the two, which
        // covers the extruded shape. A negative thickness shifts it the other way.
        AcDbExtents top = extents;
        top.expandBy(m_rare.normal() * t);
        extents.addExt(top);
    }
    return Acad::eOk;
}

namespace {

// How a transform acts on the plane of `normal`: whether it keeps shapes in
// that plane (the images of the plane's unit axes equally long and at right
// angles, so circles stay circles), the factor it scales lengths in the plane
// by, and the factor it scales the extrusion along the normal by, measured
// along the image plane's normal. A transform may be a similarity in the
// plane and still scale across it (a block inserted at X and Y scale 2 and
// Z scale 1).
struct PlaneAction {
    bool similar = false;
    double scale = 1.0;
    double across = 1.0;
};

PlaneAction planeAction(const AcGeMatrix3d& xform, const AcGeVector3d& normal, const AcGeVector3d& imageNormal)
{
    AcGeVector3d ax, ay, az;
    arx::planeAxes(normal, ax, ay, az);
    // Applies just the upper 3x3 part, leaving translation out, because these are directions.
    auto linear = [&](const AcGeVector3d& v) {
        return AcGeVector3d(xform.entry[0][0] * v.x + xform.entry[0][1] * v.y + xform.entry[0][2] * v.z,
                            xform.entry[1][0] * v.x + xform.entry[1][1] * v.y + xform.entry[1][2] * v.z,
                            xform.entry[2][0] * v.x + xform.entry[2][1] * v.y + xform.entry[2][2] * v.z);
    };
    const AcGeVector3d u = linear(ax);
    const AcGeVector3d v = linear(ay);
    const double su = u.length();
    const double sv = v.length();
    PlaneAction action;
    // The same relative tolerance as the host's test of a uniformly scaling
    // transform.
    constexpr double rel = 1e-9;
    // Compares the images of the two plane axes. Scaling X and Y by 2 and Z by 1 passes for a
    // plane facing Z, but fails for one facing X, where the axes stretch by 2 and 1.
    action.similar = su > 0.0 && std::fabs(su - sv) <= rel * su && std::fabs(u.dotProduct(v)) <= rel * su * sv;
    action.scale = su;
    // The image of the unit normal always leans to the side of the image
    // plane's normal (their product is n . n = 1 before normalising).
    action.across = linear(normal).dotProduct(imageNormal);
    return action;
}

} // namespace

// The checks that can refuse the transform come before the first write, so a failed call leaves
// the polyline as it was.
Acad::ErrorStatus AcDbPolyline::transformBy(const AcGeMatrix3d& xform)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (xform.isSingular())
        return Acad::eInvalidInput;
    AcGeVector3d n = arx::transformNormal(xform, m_rare.normal());
    if (n.isZeroLength())
        return Acad::eInvalidInput;
    // Arcs stay arcs only under a transform that is a similarity in the
    // polyline's own plane; what it does across the plane does not matter.
    const PlaneAction action = planeAction(xform, m_rare.normal(), n);
    if (hasBulges() && !action.similar)
        return Acad::eCannotScaleNonUniformly;
    AcGeMatrix3d toPlane = AcGeMatrix3d::worldToPlane(n);
    // The new normal follows the image of the old one, so a mirroring transform reverses the
    // turning direction within the plane and each bulge must change sign.
    bool mirrored = xform.det() < 0.0;
    // Without a similarity there is no single in-plane factor, so widths and thickness keep their
    // values.
    double scale = action.similar ? action.scale : 1.0;
    double across = action.similar ? action.across : 1.0;
    double elevation = m_elevation;
    for (std::size_t i = 0; i < m_vertices.size(); ++i) {
        Vertex& v = m_vertices[i];
        // toWorld still reads the old elevation and normal, which is why both are replaced after
        // this loop.
        AcGePoint3d p = toPlane * (xform * toWorld(v.pt));
        v.pt = {p.x, p.y};
        // The vertices share one plane, so the first one's height above the new plane stands for
        // the rest.
        if (i == 0)
            elevation = p.z;
        if (mirrored)
            v.bulge = -v.bulge;
    }
    for (Extra& e : m_extras) {
        e.startWidth *= scale;
        e.endWidth *= scale;
    }
    // With no vertices to measure, the plane's own origin carries the elevation across.
    if (m_vertices.empty())
        elevation = (toPlane * (xform * toWorld(AcGePoint2d()))).z;
    // The test keeps the -1 marker from being scaled into another negative number.
    if (m_constantWidth > 0.0)
        m_constantWidth *= scale;
    m_rare.setThickness(m_rare.thickness() * across);
    m_elevation = elevation;
    m_rare.setNormal(n);
    return Acad::eOk;
}
