// The entity kinds the host models: curves (lines, circles, arcs, the three
// polyline kinds), single- and multi-line texts, and block references.
//
// Coordinates are world coordinates unless a comment says otherwise. Planar
// kinds carry a normal; their in-plane data (a lightweight polyline's
// vertices, a 2-D polyline's vertices) is in the object coordinate system of
// that normal (the DXF arbitrary-axis rule) at the kind's elevation.
//
// Text box model (used for extents and so for window selection): a text's
// box starts at its baseline and is `height` tall; its width is the sum of
// its characters' advances, each height x widthFactor for a full-width
// character (CJK ideographs, kana, hangul, full-width forms) and 0.6 x that
// for any other character. The box is placed by the alignment (left, centre,
// right, middle; aligned and fit span from position to alignment point) and
// turned by the rotation about the insertion point. Multi-line text uses the
// same widths, a line spacing of 5/3 x height, its attachment point and its
// reference width for wrapping.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arx/entity.h"

namespace arx::db {
struct PolylineAccess;
} // namespace arx::db

namespace arx {
// The normal, oblique angle and thickness of an entity in a plane, which
// few entities set away from their defaults ((0, 0, 1), 0, 0), kept out of
// line: nothing allocated while all of them hold the default (a negative
// zero is no default: it is written back as read).
class SeldomFields {
public:
    SeldomFields() = default;
    SeldomFields(const SeldomFields& other);
    SeldomFields& operator=(const SeldomFields& other);
    AcGeVector3d normal() const { return m_p ? m_p->normal : AcGeVector3d(0.0, 0.0, 1.0); }
    double oblique() const { return m_p ? m_p->oblique : 0.0; }
    double thickness() const { return m_p ? m_p->thickness : 0.0; }
    void setNormal(const AcGeVector3d& n);
    void setOblique(double angle);
    void setThickness(double t);

private:
    struct Fields {
        AcGeVector3d normal{0.0, 0.0, 1.0};
        double oblique = 0.0;
        double thickness = 0.0;
    };
    Fields& fields();
    std::unique_ptr<Fields> m_p;
};
} // namespace arx

// Curves: parameters run from getStartParam to getEndParam; distances along
// the curve from 0 at the start. Out-of-range parameters and distances
// answer eInvalidInput.
class AcDbCurve : public AcDbEntity {
    ARX_DECLARE_MEMBERS(AcDbCurve);

public:
    AcDbCurve() = default;

    virtual bool isClosed() const { return false; }
    virtual Acad::ErrorStatus getStartParam(double& param) const;
    virtual Acad::ErrorStatus getEndParam(double& param) const;
    virtual Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const;
    virtual Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const;
    virtual Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const;
    virtual Acad::ErrorStatus getDistAtParam(double param, double& dist) const;
    virtual Acad::ErrorStatus getParamAtDist(double dist, double& param) const;
    virtual Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const;
    // The area enclosed by the curve (closing it with a straight segment
    // when open); never negative.
    virtual Acad::ErrorStatus getArea(double& area) const;

protected:
    AcDbCurve(const AcDbCurve&) = default;
};

class AcDbLine : public AcDbCurve {
    ARX_DECLARE_MEMBERS(AcDbLine);

public:
    AcDbLine() = default;
    AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) : m_start(start), m_end(end) {}

    AcGePoint3d startPoint() const { return m_start; }
    Acad::ErrorStatus setStartPoint(const AcGePoint3d& p);
    AcGePoint3d endPoint() const { return m_end; }
    Acad::ErrorStatus setEndPoint(const AcGePoint3d& p);
    AcGeVector3d normal() const { return m_rare.normal(); }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n);
    double thickness() const { return m_rare.thickness(); }
    Acad::ErrorStatus setThickness(double t);

    // Parameter = distance from the start.
    Acad::ErrorStatus getStartParam(double& param) const override;
    Acad::ErrorStatus getEndParam(double& param) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
    Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
    Acad::ErrorStatus getArea(double& area) const override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    AcDbObject* copyObject() const override { return new AcDbLine(*this); }
    AcDbLine(const AcDbLine&) = default;

private:
    AcGePoint3d m_start;
    AcGePoint3d m_end;
    arx::SeldomFields m_rare;
};

