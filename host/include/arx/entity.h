// AcDbEntity, the base of everything drawn, and the kinds kept as read.
//
// An entity has a layer (by name), a colour index, geometric extents in
// world coordinates, and can be transformed. Its owner is the block table
// record it was appended to. AcDbGenericEntity and AcDbGenericObject stand
// for the DXF kinds the host does not model: they keep their DXF name (and
// the entity its layer); the DXF layer keeps the rest of their tags.
#pragma once

#include <string>

#include "arx/dbobject.h"
#include "arx/extents.h"

class AcDbEntity : public AcDbObject {
    ARX_DECLARE_MEMBERS(AcDbEntity);

public:
    AcDbEntity() = default;
    ~AcDbEntity() override;

    // The layer's name, valid while the entity is open ("0" for a new one).
    const ACHAR* layer() const { return m_layer ? m_layer->c_str() : L"0"; }
    // The layer record's id in the entity's database; null for an entity of
    // no database or a layer name missing from the layer table.
    AcDbObjectId layerId() const;
    // An entity of a database takes only layers of its layer table
    // (eKeyNotFound otherwise); an entity of no database takes any name.
    Acad::ErrorStatus setLayer(const ACHAR* name, bool doSubents = true);
    Acad::ErrorStatus setLayer(AcDbObjectId layerId, bool doSubents = true);

    // 0 by block, 1..255, 256 by layer (new entities).
    Adesk::UInt16 colorIndex() const { return m_color; }
    Acad::ErrorStatus setColorIndex(Adesk::UInt16 index, bool doSubents = true);

    // The block table record that owns the entity.
    AcDbObjectId blockId() const { return ownerId(); }

    // The box around the entity in world coordinates. eInvalidExtents when
    // it has none (an empty polyline, a generic entity with no known box).
    virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
    // Transforms the entity's geometry. Needs it write-enabled. Kinds that
    // cannot follow a transform answer eNotApplicable or
    // eCannotScaleNonUniformly and stay unchanged.
    virtual Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform);
    // A transformed copy of no database (the caller deletes it).
    virtual Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const;

protected:
    AcDbEntity(const AcDbEntity&) = default;

private:
    // The name, kept once for all entities that name it; null for "0".
    const std::wstring* m_layer = nullptr;
    Adesk::UInt16 m_color = 256;
};

class AcDbGenericEntity : public AcDbEntity {
    ARX_DECLARE_MEMBERS(AcDbGenericEntity);

public:
    AcDbGenericEntity() = default;
    explicit AcDbGenericEntity(const ACHAR* dxfName) : m_dxfName(dxfName ? dxfName : L"") {}

    // The DXF name it was read with ("HATCH").
    const ACHAR* genericDxfName() const { return m_dxfName.c_str(); }
    void setGenericDxfName(const ACHAR* name) { m_dxfName = name ? name : L""; }
    // A box the reader worked out from the points it saw; without one the
    // entity answers eInvalidExtents.
    void setKnownExtents(const AcDbExtents& extents) { m_extents = extents; }
    Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

protected:
    AcDbObject* copyObject() const override { return new AcDbGenericEntity(*this); }
    AcDbGenericEntity(const AcDbGenericEntity&) = default;

private:
    std::wstring m_dxfName;
    AcDbExtents m_extents;
};

class AcDbGenericObject : public AcDbObject {
    ARX_DECLARE_MEMBERS(AcDbGenericObject);

public:
    AcDbGenericObject() = default;
    explicit AcDbGenericObject(const ACHAR* dxfName) : m_dxfName(dxfName ? dxfName : L"") {}

    const ACHAR* genericDxfName() const { return m_dxfName.c_str(); }
    void setGenericDxfName(const ACHAR* name) { m_dxfName = name ? name : L""; }

protected:
    AcDbObject* copyObject() const override { return new AcDbGenericObject(*this); }
    AcDbGenericObject(const AcDbGenericObject&) = default;

private:
    std::wstring m_dxfName;
};
