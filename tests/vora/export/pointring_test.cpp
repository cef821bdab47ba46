// Point rings: step counts, straight outlines point by point, arc sampling.
#include "geometry/pointring.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"

using fixture::polyline;
using fixture::ringText;

namespace {

struct StepCase {
    double chord;
    double bulge;
    double steps;
};

TEST(ArcStepCount, FollowsTheMeasureNotTheArcLength)
{
    StepCase cases[] = {
        {100, 1.0, 31},                               // half circle: the measure is the arc length, 157.08
        {100, 0.5, 10},                               // measure 51.4, below the floor
        {100, 2.0, 23},                               // past a half circle: second formula with pi as 3.14159
        {1000, 0.2, 40},                              // measure 200.2 while the arc is 210.6 long
        {100, -1.0, 31},                              // direction does not matter
        {100, -2.0, 23},         {100, 1.00005, 10},  // asin of more than 1: not a number, so the floor
        {1e-3, 1.0, 10},         {1e7, 1.0, 3141592}, // a 15.7 km half circle in millimetres: no cap
        {1e10, 1.0, 3141592653},                      // past an int's range: no count
    };
    for (StepCase& c : cases) {
        if (c.steps > 2147483647.0 - 1)
            c.steps = kRingFailed;
        EXPECT_EQ(arcStepCount(AcGePoint3d(0, 0, 0), AcGePoint3d(c.chord, 0, 0), c.bulge), c.steps)
            << "chord " << c.chord << " bulge " << c.bulge;
    }
}

TEST(ArcStepCount, UsesOnlyThePlanePositions)
{
    // The ring passes the vertices flattened; a chord along z alone would
    // otherwise count.
    EXPECT_EQ(arcStepCount(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 100, 0), 1.0), 31);
}

struct RingCase {
    const char* name;
    std::unique_ptr<AcDbPolyline> pline;
    const char* ring;
};

