// make_city: writes the large benchmark drawing, a city of square blocks.
//
// BLOCKS blocks of 1000 x 1000 units in a square grid (BLOCKS must be a
// square number). Each block has a closed square planning boundary on
// PREDLINE with its name text ("地块N"), and 25 outlines in a 5 x 5 grid:
// every fifth on UNDERGROUNGOUTDOORCOMTOURLINE, the others on MNMRLINE. An
// outline is a closed 4-vertex lightweight polyline whose second vertex
// carries a bulge drawn from 0, 0.3, -0.5 and 1.0 (0 half of the time);
// nine in ten have a name text ("N号楼") inside them. Every outline has one
// line and one text beside it on a layer of their own. Saved as R2018 DXF.
// Unless --no-store is given, the project store holds every boundary and
// every outline, written by the module's store functions.
//
// Usage: make_city [--no-store] BLOCKS OUTPUT.dxf
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "arx/db.h"
#include "base/utf8.h"
#include "benchdrawing.h"
#include "dxf/dxf.h"
#include "sampledrawing.h"
#include "store/projectstore.h"

namespace {

using benchdrawing::append;
using sample::addLayer;
using sample::kBasementLayer;
using sample::kBoundaryLayer;
using sample::kBuildingLayer;

constexpr wchar_t kClutterLayer[] = L"ANNOTATION";

constexpr double kBlock = 1000.0;  // a block's side
constexpr double kMargin = 50.0;   // from the block's edge to its boundary
constexpr double kCell = 170.0;    // one outline's share of the 5 x 5 grid
constexpr double kOutline = 100.0; // an outline's side
constexpr double kTextHeight = 3.0;

AcDbObjectId addSquare(AcDbBlockTableRecord* space, const wchar_t* layer, double x, double y, double side, double bulge)
{
    auto* polyline = new AcDbPolyline;
    polyline->addVertexAt(0, AcGePoint2d(x, y));
    polyline->addVertexAt(1, AcGePoint2d(x + side, y), bulge);
    polyline->addVertexAt(2, AcGePoint2d(x + side, y + side));
    polyline->addVertexAt(3, AcGePoint2d(x, y + side));
    polyline->setClosed(true);
    return append(space, polyline, layer);
}

void addText(AcDbBlockTableRecord* space, const wchar_t* layer, double x, double y, const std::wstring& text)
{
    append(space, new AcDbText(AcGePoint3d(x, y, 0.0), text.c_str(), AcDbObjectId::kNull, kTextHeight), layer);
}

BoundaryItem item(AcDbObjectId id, const std::wstring& name, const wchar_t* type)
{
    BoundaryItem i;
    i.objectId = id;
    i.name = name.c_str();
    i.type = type;
    i.mode = kItemModeAuto;
    return i;
}

} // namespace

int main(int argc, char** argv)
{
    bool store = true;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--no-store") == 0) {
        store = false;
        ++arg;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: make_city [--no-store] BLOCKS OUTPUT.dxf\n");
        return 2;
    }
    const int blocks = std::atoi(argv[arg]);
    const int side = static_cast<int>(std::lround(std::sqrt(blocks)));
    if (blocks <= 0 || side * side != blocks) {
        std::fprintf(stderr, "make_city: BLOCKS must be a square number\n");
        return 2;
    }
    const char* output = argv[arg + 1];

    AcDbDatabase db;
    if (!addLayer(db, kBoundaryLayer, 1) || !addLayer(db, kBuildingLayer, 3) || !addLayer(db, kBasementLayer, 5)
        || !addLayer(db, kClutterLayer, 8)) {
        std::fprintf(stderr, "make_city: the layers could not be added\n");
        return 1;
    }
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
        std::fprintf(stderr, "make_city: model space could not be opened\n");
        return 1;
    }

    // The same drawing on every run: a fixed seed, and draws that do not
    // depend on the library's distributions.
    std::mt19937 random(14);
    const double bulges[] = {0.3, -0.5, 1.0};
    ProjectInfo project;
    project.code = L"2101-330106-04-01-100014";
    project.name = L"城市";
    BoundaryItemArray buildings;
    // Room for every item at once: an array grows by its grow length only.
    project.boundaries.setPhysicalLength(blocks);
    buildings.setPhysicalLength(blocks * 25);
    int building = 0;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const int number = row * side + column + 1;
            const double bx = column * kBlock;
            const double by = row * kBlock;
            const std::wstring blockName = L"地块" + std::to_wstring(number);
            const AcDbObjectId boundary =
                addSquare(space, kBoundaryLayer, bx + kMargin, by + kMargin, kBlock - 2 * kMargin, 0.0);
            addText(space, kBoundaryLayer, bx + kMargin + 20, by + kBlock - kMargin - 20, blockName);
            project.boundaries.append(item(boundary, blockName, L""));
            for (int k = 0; k < 25; ++k) {
                ++building;
                const double x = bx + kMargin + 40 + (k % 5) * kCell;
                const double y = by + kMargin + 40 + (k / 5) * kCell;
                const bool basement = k % 5 == 4;
                const wchar_t* layer = basement ? kBasementLayer : kBuildingLayer;
                const double bulge = random() % 2 == 0 ? 0.0 : bulges[random() % 3];
                const AcDbObjectId outline = addSquare(space, layer, x, y, kOutline, bulge);
                const std::wstring name = std::to_wstring(building) + L"号楼";
                if (random() % 10 != 0)
                    addText(space, layer, x + 10, y + 45, name);
                buildings.append(item(outline, name, basement ? L"DXS" : L"JZDT"));
                // Clutter beside the outline: a dimension-like line and its text.
                auto* line = new AcDbLine(AcGePoint3d(x, y - 15, 0), AcGePoint3d(x + kOutline, y - 15, 0));
                append(space, line, kClutterLayer);
                addText(space, kClutterLayer, x + 40, y - 25, L"100.00");
            }
        }
    }
    space->close();

    if (store) {
        if (!createStore(&db)) {
            std::fprintf(stderr, "make_city: the store could not be created\n");
            return 1;
        }
        if (writeProjectInfo(&db, project) != Acad::eOk || writeBuildingItems(&db, buildings) != Acad::eOk) {
            std::fprintf(stderr, "make_city: the store could not be written\n");
            return 1;
        }
    }
    db.updateExt();

    std::wstring why;
    if (arx::saveDxfFile(&db, output, &why) != Acad::eOk) {
        std::fprintf(stderr, "make_city: %s\n", arx::toUtf8(why).c_str());
        return 1;
    }
    std::printf("make_city: wrote %s\n", output);
    return 0;
}
