// Small drawings for the batch tests and benchmarks: one planning boundary
// on PREDLINE, buildings in a row on MNMRLINE and a basement under them on
// UNDERGROUNGOUTDOORCOMTOURLINE, each named by a text inside it.
#pragma once

#include <filesystem>
#include <string>

#include "arx/db.h"
#include "dxf/dxf.h"
#include "sampledrawing.h"

namespace batchtest {

struct Site {
    int buildings = 2;
    bool buildingLayer = true;
    bool basement = true;
    bool unnamedBuilding = false; // the last building without its text
    bool unnamedBoundary = false; // the planning boundary without its text
};

inline bool writeSite(const std::filesystem::path& path, const Site& site)
{
    using namespace sample;
    AcDbDatabase db;
    addLayer(db, kBoundaryLayer, 1);
    if (site.buildingLayer)
        addLayer(db, kBuildingLayer, 3);
    addLayer(db, kBasementLayer, 5);
    const AcDbObjectId model = db.modelSpaceId();
    const double width = 20.0 + 40.0 * site.buildings;
    addOutline(db, model, kBoundaryLayer, {{0, 0}, {width, 0}, {width, 100, 0.2}, {0, 100}});
    if (!site.unnamedBoundary)
        addName(db, kBoundaryLayer, 5, 90, L"一号地块");
    for (int i = 0; site.buildingLayer && i < site.buildings; ++i) {
        const double x = 10.0 + 40.0 * i;
        addOutline(db, model, kBuildingLayer, {{x, 10}, {x + 30, 10}, {x + 30, 40}, {x, 40}});
        if (!(site.unnamedBuilding && i + 1 == site.buildings))
            addName(db, kBuildingLayer, x + 5, 20, (std::to_wstring(i + 1) + L"号楼").c_str());
    }
    if (site.basement) {
        addOutline(db, model, kBasementLayer, {{5, 50}, {width - 5, 50}, {width - 5, 80}, {5, 80}});
        addName(db, kBasementLayer, 10, 60, L"地下车库");
    }
    db.updateExt();
    std::wstring why;
    return arx::saveDxfFile(&db, path, &why) == Acad::eOk;
}

} // namespace batchtest
