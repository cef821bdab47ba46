// AcDbBlockReference: placement transform and extents of the placed block.
#include "arx/dbents.h"

#include <memory>

#include "arx/symtab.h"
#include "entgeom.h"
#include "internal.h"

ARX_DEFINE_MEMBERS(AcDbBlockReference, AcDbEntity, L"INSERT")

namespace {
// Deep enough for any real drawing; stops a block that contains itself.
constexpr int kMaxNesting = 32;

[[nodiscard]] bool placedExtents(const AcDbBlockReference& ref, const AcGeMatrix3d& parent, AcDbExtents& box,
                                 int depth);

// True when the transform's linear part is diagonal (a translation and
// scaling along the world axes, the placement of most block references).
bool keepsAxes(const AcGeMatrix3d& m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && m.entry[r][c] != 0.0)
                return false;
    return m.entry[3][0] == 0.0 && m.entry[3][1] == 0.0 && m.entry[3][2] == 0.0 && m.entry[3][3] == 1.0;
}

// The world box of one entity of a block definition under a transform.
[[nodiscard]] bool entityExtents(const AcDbEntity& e, const AcGeMatrix3d& xform, AcDbExtents& box, int depth)
{
    if (const AcDbBlockReference* nested = AcDbBlockReference::cast(&e))
        return placedExtents(*nested, xform, box, depth + 1);
    AcDbExtents ext;
    if (keepsAxes(xform)) {
        // Moving and scaling along the axes takes the entity's box exactly to
        // the box of the moved entity: no copy needed.
        if (e.getGeomExtents(ext) != Acad::eOk)
            return false;
        ext.transformBy(xform);
        box.addExt(ext);
        return true;
    }
    std::unique_ptr<AcDbEntity> copy(AcDbEntity::cast(e.clone()));
    if (copy && copy->transformBy(xform) == Acad::eOk && copy->getGeomExtents(ext) == Acad::eOk) {
        box.addExt(ext);
        return true;
    }
    // The kind cannot follow this transform (a skewed arc): take its box's
    // corners instead.
    if (e.getGeomExtents(ext) != Acad::eOk)
        return false;
    ext.transformBy(xform);
    box.addExt(ext);
    return true;
}

bool placedExtents(const AcDbBlockReference& ref, const AcGeMatrix3d& parent, AcDbExtents& box, int depth)
{
    if (depth > kMaxNesting)
        return false;
    AcDbBlockTableRecord* block = arx::peekAs<AcDbBlockTableRecord>(ref.blockTableRecord());
    if (!block)
        return false;
    AcGeMatrix3d xform = parent * ref.blockTransform();
    bool any = false;
    for (AcDbObjectId id : arx::db::SymbolTableAccess::entityIds(*block)) {
        AcDbEntity* e = arx::peekAs<AcDbEntity>(id);
        if (e && !e->isErased() && entityExtents(*e, xform, box, depth))
            any = true;
    }
    return any;
}
} // namespace

AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
    : m_block(blockTableRecord), m_position(position)
{}

Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId id) { return arx::setMember(this, m_block, id); }

Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& p) { return arx::setMember(this, m_position, p); }

Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& scale)
{
    return arx::setMember(this, m_scale, scale, scale.sx != 0.0 && scale.sy != 0.0 && scale.sz != 0.0);
}

Acad::ErrorStatus AcDbBlockReference::setRotation(double angle) { return arx::setMember(this, m_rotation, angle); }

Acad::ErrorStatus AcDbBlockReference::setNormal(const AcGeVector3d& n)
{
    return arx::setMember(this, m_normal, n.normal(), !n.isZeroLength());
}

AcGeMatrix3d AcDbBlockReference::blockTransform() const
{
    AcGePoint3d origin;
    if (AcDbBlockTableRecord* block = arx::peekAs<AcDbBlockTableRecord>(m_block))
        origin = block->origin();
    return AcGeMatrix3d::translation(m_position.asVector()) * AcGeMatrix3d::rotation(m_rotation, m_normal)
           * AcGeMatrix3d::planeToWorld(m_normal) * AcGeMatrix3d::scaling(m_scale)
           * AcGeMatrix3d::translation(-origin.asVector());
}

Acad::ErrorStatus AcDbBlockReference::getGeomExtents(AcDbExtents& extents) const
{
    return geomExtentsBestFit(extents, AcGeMatrix3d::kIdentity);
}

Acad::ErrorStatus AcDbBlockReference::geomExtentsBestFit(AcDbExtents& extents, const AcGeMatrix3d& parentXform) const
{
    AcDbExtents box;
    if (!placedExtents(*this, parentXform, box, 0) || !box.isValid())
        return Acad::eInvalidExtents;
    extents = box;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::transformBy(const AcGeMatrix3d& xform)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (xform.isSingular())
        return Acad::eInvalidInput;
    AcGeVector3d n = arx::transformNormal(xform, m_normal);
    if (n.isZeroLength())
        return Acad::eInvalidInput;
    // The new linear part in the new normal's plane must again be a rotation
    // about z times an axis scaling.
    AcGeMatrix3d lin = xform;
    lin.entry[0][3] = lin.entry[1][3] = lin.entry[2][3] = 0.0;
    AcGeMatrix3d q = AcGeMatrix3d::worldToPlane(n) * lin * AcGeMatrix3d::planeToWorld(m_normal)
                     * AcGeMatrix3d::rotation(m_rotation, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(m_scale);
    AcGeVector3d cx(q.entry[0][0], q.entry[1][0], q.entry[2][0]);
    AcGeVector3d cy(q.entry[0][1], q.entry[1][1], q.entry[2][1]);
    AcGeVector3d cz(q.entry[0][2], q.entry[1][2], q.entry[2][2]);
    double sx = cx.length();
    double tol = 1e-9 * std::max(1.0, sx);
    if (std::fabs(cx.z) > tol)
        return Acad::eCannotScaleNonUniformly;
    double rot = std::atan2(cx.y, cx.x);
    // cy turned back by rot must lie on the y axis.
    double cyx = std::cos(rot) * cy.x + std::sin(rot) * cy.y;
    double cyy = -std::sin(rot) * cy.x + std::cos(rot) * cy.y;
    double tolY = 1e-9 * std::max(1.0, cy.length());
    double tolZ = 1e-9 * std::max(1.0, cz.length());
    if (std::fabs(cyx) > tolY || std::fabs(cy.z) > tolY || std::fabs(cz.x) > tolZ || std::fabs(cz.y) > tolZ)
        return Acad::eCannotScaleNonUniformly;
    m_position.transformBy(xform);
    m_normal = n;
    m_rotation = rot;
    m_scale = AcGeScale3d(sx, cyy, cz.z);
    return Acad::eOk;
}