class AcDbCircle : public AcDbCurve {
    ARX_DECLARE_MEMBERS(AcDbCircle);

public:
    AcDbCircle() = default;
    AcDbCircle(const AcGePoint3d& center, const AcGeVector3d& normal, double radius);

    AcGePoint3d center() const { return m_center; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& c);
    double radius() const { return m_radius; }
    // eInvalidInput for a radius that is not positive.
    Acad::ErrorStatus setRadius(double r);
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n);
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double t);

    bool isClosed() const override { return true; }
    // Parameter = angle in radians from the plane's x axis, 0 to 2 pi.
    Acad::ErrorStatus getStartParam(double& param) const override;
    Acad::ErrorStatus getEndParam(double& param) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
    Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
    Acad::ErrorStatus getArea(double& area) const override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    AcDbObject* copyObject() const override { return new AcDbCircle(*this); }
    AcDbCircle(const AcDbCircle&) = default;

private:
    AcGePoint3d m_center;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_radius = 1.0;
    double m_thickness = 0.0;
};

// A counter-clockwise arc (about its normal) from startAngle to endAngle,
// angles measured from the plane's x axis.
class AcDbArc : public AcDbCurve {
    ARX_DECLARE_MEMBERS(AcDbArc);

public:
    AcDbArc() = default;
    AcDbArc(const AcGePoint3d& center, const AcGeVector3d& normal, double radius, double startAngle, double endAngle);

    AcGePoint3d center() const { return m_center; }
    Acad::ErrorStatus setCenter(const AcGePoint3d& c);
    double radius() const { return m_radius; }
    Acad::ErrorStatus setRadius(double r);
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n);
    double startAngle() const { return m_startAngle; }
    Acad::ErrorStatus setStartAngle(double angle);
    double endAngle() const { return m_endAngle; }
    Acad::ErrorStatus setEndAngle(double angle);
    double thickness() const { return m_thickness; }
    Acad::ErrorStatus setThickness(double t);

    // Parameter = angle; the end parameter lies above the start by the sweep.
    Acad::ErrorStatus getStartParam(double& param) const override;
    Acad::ErrorStatus getEndParam(double& param) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
    Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
    Acad::ErrorStatus getArea(double& area) const override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    AcDbObject* copyObject() const override { return new AcDbArc(*this); }
    AcDbArc(const AcDbArc&) = default;

private:
    double sweep() const;
    AcGePoint3d m_center;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_radius = 1.0;
    double m_startAngle = 0.0;
    double m_endAngle = 0.0;
    double m_thickness = 0.0;
};

// Lightweight polyline: planar vertices (x, y in the object coordinate system
// of the normal, at the elevation), each with the bulge of the segment that
// starts there and the widths at its two ends. Parameter i is vertex i;
// segment i runs from vertex i to i + 1 (for a closed polyline the last
// segment returns to vertex 0). World positions come from the 3-D getters.
class AcDbPolyline : public AcDbCurve {
    ARX_DECLARE_MEMBERS(AcDbPolyline);

public:
    AcDbPolyline() = default;
    explicit AcDbPolyline(unsigned int num) { m_vertices.reserve(num); }

