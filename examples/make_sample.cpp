// make_sample: builds the sample drawing of a small project and saves it as
// DXF, with the project store already filled as the dialogs would leave it.
//
// The drawing follows the layer convention the recognition reads: a planning
// boundary on PREDLINE, buildings on MNMRLINE, a basement on
// UNDERGROUNGOUTDOORCOMTOURLINE, each named by a TEXT inside it on the same
// layer. One building is a block reference whose block holds its outline.
// Usage: make_sample OUTPUT.dxf
#include <cstdio>
#include <string>

#include "arx/db.h"
#include "base/utf8.h"
#include "dxf/dxf.h"
#include "sampledrawing.h"
#include "store/projectstore.h"

using namespace sample;

namespace {

BoundaryItem item(AcDbObjectId id, const wchar_t* name, const wchar_t* type, int mode)
{
    BoundaryItem i;
    i.objectId = id;
    i.name = name;
    i.type = type;
    i.mode = mode;
    return i;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT.dxf\n");
        return 2;
    }
    AcDbDatabase db;
    addLayer(db, kBoundaryLayer, 1);
    addLayer(db, kBuildingLayer, 3);
    addLayer(db, kBasementLayer, 5);
    const AcDbObjectId model = db.modelSpaceId();

    // The planning boundary: a site with a rounded north-east corner and a
    // road bend drawn as a clockwise arc on its southern edge.
    const AcDbObjectId site = addOutline(
        db, model, kBoundaryLayer, {{0, 0, -0.15}, {240, 0}, {240, 130, 0.4142135623730951}, {200, 170}, {0, 170}});
    addName(db, kBoundaryLayer, 90, 150, L"西溪花园二期规划用地");

    // Building 1: a plain slab.
    const AcDbObjectId b1 = addOutline(db, model, kBuildingLayer, {{20, 20}, {80, 20}, {80, 45}, {20, 45}});
    addName(db, kBuildingLayer, 40, 30, L"1号楼");

    // Building 2: a slab with a bowed front (counter-clockwise arc) and a
    // rounded closing corner.
    const AcDbObjectId b2 =
        addOutline(db, model, kBuildingLayer, {{110, 20}, {170, 20, 0.25}, {170, 50}, {120, 50, 0.3}, {110, 40, 0.2}});
    addName(db, kBuildingLayer, 130, 32, L"2号楼");

    // Building 3: a tower drawn once as a block and placed turned by 30°.
    const AcDbObjectId tower = addBlock(db, L"塔楼");
    addOutline(db, tower, kBuildingLayer, {{-12, -12}, {12, -12}, {12, 12}, {-12, 12}});
    auto* reference = new AcDbBlockReference(AcGePoint3d(60, 110, 0), tower);
    reference->setRotation(3.141592653589793 / 6.0);
    reference->setLayer(kBuildingLayer);
    const AcDbObjectId b3 = append(model, reference);
    addName(db, kBuildingLayer, 54, 108, L"3号楼");

    // The basement under buildings 1 and 2, with rounded ends.
    const AcDbObjectId basement =
        addOutline(db, model, kBasementLayer, {{15, 15}, {175, 15, 0.5}, {175, 55}, {15, 55, 0.5}});
    addName(db, kBasementLayer, 90, 8, L"地下车库");

    if (!createStore(&db)) {
        std::fprintf(stderr, "make_sample: the store could not be created\n");
        return 1;
    }
    ProjectInfo project;
    project.code = L"2101-330106-04-01-583217";
    project.name = L"西溪花园二期";
    project.boundaries.append(item(site, L"西溪花园二期规划用地", L"", kItemModeAuto));
    BoundaryItemArray buildings;
    buildings.append(item(b1, L"1号楼", L"JZDT", kItemModeAuto));
    buildings.append(item(b2, L"2号楼", L"JZDT", kItemModeAuto));
    buildings.append(item(b3, L"3号楼", L"JZDT", kItemModeManual));
    buildings.append(item(basement, L"地下车库", L"DXS", kItemModeAuto));
    if (writeProjectInfo(&db, project) != Acad::eOk || writeBuildingItems(&db, buildings) != Acad::eOk) {
        std::fprintf(stderr, "make_sample: the store could not be written\n");
        return 1;
    }
    db.updateExt();

    std::wstring why;
    if (arx::saveDxfFile(&db, argv[1], &why) != Acad::eOk) {
        std::fprintf(stderr, "make_sample: %s\n", arx::toUtf8(why).c_str());
        return 1;
    }
    std::printf("make_sample: wrote %s\n", argv[1]);
    return 0;
}