TEST(PolylineToRing, StraightOutlines)
{
    RingCase cases[] = {
        {"closed rectangle ends on its first point", polyline({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true),
         "0,0,0 10,0,0 10,5,0 0,5,0 0,0,0"},
        {"open rectangle is not closed here", polyline({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, false),
         "0,0,0 10,0,0 10,5,0 0,5,0"},
        {"closed single vertex gives two equal points", polyline({{3, 4}}, true), "3,4,0 3,4,0"},
        {"open single vertex gives nothing", polyline({{3, 4}}, false), ""},
        {"no vertices give nothing", polyline({}, true), ""},
        {"closed with the last vertex on the first keeps both ends",
         polyline({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, true), "0,0,0 10,0,0 10,5,0 0,5,0 0,0,0 0,0,0"},
        {"repeated vertex on a straight segment stays twice", polyline({{0, 0}, {0, 0}, {10, 0}}, false),
         "0,0,0 0,0,0 10,0,0"},
        {"open last vertex on an earlier point is dropped", polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, false),
         "0,0,0 10,0,0 10,10,0"},
        {"bulge just below the threshold is straight", polyline({{0, 0, 0.99e-4}, {100, 0}}, false), "0,0,0 100,0,0"},
    };
    for (RingCase& c : cases) {
        AcGePoint3dArray points;
        const int n = polylineToRing(*c.pline, points);
        EXPECT_EQ(ringText(points), c.ring) << c.name;
        EXPECT_EQ(n, points.length()) << c.name;
    }
}

TEST(PolylineToRing, PointsAreWorldPositionsAtZeroZ)
{
    auto p = polyline({{10, 0}, {20, 0}, {20, 5}}, true);
    p->setElevation(7.0);
    p->setNormal(AcGeVector3d(0, 0, -1)); // seen from below: x turns round
    AcGePoint3dArray points;
    polylineToRing(*p, points);
    EXPECT_EQ(ringText(points), "-10,0,0 -20,0,0 -20,5,0 -10,0,0");
}

// Checks that `points[from..to]` lie on the circle and are equally spaced.
void expectEvenArc(const AcGePoint3dArray& points, int from, int to, const AcGePoint2d& centre, double radius)
{
    const double step = points[from].distanceTo(points[from + 1]);
    for (int i = from; i <= to; ++i) {
        EXPECT_NEAR(std::hypot(points[i].x - centre.x, points[i].y - centre.y), radius, 1e-9) << i;
        EXPECT_EQ(points[i].z, 0.0);
        if (i > from) {
            EXPECT_NEAR(points[i - 1].distanceTo(points[i]), step, 1e-9) << i;
        }
    }
}

TEST(PolylineToRing, ArcsAreSampledInTheirDirection)
{
    // Half circles over the chord (0,0)-(100,0): bulge 1 turns counter-
    // clockwise, so below the chord; bulge -1 above it. 31 steps each.
    for (double bulge : {1.0, -1.0}) {
        auto p = polyline({{0, 0, bulge}, {100, 0}}, false);
        AcGePoint3dArray points;
        ASSERT_EQ(polylineToRing(*p, points), 32) << bulge;
        EXPECT_EQ(ringText(points).substr(0, 6), "0,0,0 ");
        EXPECT_EQ(points[31], AcGePoint3d(100, 0, 0));
        expectEvenArc(points, 0, 31, AcGePoint2d(50, 0), 50);
        for (int i = 1; i < 31; ++i)
            EXPECT_LT(points[i].y * bulge, 0.0) << "sample " << i << " bulge " << bulge;
    }
}

TEST(SampleArc, MatchesTheHostsPointsAtEqualDistances)
{
    // The host's own arc geometry of a two-vertex polyline is the reference:
    // the same circle, direction and spacing, with the ends exact.
    const struct {
        AcGePoint3d a, b;
        double bulge;
    } arcs[] = {
        {{0, 0, 0}, {100, 0, 0}, 0.5},
        {{10, 20, 0}, {-30, 45, 0}, -0.3},
        {{5, 5, 0}, {5, 105, 0}, 2.0},
        {{1e5, 2e5, 0}, {1e5 + 7, 2e5 - 3, 0}, -1.5},
    };
    for (const auto& arc : arcs) {
        const int steps = arcStepCount(arc.a, arc.b, arc.bulge);
        AcGePoint3dArray points;
        sampleArc(points, arc.a, arc.b, arc.bulge, steps);
        ASSERT_EQ(points.length(), steps + 1);
        EXPECT_EQ(points[0].x, arc.a.x);
        EXPECT_EQ(points[0].y, arc.a.y);
        EXPECT_EQ(points[steps].x, arc.b.x);
        EXPECT_EQ(points[steps].y, arc.b.y);
        auto reference = polyline({{arc.a.x, arc.a.y, arc.bulge}, {arc.b.x, arc.b.y}}, false);
        double length = 0.0;
        double endParam = 0.0;
        reference->getEndParam(endParam);
        reference->getDistAtParam(endParam, length);
        for (int i = 0; i <= steps; ++i) {
            AcGePoint3d expected;
            reference->getPointAtDist(i * length / steps, expected);
            EXPECT_NEAR(points[i].x, expected.x, 1e-9) << "sample " << i << " of bulge " << arc.bulge;
            EXPECT_NEAR(points[i].y, expected.y, 1e-9) << "sample " << i << " of bulge " << arc.bulge;
            EXPECT_EQ(points[i].z, 0.0);
        }
    }
}

TEST(PolylineToRing, ArcAtTheThresholdGetsTheMinimumSteps)
{
    auto p = polyline({{0, 0, 1e-4}, {100, 0}}, false);
    AcGePoint3dArray points;
    EXPECT_EQ(polylineToRing(*p, points), 11);
}

TEST(PolylineToRing, ClosingArcAddsItsSamplesThenTheFirstPoint)
{
    // Straight from (0,0) to (100,0), then a half circle back to (0,0).
    auto p = polyline({{0, 0}, {100, 0, 1.0}}, true);
    AcGePoint3dArray points;
    ASSERT_EQ(polylineToRing(*p, points), 1 + 31 + 1);
    EXPECT_EQ(points[1], AcGePoint3d(100, 0, 0));
    expectEvenArc(points, 1, 32, AcGePoint2d(50, 0), 50);
    EXPECT_EQ(points[32].x, 0.0);
    EXPECT_EQ(points[32].y, 0.0);
}

TEST(PolylineToRing, ArcSamplesOnEarlierPointsAreDropped)
{
    // An outline touching itself: the arc starts on the first vertex and ends
    // on the second, so its first sample and the final vertex are dropped.
    auto p = polyline({{0, 0}, {100, 0}, {0, 0, 1.0}, {100, 0}}, false);
    AcGePoint3dArray points;
    ASSERT_EQ(polylineToRing(*p, points), 2 + 30);
    EXPECT_EQ(ringText(points).substr(0, 14), "0,0,0 100,0,0 ");
    expectEvenArc(points, 2, 31, AcGePoint2d(50, 0), 50);
}

// A ring whose step counts each fit an int but whose points together do not
// is refused before any point is made; so is one arc too long to count.
TEST(PolylineToRing, RingTooLongForAnIntIsRefused)
{
    const struct {
        const char* name;
        std::unique_ptr<AcDbPolyline> pline;
    } cases[] = {
        {"one arc of 3.1e9 steps", polyline({{0, 0, 1.0}, {1e10, 0}}, false)},
        {"two arcs of 1.2e9 steps each", polyline({{0, 0, 1.0}, {3.82e9, 0, 1.0}, {0, 0}}, false)},
    };
    for (const auto& c : cases) {
        AcGePoint3dArray points;
        EXPECT_EQ(polylineToRing(*c.pline, points), kRingFailed) << c.name;
        EXPECT_EQ(points.length(), 0) << c.name;
    }
}

// A polyline whose normal points down is its own coordinate system seen from
// below: the host's own curve (points at parameters, extents) is where the
// ring's samples must lie.
TEST(PolylineToRing, ArcsOfAPolylineWhoseNormalPointsDownLieWhereTheHostDrawsThem)
{
    for (double bulge : {1.0, -0.5}) {
        SCOPED_TRACE(bulge);
        auto p = polyline({{0, 0, bulge}, {100, 0}}, false);
        ASSERT_EQ(p->setNormal(AcGeVector3d(0, 0, -1)), Acad::eOk);
        p->setElevation(4);
        AcGePoint3dArray points;
        const int n = polylineToRing(*p, points);
        const int steps = arcStepCount(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0), bulge);
        ASSERT_EQ(n, steps + 1);
        for (int i = 0; i <= steps; ++i) {
            AcGePoint3d expected;
            ASSERT_EQ(p->getPointAtParam(static_cast<double>(i) / steps, expected), Acad::eOk);
            EXPECT_NEAR(points[i].x, expected.x, 1e-9) << "sample " << i;
            EXPECT_NEAR(points[i].y, expected.y, 1e-9) << "sample " << i;
            EXPECT_EQ(points[i].z, 0.0);
        }
        AcDbExtents extents;
        ASSERT_EQ(p->getGeomExtents(extents), Acad::eOk);
        for (int i = 0; i < n; ++i) {
            EXPECT_GE(points[i].y, extents.minPoint().y - 1e-9) << "sample " << i;
            EXPECT_LE(points[i].y, extents.maxPoint().y + 1e-9) << "sample " << i;
        }
    }
}

// The ring's duplicate test as first written: every earlier point compared.
int referenceRing(const AcDbPolyline& pline, AcGePoint3dArray& points)
{
    std::vector<AcGePoint3d> vertices;
    std::vector<double> bulges;
    const bool down = pline.normal().z < 0.0;
    for (unsigned int i = 0; i < pline.numVerts(); ++i) {
        AcGePoint3d p;
        double b = 0.0;
        pline.getPointAt(i, p);
        pline.getBulgeAt(i, b);
        vertices.push_back(p);
        bulges.push_back(down ? -b : b);
    }
    if (pline.isClosed() && !vertices.empty()) {
        vertices.push_back(vertices.front());
        bulges.push_back(0.0);
    }
    if (vertices.size() < 2)
        return 0;
    auto flat = [](const AcGePoint3d& p) { return AcGePoint3d(p.x, p.y, 0.0); };
    auto appendNew = [&](const AcGePoint3d& p) {
        for (int i = 0; i < points.length(); ++i)
            if (points[i] == p)
                return;
        points.append(p);
    };
    for (size_t k = 0; k + 1 < vertices.size(); ++k) {
        if (std::fabs(bulges[k]) < 1e-4) {
            points.append(flat(vertices[k]));
            continue;
        }
        const int steps = arcStepCount(flat(vertices[k]), flat(vertices[k + 1]), bulges[k]);
        AcGePoint3dArray samples;
        sampleArc(samples, vertices[k], vertices[k + 1], bulges[k], steps);
        for (int i = 0; i < steps; ++i)
            appendNew(flat(samples[i]));
    }
    appendNew(flat(vertices.back()));
    if (pline.isClosed())
        points.append(AcGePoint3d(points.first()));
    return points.length();
}

// The ring's duplicate test looks only near each point; it must drop exactly
// what comparing with every earlier point drops: arcs traced again (their
// samples equal to 1e-15), points just inside and just outside the tolerance,
// on both sides of where the index's cells meet, far from the origin, and
// under other tolerances.
TEST(PolylineToRing, DuplicateTestDropsWhatComparingWithEveryPointDrops)
{
    const double cell = std::ldexp(1.0, -23); // the index's cell side for 1e-10
    struct Case {
        const char* name;
        std::unique_ptr<AcDbPolyline> pline;
        double tolerance;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, std::unique_ptr<AcDbPolyline> p, double tolerance = 1e-10) {
        cases.push_back({name, std::move(p), tolerance});
    };
    add("a half circle traced three times", polyline({{0, 0, 1}, {10, 0, -1}, {0, 0, 1}, {10, 0}}, false));
    for (double d : {0.5e-10, 0.9e-10, 1.0e-10, 1.1e-10, 2.0e-10, 0.5 * cell, cell}) {
        add("traced again, moved", polyline({{0, 0, 1}, {10, 0}, {d, d, 1}, {10 + d, -d}}, false));
        // Vertices on the edges of cells, again just across them, in both
        // orders and in x and y.
        const double e = 3 * cell;
        add("on a cell's edge, then below it",
            polyline({{e, e, 0.7}, {e + 20, e}, {e - d, e, 0.7}, {e + 20 - d, e}}, false));
        add("below a cell's edge, then on it",
            polyline({{e - d, e, 0.7}, {e + 20 - d, e}, {e, e, 0.7}, {e + 20, e}}, false));
        add("on a cell's edge in y, then below it",
            polyline({{e, e, 0.7}, {e, e + 20}, {e, e - d, 0.7}, {e, e + 20 - d}}, false));
        add("below a cell's edge in y, then on it",
            polyline({{e, e - d, 0.7}, {e, e + 20 - d}, {e, e, 0.7}, {e, e + 20}}, false));
        add("far out", polyline({{1e6, -3e6, 0.4}, {1e6 + 9, -3e6}, {1e6 + d, -3e6, 0.4}, {1e6 + 9 + d, -3e6}}, false));
    }
    add("tolerance 0: exact equality", polyline({{0, 0, 1}, {10, 0, -1}, {0, 0, 1}, {10, 0}}, false), 0.0);
    add("tolerance 0.25", polyline({{0, 0, 1}, {10, 0}, {0.2, 0, 1}, {10.2, 0}, {0, 0.3, 1}, {10, 0.3}}, true), 0.25);
    add("huge coordinates", polyline({{1e300, 1e300, 1}, {1e300, 1e300}, {-1e300, 1e300, 0.5}, {-1e300, 1e300}}, true));
    auto down = polyline({{0, 0, 1}, {10, 0, -1}, {0, 0, 1}, {10, 0}}, true);
    down->setNormal(AcGeVector3d(0, 0, -1));
    add("normal down", std::move(down));

    const AcGeTol saved = AcGeContext::gTol;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcGeContext::gTol.setEqualPoint(c.tolerance);
        AcGePoint3dArray want, got;
        const int wantCount = referenceRing(*c.pline, want);
        ASSERT_EQ(polylineToRing(*c.pline, got), wantCount);
        ASSERT_EQ(got.length(), want.length());
        for (int i = 0; i < want.length(); ++i) {
            // Bit for bit: the same samples, kept or dropped alike.
            EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof got[i]), 0) << "point " << i;
        }
    }
    AcGeContext::gTol = saved;
}

} // namespace
