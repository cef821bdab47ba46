// Geometry queries that large drawings repeat: the extents of block
// references (selection indexes and zooms ask for every insert) and points
// at equal steps along an arc (the export samples every arc segment).
//
// Block extents are measured for references placed along the axes (moved and
// scaled), whose box comes straight from each entity's own box, and for
// rotated ones, where each entity is copied and transformed for a tight box.
#include <benchmark/benchmark.h>

#include "arx/db.h"

namespace {

// A database with a block "B" of n arc-cornered closed outlines.
struct BlockDrawing {
    explicit BlockDrawing(int n)
    {
        AcDbBlockTable* blocks = nullptr;
        db.getSymbolTable(blocks, AcDb::kForWrite);
        auto* record = new AcDbBlockTableRecord;
        record->setName(L"B");
        blocks->add(block, record);
        blocks->close();
        for (int i = 0; i < n; ++i) {
            auto* pl = new AcDbPolyline;
            const double x = 20.0 * (i % 10), y = 20.0 * (i / 10);
            pl->addVertexAt(0, AcGePoint2d(x, y), 0.3);
            pl->addVertexAt(1, AcGePoint2d(x + 10, y));
            pl->addVertexAt(2, AcGePoint2d(x + 10, y + 10), -0.2);
            pl->addVertexAt(3, AcGePoint2d(x, y + 10));
            pl->setClosed(true);
            record->appendAcDbEntity(pl);
            pl->close();
        }
        record->close();
    }
    AcDbDatabase db;
    AcDbObjectId block;
};

void blockExtents(benchmark::State& state, double rotation)
{
    BlockDrawing drawing(static_cast<int>(state.range(0)));
    AcDbBlockReference ref(AcGePoint3d(100, 200, 0), drawing.block);
    ref.setScaleFactors(AcGeScale3d(2, 3, 1));
    ref.setRotation(rotation);
    for (auto _ : state) {
        AcDbExtents ext;
        benchmark::DoNotOptimize(ref.getGeomExtents(ext));
        benchmark::DoNotOptimize(ext);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BlockExtentsAlongTheAxes(benchmark::State& state) { blockExtents(state, 0.0); }
void BM_BlockExtentsRotated(benchmark::State& state) { blockExtents(state, 0.3); }
BENCHMARK(BM_BlockExtentsAlongTheAxes)->Arg(100)->Arg(1000);
BENCHMARK(BM_BlockExtentsRotated)->Arg(100)->Arg(1000);

// Points at equal arc-length steps on a two-vertex polyline, as the export
// samples each arc.
void BM_PointsAlongAnArc(benchmark::State& state)
{
    const int steps = static_cast<int>(state.range(0));
    AcDbPolyline pl;
    pl.addVertexAt(0, AcGePoint2d(0, 0), 0.7);
    pl.addVertexAt(1, AcGePoint2d(1000, 0));
    double end = 0, length = 0;
    pl.getEndParam(end);
    pl.getDistAtParam(end, length);
    for (auto _ : state) {
        for (int i = 0; i <= steps; ++i) {
            AcGePoint3d p;
            pl.getPointAtDist(length * i / steps, p);
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * (steps + 1));
}
BENCHMARK(BM_PointsAlongAnArc)->Arg(10)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
