// Recognition on large drawings: both building layers of a drawing with n
// closed outlines (half on each layer) and 2n texts inside them, against the
// time it takes to load the same drawing from its DXF file, as a user opens
// it. Each drawing is saved once, to the system's temporary folder.
//
// The drawing is a grid of 10 x 10 squares, two texts in each; one square in
// ten also holds a text of another layer and an open polyline, so that the
// filters have something to refuse. Each recognition run starts from a
// freshly loaded drawing, so it includes building the selection index.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "arx/database.h"
#include "arx/dbents.h"
#include "arx/docman.h"
#include "arx/symtab.h"
#include "benchdrawing.h"
#include "dxf/dxf.h"
#include "editor/recognition.h"

namespace {

using benchdrawing::addLayer;
using benchdrawing::append;

const wchar_t* const kBuildings = L"MNMRLINE";
const wchar_t* const kBasements = L"UNDERGROUNGOUTDOORCOMTOURLINE";

AcDbPolyline* square(double x, double y, double size, bool closed)
{
    auto* pline = new AcDbPolyline(4);
    pline->addVertexAt(0, AcGePoint2d(x, y));
    pline->addVertexAt(1, AcGePoint2d(x + size, y));
    pline->addVertexAt(2, AcGePoint2d(x + size, y + size));
    pline->addVertexAt(3, AcGePoint2d(x, y + size));
    pline->setClosed(closed);
    return pline;
}

// The DXF file of a drawing with n outlines; saved once per size and
// removed when the program ends.
struct SavedDrawings {
    std::map<int, std::filesystem::path> files;
    ~SavedDrawings()
    {
        std::error_code ignored;
        for (auto& [n, path] : files)
            std::filesystem::remove(path, ignored);
    }
};

const std::filesystem::path& drawingFile(int n)
{
    static SavedDrawings made;
    auto it = made.files.find(n);
    if (it != made.files.end())
        return it->second;
    AcDbDatabase db(true, true);
    addLayer(db, kBuildings);
    addLayer(db, kBasements);
    addLayer(db, L"ANNOTATION");
    AcDbBlockTableRecord* space = nullptr;
    acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite);
    int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (int i = 0; i < n; ++i) {
        double x = (i % columns) * 12.0, y = (i / columns) * 12.0;
        const wchar_t* layer = (i % 2 == 0) ? kBuildings : kBasements;
        append(space, square(x, y, 10.0, true), layer);
        std::wstring name = L"B" + std::to_wstring(i);
        append(space, new AcDbText(AcGePoint3d(x + 1, y + 6, 0), name.c_str(), AcDbObjectId::kNull, 1.0), layer);
        append(space, new AcDbText(AcGePoint3d(x + 1, y + 2, 0), L"栋", AcDbObjectId::kNull, 1.0), layer);
        if (i % 10 == 0) {
            append(space, new AcDbText(AcGePoint3d(x + 1, y + 4, 0), L"NOTE", AcDbObjectId::kNull, 1.0), L"ANNOTATION");
            append(space, square(x + 0.5, y + 0.5, 2.0, false), layer);
        }
    }
    space->close();
    std::filesystem::path path =
        std::filesystem::temp_directory_path()
        / ("recognition_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".dxf");
    if (arx::saveDxfFile(&db, path) != Acad::eOk)
        std::abort();
    return made.files.emplace(n, path).first->second;
}

arx::DxfReadResult load(int n)
{
    arx::DxfReadResult result = arx::readDxfFile(drawingFile(n));
    if (result.database == nullptr)
        std::abort();
    return result;
}

void BM_LoadDrawing(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::filesystem::path& path = drawingFile(n);
    for (auto _ : state) {
        arx::DxfReadResult result = load(n);
        benchmark::DoNotOptimize(result.database.get());
    }
    state.counters["outlines"] = static_cast<double>(n);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_RecognizeBothLayers(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        arx::DxfReadResult result = load(n);
        acdbHostApplicationServices()->setWorkingDatabase(result.database.get());
        state.ResumeTiming();

        BoundaryItemArray items;
        recognizeOutlines(kBuildings, L"JZDT", items);
        recognizeOutlines(kBasements, L"DXS", items);
        found = static_cast<std::size_t>(items.length());

        state.PauseTiming();
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        result.database.reset();
        state.ResumeTiming();
    }
    if (found != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("wrong number of outlines");
    state.counters["outlines"] = static_cast<double>(found);
    state.SetComplexityN(state.range(0));
}

// The first selection on a freshly loaded drawing: it builds the selection
// index, the part of a recognition that does not repeat.
void BM_FirstSelection(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        arx::DxfReadResult result = load(n);
        acdbHostApplicationServices()->setWorkingDatabase(result.database.get());
        state.ResumeTiming();

        AcDbObjectIdArray ids;
        collectLayerEntities(L"NO SUCH LAYER", ids);

        state.PauseTiming();
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
        result.database.reset();
        state.ResumeTiming();
    }
}

// Recognition again on a drawing whose index is built.
void BM_RecognizeAgain(benchmark::State& state)
{
    arx::DxfReadResult result = load(static_cast<int>(state.range(0)));
    acdbHostApplicationServices()->setWorkingDatabase(result.database.get());
    AcDbObjectIdArray warm;
    collectLayerEntities(L"NO SUCH LAYER", warm);
    for (auto _ : state) {
        BoundaryItemArray items;
        recognizeOutlines(kBuildings, L"JZDT", items);
        recognizeOutlines(kBasements, L"DXS", items);
        benchmark::DoNotOptimize(items.length());
    }
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

BENCHMARK(BM_LoadDrawing)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizeBothLayers)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_FirstSelection)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizeAgain)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
