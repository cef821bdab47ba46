// Outline recognition: one whole-drawing selection by layer, then one
// window-polygon selection of texts per closed outline.
#include "recognition.h"

#include <cwchar>
#include <string>

#include "arx/dbents.h"
#include "arx/ssget.h"
#include "editor/entityutil.h"
#include "editor/selectionset.h"

namespace {

// The filter's layer name is held in a fixed buffer of this many characters
// (the callers pass only the three layer names of the drawing convention).
constexpr std::size_t kLayerNameBuffer = 260;

// Removes the ordinary spaces at both ends; tabs and other blanks stay.
void trimSpaces(std::wstring& text)
{
    std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        text.clear();
        return;
    }
    std::size_t last = text.find_last_not_of(L' ');
    text = text.substr(first, last - first + 1);
}

// The joined strings of the texts on the layer inside the extents rectangle
// of the polyline; empty when none.
std::wstring nameFromTexts(const AcDbPolyline* polyline, const wchar_t* layerName)
{
    std::wstring name;
    AcDbExtents extents;
    if (polyline->getGeomExtents(extents) != Acad::eOk)
        return name;
    const AcGePoint3d lo = extents.minPoint();
    const AcGePoint3d hi = extents.maxPoint();
    AcGePoint3dArray polygon;
    polygon.append(AcGePoint3d(lo.x, lo.y, lo.z));
    polygon.append(AcGePoint3d(hi.x, lo.y, 0.0));
    polygon.append(AcGePoint3d(hi.x, hi.y, hi.z));
    polygon.append(AcGePoint3d(lo.x, hi.y, 0.0));
    polygon.append(AcGePoint3d(lo.x, lo.y, lo.z));

    resbuf* filter = acutBuildList(-4, L"<AND", RTDXF0, L"TEXT", 8, layerName, -4, L"AND>", 0);
    arxSelectionSet selection;
    arxSelectionSet::Status status = selection.windowPolygonSelect(polygon, filter);
    acutRelRb(filter);
    if (status != arxSelectionSet::kSelOk)
        return name;

    AcDbObjectIdArray textIds;
    selection.toObjectIds(textIds);
    for (int j = 0; j < textIds.length(); ++j) {
        AcDbText* text = nullptr;
        if (acdbOpenObject(text, textIds[j], AcDb::kForRead) != Acad::eOk)
            continue;
        if (j > 0)
            name += L' ';
        name += text->textStringConst();
        text->close();
    }
    trimSpaces(name);
    return name;
}

} // namespace

bool collectLayerEntities(const wchar_t* layerName, AcDbObjectIdArray& ids)
{
    // A name that does not fit is refused: cut short, it could name another layer.
    if (layerName == nullptr || std::wcslen(layerName) >= kLayerNameBuffer)
        return false;
    wchar_t layer[kLayerNameBuffer] = {};
    std::wcsncpy(layer, layerName, kLayerNameBuffer - 1);
    resbuf* filter = acutBuildList(8, layer, 0);
    ads_name set = {0, 0};
    int result = acedSSGet(L"X", nullptr, nullptr, filter, set);
    acutRelRb(filter);
    if (result != RTNORM)
        return false;

    std::int32_t length = 0;
    if (acedSSLength(set, &length) == RTNORM) {
        // The array grows by a fixed step; room for all at once keeps a
        // large layer from being copied over and over.
        ids.setPhysicalLength(ids.length() + length);
        for (std::int32_t i = 0; i < length; ++i) {
            ads_name entity = {0, 0};
            AcDbObjectId id;
            if (acedSSName(set, i, entity) == RTNORM)
                entityNameToId(entity, id);
            ids.append(id);
        }
    }
    acedSSFree(set);
    return true;
}

void recognizeOutlines(const wchar_t* layerName, const wchar_t* typeCode, BoundaryItemArray& items)
{
    AcDbObjectIdArray ids;
    if (!collectLayerEntities(layerName, ids))
        return;
    items.setPhysicalLength(items.length() + ids.length());
    for (int i = 0; i < ids.length(); ++i) {
        AcDbPolyline* polyline = nullptr;
        if (acdbOpenObject(polyline, ids[i], AcDb::kForRead) != Acad::eOk)
            continue;
        if (!polyline->isClosed()) {
            polyline->close();
            continue;
        }
        BoundaryItem item;
        item.objectId = ids[i];
        item.type = typeCode != nullptr ? typeCode : L"";
        item.mode = kItemModeAuto;
        item.name = nameFromTexts(polyline, polyline->layer());
        items.append(item);
        polyline->close();
    }
}
