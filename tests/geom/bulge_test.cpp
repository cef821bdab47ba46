// Bulge segments against hand-worked arcs: both turning directions, a half
// circle, a quarter circle, a tiny bulge, areas and extents.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geom/bulge.h"

namespace {

constexpr double pi = std::numbers::pi;

struct Case {
    const char* name;
    arx::BulgeSegment seg;
    double length, radius;
    AcGePoint2d center, quarterPoint; // the point a quarter of the way along
    double area;                      // between chord and arc, signed
};

TEST(BulgeSegment, HandWorkedArcs)
{
    const double t8 = std::tan(pi / 8);
    const Case cases[] = {
        {"half circle, counter-clockwise",
         {{0, 0}, {2, 0}, 1.0},
         pi,
         1,
         {1, 0},
         {1 - std::sqrt(0.5), -std::sqrt(0.5)},
         pi / 2},
        {"half circle, clockwise",
         {{0, 0}, {2, 0}, -1.0},
         pi,
         1,
         {1, 0},
         {1 - std::sqrt(0.5), std::sqrt(0.5)},
         -pi / 2},
        {"quarter circle about the origin",
         {{1, 0}, {0, 1}, t8},
         pi / 2,
         1,
         {0, 0},
         {std::cos(pi / 8), std::sin(pi / 8)},
         (pi / 2 - 1) / 2},
        {"three-quarter circle",
         {{1, 0}, {0, -1}, std::tan(3 * pi / 8)},
         3 * pi / 2,
         1,
         {0, 0},
         {std::cos(3 * pi / 8), std::sin(3 * pi / 8)},
         (3 * pi / 2 + 1) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.seg.isArc());
        EXPECT_NEAR(c.seg.length(), c.length, 1e-12);
        EXPECT_NEAR(c.seg.radius(), c.radius, 1e-12);
        EXPECT_NEAR(c.seg.center().x, c.center.x, 1e-12);
        EXPECT_NEAR(c.seg.center().y, c.center.y, 1e-12);
        AcGePoint2d q = c.seg.pointAtDist(c.length / 4);
        EXPECT_NEAR(q.x, c.quarterPoint.x, 1e-12);
        EXPECT_NEAR(q.y, c.quarterPoint.y, 1e-12);
        AcGePoint2d e = c.seg.pointAtDist(c.length);
        EXPECT_NEAR(e.x, c.seg.end.x, 1e-12);
        EXPECT_NEAR(e.y, c.seg.end.y, 1e-12);
        EXPECT_NEAR(c.seg.segmentArea(), c.area, 1e-12);
    }
}

TEST(BulgeSegment, TinyBulgeIsNearlyTheChord)
{
    arx::BulgeSegment seg{{0, 0}, {100, 0}, 1e-6};
    EXPECT_TRUE(seg.isArc());
    EXPECT_NEAR(seg.length(), 100, 1e-9);
    AcGePoint2d mid = seg.pointAtDist(50);
    EXPECT_NEAR(mid.x, 50, 1e-9);
    EXPECT_NEAR(mid.y, -5e-5, 1e-12) << "sagitta = bulge x half chord";

    arx::BulgeSegment straight{{0, 0}, {3, 4}, 0.0};
    EXPECT_FALSE(straight.isArc());
    EXPECT_EQ(straight.length(), 5);
    EXPECT_EQ(straight.segmentArea(), 0);
    arx::BulgeSegment point{{1, 1}, {1, 1}, 1.0};
    EXPECT_FALSE(point.isArc()) << "no arc between coincident points";
}

TEST(BulgeSegment, ExtentsReachPastTheEndPoints)
{
    AcGePoint2d lo, hi;
    arx::BulgeSegment{{0, 0}, {2, 0}, 1.0}.extents(lo, hi);
    EXPECT_NEAR(lo.y, -1, 1e-12);
    EXPECT_NEAR(hi.y, 0, 1e-12);
    // Three quarters of a circle from (1, 0) round to (0, -1) passes the top
    // and the left.
    arx::BulgeSegment{{1, 0}, {0, -1}, std::tan(3 * pi / 8)}.extents(lo, hi);
    EXPECT_NEAR(lo.x, -1, 1e-12);
    EXPECT_NEAR(lo.y, -1, 1e-12);
    EXPECT_NEAR(hi.x, 1, 1e-12);
    EXPECT_NEAR(hi.y, 1, 1e-12);
}

TEST(ArcExtents, ArcsInATiltedPlane)
{
    // Unit circle in the plane x = 0 (axes y and z).
    AcDbExtents box;
    arx::addArcExtents(box, {0, 0, 0}, AcGeVector3d::kYAxis, AcGeVector3d::kZAxis, 1, 0, 2 * pi);
    EXPECT_NEAR(box.minPoint().y, -1, 1e-12);
    EXPECT_NEAR(box.maxPoint().z, 1, 1e-12);
    EXPECT_NEAR(box.maxPoint().x, 0, 1e-12);

    // A clockwise quarter from angle 0 to -pi/2 stays in the lower right.
    AcDbExtents q;
    arx::addArcExtents(q, {0, 0, 0}, AcGeVector3d::kXAxis, AcGeVector3d::kYAxis, 2, 0, -pi / 2);
    EXPECT_NEAR(q.minPoint().x, 0, 1e-12);
    EXPECT_NEAR(q.minPoint().y, -2, 1e-12);
    EXPECT_NEAR(q.maxPoint().x, 2, 1e-12);
    EXPECT_NEAR(q.maxPoint().y, 0, 1e-12);
}

} // namespace
