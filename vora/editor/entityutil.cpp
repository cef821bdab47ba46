// Entity helpers: ids, layers, outlines, point comparison and zooming.
#include "editor/entityutil.h"

#include <cmath>

#include "arx/database.h"
#include "arx/dbents.h"
#include "arx/editor.h"
#include "arx/entname.h"
#include "arx/keyboard.h"
#include "arx/symtab.h"
#include "arx/view.h"
#include "support/messages.h"

Acad::ErrorStatus entityNameToId(const ads_name name, AcDbObjectId& id)
{
    const Acad::ErrorStatus es = acdbGetObjectId(id, name);
    if (es != Acad::eOk)
        printStatus(es);
    return es;
}

bool layerExists(const wchar_t* layerName, AcDbDatabase* database)
{
    AcDbLayerTable* layers = nullptr;
    if (database->getSymbolTable(layers, AcDb::kForRead) != Acad::eOk)
        return false;
    AcDbObjectId id;
    const bool found = layers->getIdAt(layerName, id, false) == Acad::eOk;
    layers->close();
    return found;
}

bool valuesEqual(double a, double b) { return std::fabs(a - b) <= AcGeContext::gTol.equalPoint(); }

bool pointsEqual(const AcGePoint3d& a, const AcGePoint3d& b)
{
    return valuesEqual(a.x, b.x) && valuesEqual(a.y, b.y) && valuesEqual(a.z, b.z);
}

void collectBlockEntities(AcDbObjectId blockId, AcDbObjectIdArray& ids)
{
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForRead, true) != Acad::eOk)
        return;
    AcDbBlockTableRecordIterator* iterator = nullptr;
    const Acad::ErrorStatus es = block->newIterator(iterator, true, true);
    if (es != Acad::eOk) {
        printStatus(es);
        block->close();
        return;
    }
    for (; !iterator->done(); iterator->step(true, true)) {
        AcDbObjectId id;
        if (iterator->getEntityId(id) == Acad::eOk)
            ids.append(id);
    }
    delete iterator;
    block->close();
}

AcDbObjectId blockOutlinePolyline(const AcDbBlockReference& reference)
{
    AcDbObjectId result;
    AcDbObjectIdArray ids;
    collectBlockEntities(reference.blockTableRecord(), ids);
    for (int i = 0; i < ids.length(); ++i) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenObject(entity, ids[i], AcDb::kForRead) != Acad::eOk)
            continue;
        if (const AcDbPolyline* polyline = AcDbPolyline::cast(entity)) {
            double area = 0.0;
            if (polyline->isClosed() && polyline->getArea(area) == Acad::eOk && area > 0.0)
                result = ids[i];
        }
        entity->close();
    }
    return result;
}

bool isOutlineEntity(AcDbObjectId id)
{
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk)
        return false;
    bool outline = false;
    if (const AcDbPolyline* polyline = AcDbPolyline::cast(entity))
        outline = polyline->isClosed();
    else if (const AcDbBlockReference* reference = AcDbBlockReference::cast(entity))
        outline = !blockOutlinePolyline(*reference).isNull();
    entity->close();
    return outline;
}

bool isPaperSpaceCurrent(AcDbDatabase* database)
{
    if (database->tilemode())
        return false;
    return acedGetCurViewportObjectId() == database->paperSpaceVportId();
}

void zoomToEntity(AcDbDatabase* database, AcDbObjectId id)
{
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk)
        return;
    if (database == nullptr || entity->database() != database) {
        entity->close();
        return;
    }
    AcDbExtents extents;
    Acad::ErrorStatus es = entity->getGeomExtents(extents);
    if (es != Acad::eOk && entity->isA() == AcDbBlockReference::desc())
        es = AcDbBlockReference::cast(entity)->geomExtentsBestFit(extents, AcGeMatrix3d::kIdentity);
    if (es != Acad::eOk) {
        ACHAR handle[256] = L"";
        entity->handle().getIntoAsciiBuffer(handle, 256);
        acutPrintf(L"cannot zoom to entity: %s %s\n", acadErrorStatusText(es), handle);
        entity->close();
        return;
    }
    zoomToWindow(database, extents.minPoint(), extents.maxPoint(), kZoomMargin);
    entity->close();
}

void zoomToWindow(AcDbDatabase* database, const AcGePoint3d& a, const AcGePoint3d& b, double scale)
{
    AcGePoint3d lower = a;
    AcGePoint3d upper = b;
    if (a == AcGePoint3d::kOrigin && b == AcGePoint3d::kOrigin) {
        if (isPaperSpaceCurrent(database)) {
            lower = database->pextmin();
            upper = database->pextmax();
        } else {
            lower = database->extmin();
            upper = database->extmax();
        }
    }

    AcDbViewTableRecord view;
    if (acedGetCurrentView(view) != Acad::eOk)
        return;

    // Display coordinates of the view: world turned into the view's plane,
    // moved to its target and untwisted.
    const AcGeVector3d direction = view.viewDirection();
    AcGeMatrix3d toWorld = AcGeMatrix3d::rotation(-view.viewTwist(), direction, view.target())
                           * AcGeMatrix3d::translation(view.target() - AcGePoint3d::kOrigin)
                           * AcGeMatrix3d::planeToWorld(direction);
    const AcGeMatrix3d toDisplay = toWorld.inverse();

    AcDbExtents box;
    box.addPoint(lower);
    box.addPoint(upper);
    box.transformBy(toDisplay);

    const double aspect = view.width() / view.height();
    const double w = box.maxPoint().x - box.minPoint().x;
    const double h = box.maxPoint().y - box.minPoint().y;
    const AcGePoint2d centre((box.minPoint().x + box.maxPoint().x) / 2.0, (box.minPoint().y + box.maxPoint().y) / 2.0);
    const double height = (w > h * aspect) ? w / aspect : h;

    view.setHeight(height * scale);
    view.setWidth(w * scale);
    view.setCenterPoint(centre);
    acedSetCurrentView(&view, nullptr);
    SetFocus(acedGetAcadDwgView());
}

bool isKeyDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }
