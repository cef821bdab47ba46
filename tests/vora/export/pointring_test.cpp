// Point rings: step counts, straight outlines point by point, arc sampling.
#include "geometry/pointring.h"

#include <cmath>

#include <gtest/gtest.h>

#include "fixtures.h"

using fixture::polyline;
using fixture::ringText;

namespace {

struct StepCase {
    double chord;
    double bulge;
    int steps;
};

TEST(ArcStepCount, FollowsTheMeasureNotTheArcLength)
{
    const StepCase cases[] = {
        {100, 1.0, 31},                      // half circle: the measure is the arc length, 157.08
        {100, 0.5, 10},                      // measure 51.4, below the floor
        {100, 2.0, 23},                      // past a half circle: second formula with pi as 3.14159
        {1000, 0.2, 40},                     // measure 200.2 while the arc is 210.6 long
        {100, -1.0, 31},                     // direction does not matter
        {100, -2.0, 23}, {100, 1.00005, 10}, // asin of more than 1: not a number, so the floor
        {1e-3, 1.0, 10},
    };
    for (const StepCase& c : cases) {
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

} // namespace