    unsigned int numVerts() const { return static_cast<unsigned int>(m_vertices.size()); }
    // Inserts a vertex before index (index == numVerts appends). Widths below
    // 0 mean the constant width. eInvalidIndex past numVerts.
    Acad::ErrorStatus addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge = 0.0,
                                  double startWidth = -1.0, double endWidth = -1.0, Adesk::Int32 vertexIdentifier = 0);
    Acad::ErrorStatus removeVertexAt(unsigned int index);
    void reset(bool reuse, unsigned int numVerts);

    // Vertex i in world coordinates (elevation and normal applied).
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;
    // Vertex i in the polyline's own plane.
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint2d& pt) const;
    Acad::ErrorStatus setPointAt(unsigned int index, const AcGePoint2d& pt);
    Acad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
    Acad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
    Acad::ErrorStatus getStartWidthAt(unsigned int index, double& width) const;
    Acad::ErrorStatus getEndWidthAt(unsigned int index, double& width) const;
    Acad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
    Acad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
    Acad::ErrorStatus getVertexIdentifierAt(unsigned int index, Adesk::Int32& id) const;
    Acad::ErrorStatus setVertexIdentifierAt(unsigned int index, Adesk::Int32 id);
    // True when segment i is an arc.
    bool hasBulges() const;

    bool isClosed() const override { return m_closed; }
    void setClosed(bool closed);
    bool isOnlyLines() const { return !hasBulges(); }
    // DXF's linetype-generation flag (group 70, bit 128).
    bool hasPlinegen() const { return m_plinegen; }
    void setPlinegen(bool on);
    double elevation() const { return m_elevation; }
    void setElevation(double elevation);
    AcGeVector3d normal() const { return m_rare.normal(); }
    // A zero vector is refused with eInvalidInput.
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    double thickness() const { return m_rare.thickness(); }
    Acad::ErrorStatus setThickness(double t);
    // The width of every segment, or -1 when the vertices carry their own.
    Acad::ErrorStatus getConstantWidth(double& width) const;
    Acad::ErrorStatus setConstantWidth(double width);

    // Parameters 0 .. numSegments; a polyline without vertices has no curve
    // (eDegenerateGeometry), one vertex is a curve of length 0.
    Acad::ErrorStatus getStartParam(double& param) const override;
    Acad::ErrorStatus getEndParam(double& param) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
    Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
    Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const override;
    // The enclosed area including the arc segments' parts; the closing
    // segment of an open polyline is taken as straight.
    Acad::ErrorStatus getArea(double& area) const override;
    // Includes where arcs bulge past their vertices.
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    // Any transform that is not singular when the polyline has only straight
    // segments; with arcs, one that is a similarity in the polyline's plane
    // (rigid motions, mirrors, uniform scales, and scales that are equal
    // along the plane whatever they do across it, such as X and Y scale 2
    // with Z scale 1 for a polyline in the XY plane). Any other is refused
    // with eCannotScaleNonUniformly and the polyline stays as it was. A
    // mirroring transform negates the bulges; widths scale with the plane,
    // the thickness with the extrusion direction.
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

    // Number of segments: numVerts - 1, or numVerts when closed.
    unsigned int numSegments() const;

protected:
    AcDbObject* copyObject() const override { return new AcDbPolyline(*this); }
    AcDbPolyline(const AcDbPolyline&) = default;

private:
    struct Vertex {
        AcGePoint2d pt;
        double bulge = 0.0;
    };
    // What most polylines' vertices leave at zero.
    struct Extra {
        double startWidth = 0.0;
        double endWidth = 0.0;
        Adesk::Int32 id = 0;
    };
    AcGePoint3d toWorld(const AcGePoint2d& p) const;
    [[nodiscard]] Acad::ErrorStatus checkIndex(unsigned int index) const;
    // The vertex's extra, every vertex's made first if there were none.
    Extra& extraAt(unsigned int index);
    static bool isPlain(const Extra& e);

    std::vector<Vertex> m_vertices;
    // Empty while every vertex's widths and identifier are zero (a negative
    // zero width is not: it is written back as read); else one per vertex.
    std::vector<Extra> m_extras;
    bool m_closed = false;
    bool m_plinegen = false;
    double m_elevation = 0.0;
    double m_constantWidth = -1.0;
    arx::SeldomFields m_rare;
};

// Vertex of a 2-D or 3-D polyline. The host keeps vertices inside the
// polyline; handle and keptTags carry the DXF VERTEX entity's identity for
// writing back (the null handle for a vertex the host made).
struct AcDbPolylineVertexData {
    AcGePoint3d position; // 2-D: (x, y) in the object coordinate system, z unused
    double bulge = 0.0;
    double startWidth = 0.0;
    double endWidth = 0.0;
    Adesk::Int16 flags = 0; // DXF group 70 of the VERTEX
    AcDbHandle handle;
    std::shared_ptr<arx::KeptTags> keptTags;
};

// Old-style 2-D polyline (DXF POLYLINE without the 3-D flags). Straight and
// arc segments as in AcDbPolyline; fit and spline kinds are kept and their
// control vertices treated as straight segments.
class AcDb2dPolyline : public AcDbCurve {
    ARX_DECLARE_MEMBERS(AcDb2dPolyline);

public:
    AcDb2dPolyline() = default;

