// Point rings of long arcs and of polylines with many arcs: the ring's
// duplicate test must keep the cost of a ring in step with its length.
//
// BM_LongArc: one half circle of chord n drawn in drawing units (n = 1e6 is a
// 1 km arc in millimetres, 314,159 steps); the ring grows with n. BM_ManyArcs:
// a closed polyline of n vertices, each segment an arc; the ring grows with
// n. The time per point (items per second) must stay about the same as n
// grows four- and sixteenfold.
#include <benchmark/benchmark.h>

#include <cmath>

#include "arx/dbents.h"
#include "geometry/pointring.h"

namespace {

void BM_LongArc(benchmark::State& state)
{
    const double chord = static_cast<double>(state.range(0));
    AcDbPolyline arc;
    arc.addVertexAt(0, AcGePoint2d(0, 0), 1.0);
    arc.addVertexAt(1, AcGePoint2d(chord, 0));
    int points = 0;
    for (auto _ : state) {
        RingPoints ring;
        points = buildPointRing(arc, ring);
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["points"] = points;
}

void BM_ManyArcs(benchmark::State& state)
{
    // A star of n vertices round a circle of radius 10 n, its points 20 units
    // in, each side bowed: about 15 points a vertex whatever n.
    const int n = static_cast<int>(state.range(0));
    AcDbPolyline star;
    const double radius = 10.0 * n;
    for (int i = 0; i < n; ++i) {
        const double angle = 2.0 * M_PI * i / n;
        const double r = i % 2 == 0 ? radius : radius - 20.0;
        star.addVertexAt(static_cast<unsigned int>(i), AcGePoint2d(r * std::cos(angle), r * std::sin(angle)),
                         i % 3 == 0 ? 0.3 : -0.2);
    }
    star.setClosed(true);
    int points = 0;
    for (auto _ : state) {
        RingPoints ring;
        points = buildPointRing(star, ring);
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["points"] = points;
}

} // namespace

BENCHMARK(BM_LongArc)->Arg(62500)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyArcs)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
