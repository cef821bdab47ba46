// The export of a large project: building the export document from the store
// and the outline entities and printing it, against loading the same drawing
// from its DXF file (which a user always does first).
//
// The drawing follows the layer convention of the product: n building and
// basement outlines in a grid on their layers, each a closed polyline of four
// straight sides and two arcs (a bowed front and a rounded corner) with its
// name as a TEXT inside it, and n / 100 planning boundaries with an arc each
// on theirs; the store lists all of them. The export must take less time
// than the load.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <cjson/cJSON.h>

#include "arx/database.h"
#include "arx/dbents.h"
#include "arx/symtab.h"
#include "benchdrawing.h"
#include "dxf/dxf.h"
#include "export/exportdocument.h"
#include "store/projectstore.h"

namespace fs = std::filesystem;

namespace {

using benchdrawing::addLayer;
using benchdrawing::append;

// A building of 10 x 6 at (x, y): the front bowed out, one corner rounded.
AcDbPolyline* building(double x, double y)
{
    auto* p = new AcDbPolyline(6);
    p->addVertexAt(0, AcGePoint2d(x, y), 0.2);
    p->addVertexAt(1, AcGePoint2d(x + 10, y));
    p->addVertexAt(2, AcGePoint2d(x + 10, y + 4), 0.4142135623730951);
    p->addVertexAt(3, AcGePoint2d(x + 8, y + 6));
    p->addVertexAt(4, AcGePoint2d(x, y + 6));
    p->setClosed(true);
    return p;
}

BoundaryItem item(AcDbObjectId id, std::wstring name, const wchar_t* type)
{
    BoundaryItem i;
    i.objectId = id;
    i.name = std::move(name);
    i.type = type;
    i.mode = kItemModeAuto;
    return i;
}

// The drawing of n buildings, saved once per size into the temporary folder.
const fs::path& drawingFile(int n)
{
    static std::map<int, fs::path> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    AcDbDatabase db(true, true);
    const wchar_t* const kBoundaries = L"PREDLINE";
    const wchar_t* const kBuildings = L"MNMRLINE";
    const wchar_t* const kBasements = L"UNDERGROUNGOUTDOORCOMTOURLINE";
    addLayer(db, kBoundaries);
    addLayer(db, kBuildings);
    addLayer(db, kBasements);
    AcDbBlockTableRecord* space = nullptr;
    acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    ProjectInfo project;
    project.code = L"2101-330106-04-01-583217";
    project.name = L"基准项目";
    BoundaryItemArray buildings;
    buildings.setPhysicalLength(n);
    for (int i = 0; i < n; ++i) {
        const double x = (i % columns) * 14.0;
        const double y = (i / columns) * 10.0;
        const bool basement = i % 5 == 0;
        const wchar_t* layer = basement ? kBasements : kBuildings;
        const std::wstring name = std::to_wstring(i + 1) + (basement ? L"号地下室" : L"号楼");
        buildings.append(item(append(space, building(x, y), layer), name, basement ? L"DXS" : L"JZDT"));
        append(space, new AcDbText(AcGePoint3d(x + 2, y + 2, 0), name.c_str(), AcDbObjectId::kNull, 1.5), layer);
    }
    for (int i = 0; i < n / 100; ++i) {
        const double x = (i % 10) * 140.0;
        const double y = (i / 10) * 100.0;
        auto* site = new AcDbPolyline(4);
        site->addVertexAt(0, AcGePoint2d(x, y), -0.1);
        site->addVertexAt(1, AcGePoint2d(x + 140, y));
        site->addVertexAt(2, AcGePoint2d(x + 140, y + 100));
        site->addVertexAt(3, AcGePoint2d(x, y + 100));
        site->setClosed(true);
        const std::wstring name = L"地块" + std::to_wstring(i + 1);
        project.boundaries.append(item(append(space, site, kBoundaries), name, L""));
        append(space, new AcDbText(AcGePoint3d(x + 60, y + 95, 0), name.c_str(), AcDbObjectId::kNull, 3.0),
               kBoundaries);
    }
    space->close();
    if (!createStore(&db) || writeProjectInfo(&db, project) != Acad::eOk
        || writeBuildingItems(&db, buildings) != Acad::eOk)
        std::fprintf(stderr, "export_bench: the store could not be written\n");
    const fs::path path = fs::temp_directory_path() / ("export_bench-" + std::to_string(n) + ".dxf");
    if (arx::saveDxfFile(&db, path) != Acad::eOk)
        std::fprintf(stderr, "export_bench: %s could not be saved\n", path.c_str());
    return made.emplace(n, path).first->second;
}

// The document the export builds from the drawing's store, as the export
// action builds it; null when a section could not be built.
cJSON* buildDocument(AcDbDatabase* db)
{
    ProjectInfo info;
    readProjectInfo(db, info);
    cJSON* root = cJSON_Parse("{}");
    cJSON_AddItemToObject(root, "PrjInfo", buildPrjInfo(info));
    if (!buildRedLineInfo(info, root) || !buildSubPrjInfo(db, root)) {
        cJSON_Delete(root);
        return nullptr;
    }
    return root;
}

void BM_LoadDrawing(benchmark::State& state)
{
    const fs::path& path = drawingFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        arx::DxfReadResult result = arx::readDxfFile(path);
        if (!result.database)
            state.SkipWithError("the drawing did not load");
        benchmark::DoNotOptimize(result.database.get());
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}

// What the export action does between the save dialog and the file write:
// read the store, build the three sections, print the document compactly.
void BM_ExportDocument(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    arx::DxfReadResult loaded = arx::readDxfFile(drawingFile(n));
    AcDbDatabase* db = loaded.database.get();
    if (db == nullptr) {
        state.SkipWithError("the drawing did not load");
        return;
    }
    std::size_t bytes = 0;
    int features = 0;
    for (auto _ : state) {
        cJSON* root = buildDocument(db);
        if (root == nullptr) {
            state.SkipWithError("the document could not be built");
            break;
        }
        char* text = cJSON_PrintUnformatted(root);
        bytes = std::strlen(text);
        features = cJSON_GetArraySize(
            cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(root, "SubPrjInfo"), "features"));
        cJSON_free(text);
        cJSON_Delete(root);
    }
    if (features != n)
        state.SkipWithError("wrong number of building features");
    state.counters["outlines"] = features;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The two halves of the above apart: the tree built from the drawing ...
void BM_BuildTree(benchmark::State& state)
{
    arx::DxfReadResult loaded = arx::readDxfFile(drawingFile(static_cast<int>(state.range(0))));
    AcDbDatabase* db = loaded.database.get();
    for (auto _ : state) {
        cJSON* root = buildDocument(db);
        state.PauseTiming();
        cJSON_Delete(root);
        state.ResumeTiming();
    }
}

// ... and the tree printed.
void BM_PrintTree(benchmark::State& state)
{
    arx::DxfReadResult loaded = arx::readDxfFile(drawingFile(static_cast<int>(state.range(0))));
    AcDbDatabase* db = loaded.database.get();
    cJSON* root = buildDocument(db);
    if (root == nullptr) {
        state.SkipWithError("the document could not be built");
        return;
    }
    for (auto _ : state) {
        char* text = cJSON_PrintUnformatted(root);
        benchmark::DoNotOptimize(text);
        cJSON_free(text);
    }
    cJSON_Delete(root);
}

// The whole document written to a file, as the export action finishes.
void BM_ExportAndWrite(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    arx::DxfReadResult loaded = arx::readDxfFile(drawingFile(n));
    AcDbDatabase* db = loaded.database.get();
    if (db == nullptr) {
        state.SkipWithError("the drawing did not load");
        return;
    }
    const std::wstring target = (fs::temp_directory_path() / "export_bench.json").wstring();
    for (auto _ : state) {
        cJSON* root = buildDocument(db);
        if (root == nullptr || !writeDocumentFile(target.c_str(), root, false))
            state.SkipWithError("the document could not be written");
        cJSON_Delete(root);
    }
    fs::remove(target);
}

BENCHMARK(BM_LoadDrawing)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDocument)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTree)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintTree)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAndWrite)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