    AcDb::Poly2dType polyType() const { return m_type; }
    Acad::ErrorStatus setPolyType(AcDb::Poly2dType type);
    bool isClosed() const override { return m_closed; }
    Acad::ErrorStatus makeClosed();
    Acad::ErrorStatus makeOpen();
    double elevation() const { return m_elevation; }
    Acad::ErrorStatus setElevation(double elevation);
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
    double defaultStartWidth() const { return m_startWidth; }
    double defaultEndWidth() const { return m_endWidth; }
    Acad::ErrorStatus setDefaultWidths(double startWidth, double endWidth);

    unsigned int numVerts() const { return static_cast<unsigned int>(m_vertices.size()); }
    Acad::ErrorStatus appendVertex(const AcDbPolylineVertexData& vertex);
    Acad::ErrorStatus vertexAt(unsigned int index, AcDbPolylineVertexData& vertex) const;
    Acad::ErrorStatus setVertexAt(unsigned int index, const AcDbPolylineVertexData& vertex);
    Acad::ErrorStatus removeVertexAt(unsigned int index);
    // Vertex i in world coordinates.
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;

    Acad::ErrorStatus getStartParam(double& param) const override;
    Acad::ErrorStatus getEndParam(double& param) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
    Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
    Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const override;
    Acad::ErrorStatus getArea(double& area) const override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    AcDbObject* copyObject() const override { return new AcDb2dPolyline(*this); }
    AcDb2dPolyline(const AcDb2dPolyline&) = default;

private:
    // The DXF SEQEND's handle; reached through arx::db::PolylineAccess
    // (db/access.h).
    friend struct arx::db::PolylineAccess;
    // The same geometry as a lightweight polyline, for the curve queries.
    void toLightweight(AcDbPolyline& pl) const;

    std::vector<AcDbPolylineVertexData> m_vertices;
    AcDb::Poly2dType m_type = AcDb::k2dSimplePoly;
    bool m_closed = false;
    double m_elevation = 0.0;
    double m_startWidth = 0.0;
    double m_endWidth = 0.0;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    AcDbHandle m_seqend;
};

// 3-D polyline: straight segments between world-coordinate vertices.
class AcDb3dPolyline : public AcDbCurve {
    ARX_DECLARE_MEMBERS(AcDb3dPolyline);

public:
    AcDb3dPolyline() = default;

    AcDb::Poly3dType polyType() const { return m_type; }
    Acad::ErrorStatus setPolyType(AcDb::Poly3dType type);
    bool isClosed() const override { return m_closed; }
    Acad::ErrorStatus makeClosed();
    Acad::ErrorStatus makeOpen();

    unsigned int numVerts() const { return static_cast<unsigned int>(m_vertices.size()); }
    Acad::ErrorStatus appendVertex(const AcDbPolylineVertexData& vertex);
    Acad::ErrorStatus appendVertex(const AcGePoint3d& position);
    Acad::ErrorStatus vertexAt(unsigned int index, AcDbPolylineVertexData& vertex) const;
    Acad::ErrorStatus setVertexAt(unsigned int index, const AcDbPolylineVertexData& vertex);
    Acad::ErrorStatus removeVertexAt(unsigned int index);
    Acad::ErrorStatus getPointAt(unsigned int index, AcGePoint3d& pt) const;

    Acad::ErrorStatus getStartParam(double& param) const override;
    Acad::ErrorStatus getEndParam(double& param) const override;
    Acad::ErrorStatus getStartPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getEndPoint(AcGePoint3d& point) const override;
    Acad::ErrorStatus getPointAtParam(double param, AcGePoint3d& point) const override;
    Acad::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Acad::ErrorStatus getParamAtDist(double dist, double& param) const override;
    Acad::ErrorStatus getPointAtDist(double dist, AcGePoint3d& point) const override;
    // Area of the vertices' projection on their best plane (Newell's method).
    Acad::ErrorStatus getArea(double& area) const override;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    AcDbObject* copyObject() const override { return new AcDb3dPolyline(*this); }
    AcDb3dPolyline(const AcDb3dPolyline&) = default;

private:
    // The DXF SEQEND's handle; reached through arx::db::PolylineAccess
    // (db/access.h).
    friend struct arx::db::PolylineAccess;

