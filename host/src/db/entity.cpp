// AcDbEntity's layer and colour, and the generic kinds.
#include "arx/entity.h"

#include "arx/database.h"
#include "arx/symtab.h"
#include "internal.h"

ARX_DEFINE_MEMBERS(AcDbEntity, AcDbObject, L"")
ARX_DEFINE_MEMBERS(AcDbGenericEntity, AcDbEntity, L"")
ARX_DEFINE_MEMBERS(AcDbGenericObject, AcDbObject, L"")

AcDbEntity::~AcDbEntity() = default;

AcDbObjectId AcDbEntity::layerId() const
{
    AcDbDatabase* db = database();
    if (!db)
        return {};
    AcDbObjectId id;
    if (AcDbLayerTable* layers = arx::peekAs<AcDbLayerTable>(db->layerTableId()))
        layers->getAt(m_layer.c_str(), id);
    return id;
}

Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* name, bool)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (!name || !*name)
        return Acad::eInvalidInput;
    if (AcDbDatabase* db = database()) {
        AcDbLayerTable* layers = arx::peekAs<AcDbLayerTable>(db->layerTableId());
        AcDbObjectId id;
        if (!layers || layers->getAt(name, id) != Acad::eOk)
            return Acad::eKeyNotFound;
        m_layer = arx::peekAs<AcDbLayerTableRecord>(id)->getName();
        return Acad::eOk;
    }
    m_layer = name;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId layerId, bool)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    AcDbLayerTableRecord* rec = arx::peekAs<AcDbLayerTableRecord>(layerId);
    if (!rec || rec->isErased())
        return Acad::eInvalidInput;
    if (database() && layerId.database() != database())
        return Acad::eWrongDatabase;
    m_layer = rec->getName();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setColorIndex(Adesk::UInt16 index, bool)
{
    return arx::setMember(this, m_color, index, index <= 256);
}

Acad::ErrorStatus AcDbEntity::getGeomExtents(AcDbExtents&) const { return Acad::eInvalidExtents; }

Acad::ErrorStatus AcDbEntity::transformBy(const AcGeMatrix3d&) { return Acad::eNotApplicable; }

Acad::ErrorStatus AcDbEntity::getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const
{
    copy = AcDbEntity::cast(clone());
    if (!copy)
        return Acad::eNotApplicable;
    Acad::ErrorStatus es = copy->transformBy(xform);
    if (es != Acad::eOk) {
        delete copy;
        copy = nullptr;
    }
    return es;
}

Acad::ErrorStatus AcDbGenericEntity::getGeomExtents(AcDbExtents& extents) const
{
    if (!m_extents.isValid())
        return Acad::eInvalidExtents;
    extents = m_extents;
    return Acad::eOk;
}
