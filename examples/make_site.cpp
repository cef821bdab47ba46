// make_site: builds the second sample drawing, a site of two plots as a
// person hands it over before any work with the module: no project store.
//
// Recognition finds on PREDLINE two planning boundaries (the first named
// "一期地块", the second without a text), on MNMRLINE four building outlines
// (three named "1号楼" to "3号楼", one with an arc edge, the fourth without
// a name) and on UNDERGROUNGOUTDOORCOMTOURLINE one basement ("地下车库").
// Building 5 is a block reference on MNMRLINE whose block holds its outline
// and name; recognition passes over it, so it is picked in the dialog. A
// road centre line, its name and a dimension-like line lie on layers of
// their own, inside the outlines, where recognition must not read them.
// Usage: make_site OUTPUT.dxf
#include <cstdio>
#include <string>

#include "arx/db.h"
#include "base/utf8.h"
#include "dxf/dxf.h"
#include "sampledrawing.h"

using namespace sample;

namespace {

const wchar_t kRoadLayer[] = L"ROAD";
const wchar_t kDimensionLayer[] = L"DIM";
const wchar_t kLandscapeLayer[] = L"LANDSCAPE";

void addLine(AcDbDatabase& db, const wchar_t* layer, double x0, double y0, double x1, double y1)
{
    auto* line = new AcDbLine(AcGePoint3d(x0, y0, 0.0), AcGePoint3d(x1, y1, 0.0));
    line->setLayer(layer);
    append(db.modelSpaceId(), line);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_site OUTPUT.dxf\n");
        return 2;
    }
    AcDbDatabase db;
    addLayer(db, kBoundaryLayer, 1);
    addLayer(db, kBuildingLayer, 3);
    addLayer(db, kBasementLayer, 5);
    addLayer(db, kRoadLayer, 8);
    addLayer(db, kDimensionLayer, 2);
    addLayer(db, kLandscapeLayer, 84);
    const AcDbObjectId model = db.modelSpaceId();

    // The two plots, west and east of the estate road, each an outline of
    // its own; only the first is named.
    addOutline(db, model, kBoundaryLayer, {{0, 0}, {150, 0}, {150, 120}, {0, 120}});
    addName(db, kBoundaryLayer, 60, 108, L"一期地块");
    addOutline(db, model, kBoundaryLayer, {{165, 0}, {265, 0}, {265, 95, 0.2}, {225, 120}, {165, 120}});

    // Buildings 1 and 2 on the first plot over the basement; building 2 has
    // a bowed east end.
    addOutline(db, model, kBuildingLayer, {{15, 20}, {60, 20}, {60, 38}, {15, 38}});
    addName(db, kBuildingLayer, 30, 27, L"1号楼");
    addOutline(db, model, kBuildingLayer, {{75, 20}, {130, 20, 0.3}, {130, 38}, {75, 38}});
    addName(db, kBuildingLayer, 95, 27, L"2号楼");
    addOutline(db, model, kBasementLayer, {{10, 12}, {140, 12}, {140, 46}, {10, 46}});
    addName(db, kBasementLayer, 65, 41, L"地下车库");

    // Building 3 and an unnamed plant building on the second plot.
    addOutline(db, model, kBuildingLayer, {{180, 20}, {225, 20}, {225, 45}, {180, 45}});
    addName(db, kBuildingLayer, 195, 30, L"3号楼");
    addOutline(db, model, kBuildingLayer, {{238, 20}, {255, 20}, {255, 40}, {238, 40}});

    // Building 5: drawn once as a block (outline and name inside it) and
    // placed on the second plot.
    const AcDbObjectId block = addBlock(db, L"5号楼单体");
    addOutline(db, block, kBuildingLayer, {{-20, -10}, {20, -10}, {20, 10}, {-20, 10}});
    append(block, new AcDbText(AcGePoint3d(-7, -1.5, 0.0), L"5号楼", AcDbObjectId::kNull, 3.0));
    auto* reference = new AcDbBlockReference(AcGePoint3d(205, 85, 0), block);
    reference->setLayer(kBuildingLayer);
    append(model, reference);

    // Clutter: the estate road's centre line across both plots with its
    // name, a dimension of building 1, a pond and the road's kerb.
    addLine(db, kRoadLayer, -20, 60, 285, 60);
    addName(db, kRoadLayer, 100, 62, L"小区道路");
    addLine(db, kDimensionLayer, 15, 16, 60, 16);
    addLine(db, kDimensionLayer, 15, 14.5, 15, 17.5);
    addLine(db, kDimensionLayer, 60, 14.5, 60, 17.5);
    addName(db, kDimensionLayer, 33, 17, L"45.00");
    addOutline(db, model, kLandscapeLayer, {{40, 80, 1}, {70, 80, 1}});
    // The road's north kerb: a polyline left open, which is no outline.
    auto* kerb = new AcDbPolyline;
    kerb->addVertexAt(0, AcGePoint2d(-20, 64), 0.0);
    kerb->addVertexAt(1, AcGePoint2d(150, 64), 0.0);
    kerb->addVertexAt(2, AcGePoint2d(165, 64), 0.0);
    kerb->addVertexAt(3, AcGePoint2d(285, 64), 0.0);
    kerb->setLayer(kRoadLayer);
    append(model, kerb);
    db.updateExt();

    // The drawing opens showing the whole site.
    AcDbViewportTable* viewports = nullptr;
    if (db.getSymbolTable(viewports, AcDb::kForRead) == Acad::eOk) {
        AcDbViewportTableRecord* active = nullptr;
        if (viewports->getAt(L"*Active", active, AcDb::kForWrite) == Acad::eOk) {
            active->setCenterPoint(AcGePoint2d(132.5, 60.0));
            active->setHeight(150.0);
            active->setWidth(330.0);
            active->close();
        }
        viewports->close();
    }

    std::wstring why;
    if (arx::saveDxfFile(&db, argv[1], &why) != Acad::eOk) {
        std::fprintf(stderr, "make_site: %s\n", arx::toUtf8(why).c_str());
        return 1;
    }
    std::printf("make_site: wrote %s\n", argv[1]);
    return 0;
}