    std::vector<AcDbPolylineVertexData> m_vertices;
    AcDb::Poly3dType m_type = AcDb::k3dSimplePoly;
    bool m_closed = false;
    AcDbHandle m_seqend;
};

// Single-line text. position is the insertion point (the left end of the
// baseline), alignmentPoint the point the alignment holds for every mode
// other than left-baseline. See the text box model at the top of this file.
class AcDbText : public AcDbEntity {
    ARX_DECLARE_MEMBERS(AcDbText);

public:
    AcDbText() = default;
    AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style = AcDbObjectId::kNull,
             double height = 0.0, double rotation = 0.0);

    // The string, valid while the text is open; never null.
    const ACHAR* textStringConst() const { return m_text.c_str(); }
    Acad::ErrorStatus setTextString(const ACHAR* text);
    AcGePoint3d position() const { return m_position; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p);
    AcGePoint3d alignmentPoint() const { return m_alignment; }
    Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& p);
    // True when the alignment point, not the position, places the text.
    bool isDefaultAlignment() const;
    double height() const { return m_height; }
    Acad::ErrorStatus setHeight(double h);
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double angle);
    double widthFactor() const { return m_widthFactor; }
    Acad::ErrorStatus setWidthFactor(double factor);
    double oblique() const { return m_rare.oblique(); }
    Acad::ErrorStatus setOblique(double angle);
    AcDb::TextHorzMode horizontalMode() const { return static_cast<AcDb::TextHorzMode>(m_horz); }
    Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode mode);
    AcDb::TextVertMode verticalMode() const { return static_cast<AcDb::TextVertMode>(m_vert); }
    Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode mode);
    AcGeVector3d normal() const { return m_rare.normal(); }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n);
    double thickness() const { return m_rare.thickness(); }
    Acad::ErrorStatus setThickness(double t);
    // The text style's name ("Standard" for a new text).
    const ACHAR* textStyleName() const { return m_style ? m_style->c_str() : L"Standard"; }
    Acad::ErrorStatus setTextStyleName(const ACHAR* name);

    // The four corners of the text box in world coordinates, counter-
    // clockwise from the lower left of the unrotated box.
    Acad::ErrorStatus getBoundingPoints(AcGePoint3d corners[4]) const;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    AcDbObject* copyObject() const override { return new AcDbText(*this); }
    AcDbText(const AcDbText&) = default;

private:
    // A string in 32 bytes: up to seven characters within them (as most
    // texts' strings are), a longer one on the heap.
    class Chars {
    public:
        Chars() = default;
        explicit Chars(const ACHAR* text) { assign(text); }
        Chars(const Chars& other) { assign(other.c_str()); }
        Chars& operator=(const Chars& other);
        ~Chars() { release(); }
        // Never null.
        const ACHAR* c_str() const { return m_room[kInline] ? heap() : m_room; }
        // Copies text; a null text makes the string empty.
        void assign(const ACHAR* text);

    private:
        static constexpr std::size_t kInline = 7;
        ACHAR* heap() const
        {
            ACHAR* p = nullptr;
            std::memcpy(&p, m_room, sizeof p);
            return p;
        }
        void release();
        // Inline, the characters and their terminating zero; the last one
        // is zero then. Else the heap's pointer at the start and a 1 last.
        alignas(ACHAR*) ACHAR m_room[kInline + 1] = {};
    };

    Chars m_text;
    // Null for "Standard", which most texts have; else a name held once for
    // all texts naming it.
    const std::wstring* m_style = nullptr;
    AcGePoint3d m_position;
    AcGePoint3d m_alignment;
    double m_height = 2.5;
    double m_rotation = 0.0;
    double m_widthFactor = 1.0;
    arx::SeldomFields m_rare;
    std::uint8_t m_horz = AcDb::kTextLeft;
    std::uint8_t m_vert = AcDb::kTextBase;
};

// Multi-line text. contents may hold formatting codes: "\P" ends a
// paragraph; other codes (\f...;, \H...;, {, }) are left out of the
// measured text, and the escaped "\\", "\{", "\}" count as one character.
class AcDbMText : public AcDbEntity {
    ARX_DECLARE_MEMBERS(AcDbMText);

public:
    enum AttachmentPoint {
        kTopLeft = 1,
        kTopCenter = 2,
        kTopRight = 3,
        kMiddleLeft = 4,
        kMiddleCenter = 5,
        kMiddleRight = 6,
        kBottomLeft = 7,
        kBottomCenter = 8,
        kBottomRight = 9,
    };

    AcDbMText() = default;

    AcGePoint3d location() const { return m_location; }
    Acad::ErrorStatus setLocation(const AcGePoint3d& p);
    const ACHAR* contents() const { return m_contents.c_str(); }
    Acad::ErrorStatus setContents(const ACHAR* text);
    // The contents without formatting codes, paragraphs joined by "\n".
    std::wstring text() const;
    double textHeight() const { return m_height; }
    Acad::ErrorStatus setTextHeight(double h);
    // The reference column width; 0 for no wrapping.
    double width() const { return m_width; }
    Acad::ErrorStatus setWidth(double w);
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double angle);
    AttachmentPoint attachment() const { return m_attachment; }
    Acad::ErrorStatus setAttachment(AttachmentPoint a);
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n);
    const ACHAR* textStyleName() const { return m_style.empty() ? L"Standard" : m_style.c_str(); }
    Acad::ErrorStatus setTextStyleName(const ACHAR* name);

    // Size of the text under the box model.
    double actualWidth() const;
    double actualHeight() const;
    Acad::ErrorStatus getBoundingPoints(AcGePoint3d corners[4]) const;
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    AcDbObject* copyObject() const override { return new AcDbMText(*this); }
    AcDbMText(const AcDbMText&) = default;

private:
    std::vector<std::wstring> layoutLines() const;

    AcGePoint3d m_location;
    std::wstring m_contents;
    std::wstring m_style; // empty for "Standard", which most texts have
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
    double m_height = 2.5;
    double m_width = 0.0;
    double m_rotation = 0.0;
    AttachmentPoint m_attachment = kTopLeft;
};

// A placement of a block definition: the block's entities, moved so that its
// origin lands on position, scaled, and turned by rotation about the normal.
class AcDbBlockReference : public AcDbEntity {
    ARX_DECLARE_MEMBERS(AcDbBlockReference);

public:
    AcDbBlockReference() = default;
    AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);

    AcDbObjectId blockTableRecord() const { return m_block; }
    Acad::ErrorStatus setBlockTableRecord(AcDbObjectId id);
    AcGePoint3d position() const { return m_position; }
    Acad::ErrorStatus setPosition(const AcGePoint3d& p);
    AcGeScale3d scaleFactors() const { return m_scale; }
    // Factors of 0 are refused with eInvalidInput.
    Acad::ErrorStatus setScaleFactors(const AcGeScale3d& scale);
    double rotation() const { return m_rotation; }
    Acad::ErrorStatus setRotation(double angle);
    AcGeVector3d normal() const { return m_normal; }
    Acad::ErrorStatus setNormal(const AcGeVector3d& n);

    // Block coordinates to world: translation to position x rotation about
    // the normal x plane-to-world of the normal x scaling x translation by
    // minus the block's origin (the origin is read from the block record;
    // taken as the world origin when the record cannot be opened).
    AcGeMatrix3d blockTransform() const;
    // The extents of the block's entities (not erased) as placed by the
    // reference; nested references are followed. eInvalidExtents when the
    // block has nothing with extents or cannot be opened.
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
    // The same box after a further parent transform.
    Acad::ErrorStatus geomExtentsBestFit(AcDbExtents& extents,
                                         const AcGeMatrix3d& parentXform = AcGeMatrix3d::kIdentity) const;
    // Takes the transform into position, rotation, scale and normal. A
    // transform that skews the block is refused with eCannotScaleNonUniformly.
    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;

protected:
    AcDbObject* copyObject() const override { return new AcDbBlockReference(*this); }
    AcDbBlockReference(const AcDbBlockReference&) = default;

private:
    AcDbObjectId m_block;
    AcGePoint3d m_position;
    AcGeScale3d m_scale;
    double m_rotation = 0.0;
    AcGeVector3d m_normal{0.0, 0.0, 1.0};
};
