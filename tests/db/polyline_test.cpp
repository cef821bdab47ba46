// Lightweight polylines: world points, bulge arcs, lengths and points at
// distances, area with arcs, extents past the vertices, transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "helpers.h"

namespace {

constexpr double pi = std::numbers::pi;
using Pl = std::unique_ptr<AcDbPolyline>;

// An object point is (x, y, elevation) in a frame built from the normal, so one stored vertex (3,
// 4) with elevation 2 lands on three different world points as the normal changes.
TEST(Polyline, WorldPointsApplyElevationAndNormal)
{
    Pl pl(makePolyline({{3, 4}}));
    pl->setElevation(2);
    AcGePoint3d p;
    ASSERT_EQ(pl->getPointAt(0, p), Acad::eOk);
    EXPECT_POINT_NEAR(p, 3, 4, 2, 1e-12);

    // Normal -z: the object x axis is world -x (arbitrary-axis rule).
    ASSERT_EQ(pl->setNormal({0, 0, -1}), Acad::eOk);
    pl->getPointAt(0, p);
    // Object y stays world y here. The elevation is measured along the normal, so 2 along -z gives
    // z = -2.
    EXPECT_POINT_NEAR(p, -3, 4, -2, 1e-12);

    // Normal +x: object x is world y, object y is world z.
    pl->setNormal({1, 0, 0});
    pl->getPointAt(0, p);
    // The elevation 2 now runs along world x, while object 3 and 4 become world y and z.
    EXPECT_POINT_NEAR(p, 2, 3, 4, 1e-12);

    // The 2D overload returns the stored object coordinates, so x is still 3 although the world
    // point is (2, 3, 4).
    AcGePoint2d q;
    pl->getPointAt(0, q);
    EXPECT_EQ(q.x, 3);
    // The polyline has one vertex, so index 1, equal to the count, is already out of range.
    EXPECT_EQ(pl->getPointAt(1, p), Acad::eInvalidIndex);
}

// One arc over a fixed chord of 100 with its expected results. The check of the middle passes 0
// for z, so only x and y of that field are used.
struct ArcCase {
    const char* name;
    double bulge;
    double length;      // of the arc from (0, 0) to (100, 0)
    AcGePoint3d middle; // the point at half that length
};

TEST(Polyline, ArcSegmentsLengthsAndPointsAtDistance)
{
    // A bulge is the tangent of a quarter of the arc's included angle: 90 degrees gives tan(22.5
    // degrees), about 0.4142.
    const double t = std::tan(pi / 8); // a quarter circle
    // The radius is half the chord over the sine of half the included angle, about 70.71. The arc
    // then lies r4 - 50, about 20.71, from the chord, which is also bulge x half chord = 0.4142 x
    // 50.
    const double r4 = 50 / std::sin(pi / 4);
    // Going from (0, 0) to (100, 0), a counter-clockwise arc runs below the chord. Positive bulges
    // therefore have a middle with negative y, and negative bulges one with positive y.
    const ArcCase cases[] = {
        {"half circle, counter-clockwise", 1.0, 50 * pi, {50, -50, 0}},
        {"half circle, clockwise", -1.0, 50 * pi, {50, 50, 0}},
        {"quarter circle", t, r4 * pi / 2, {50, -(r4 - 50), 0}},
        {"quarter circle, clockwise", -t, r4 * pi / 2, {50, r4 - 50, 0}},
        // A tiny bulge: nearly the chord, its sagitta bulge x half chord.
        {"tiny bulge", 1e-6, 100.0, {50, -50e-6, 0}},
        {"straight", 0.0, 100.0, {50, 0, 0}},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pl pl(makePolyline({{0, 0, c.bulge}, {100, 0}}));
        double end = 0, len = 0;
        ASSERT_EQ(pl->getEndParam(end), Acad::eOk);
        // Two vertices of an open polyline make one segment, so the parameter runs from 0 to 1.
        EXPECT_EQ(end, 1.0);
        ASSERT_EQ(pl->getDistAtParam(end, len), Acad::eOk);
        // The tiny bulge can be compared with the bare chord: its arc is longer by about 8 x
        // sagitta² / (3 x chord) = 8 x 2.5e-9 / 300, roughly 7e-11, well under the tolerance.
        EXPECT_NEAR(len, c.length, 1e-9);
        AcGePoint3d mid, last;
        ASSERT_EQ(pl->getPointAtDist(len / 2, mid), Acad::eOk);
        EXPECT_POINT_NEAR(mid, c.middle.x, c.middle.y, 0, 1e-9);
        ASSERT_EQ(pl->getEndPoint(last), Acad::eOk);
        // With a tolerance of 0 the end must be the stored vertex itself, not a point computed on
        // the arc, which could be off by rounding.
        EXPECT_POINT_NEAR(last, 100, 0, 0, 0);
        // Distances outside the curve are refused, not clamped to an end. One percent too far is
        // well beyond what rounding could explain.
        EXPECT_EQ(pl->getPointAtDist(len * 1.01, mid), Acad::eInvalidInput);
        EXPECT_EQ(pl->getPointAtDist(-1, mid), Acad::eInvalidInput);
    }
}

TEST(Polyline, EqualStepsAlongAnArcStayOnItsCircle)
{
    // The half circle of chord 100 centred on (50, 0), stepped like an export.
    Pl pl(makePolyline({{0, 0, 1}, {100, 0}}));
    double end = 0, len = 0;
    pl->getEndParam(end);
    pl->getDistAtParam(end, len);
    // Each of the 31 steps turns pi / 31 about the centre, so no step falls on the middle of the
    // arc.
    const int n = 31;
    AcGePoint3d prev;
    pl->getStartPoint(prev);
    for (int i = 1; i <= n; ++i) {
        AcGePoint3d p;
        // The product comes first and is a double; i / n alone would be an integer division, 0
        // until the last step. At i = n the result is the full length to within rounding, and it
        // must still be accepted.
        ASSERT_EQ(pl->getPointAtDist(len * i / n, p), Acad::eOk);
        EXPECT_NEAR(p.distanceTo({50, 0, 0}), 50, 1e-9);
        EXPECT_LE(p.y, 1e-9) << "a positive bulge turns counter-clockwise, below the chord";
        // Equal arc lengths give equal chords of 2 x r x sin(half the step angle), here 100 x
        // sin(pi / 62), about 5.07. A point on the circle but at the wrong distance fails here.
        EXPECT_NEAR(p.distanceTo(prev), 2 * 50 * std::sin(pi / n / 2), 1e-9);
        prev = p;
    }
}

// The whole part of a parameter picks the segment and the fraction is the position within it.
// Closing adds one segment from the last vertex back to the first, so three vertices give an end
// of 2 when open and 3 when closed.
TEST(Polyline, ParametersRunOverSegments)
{
    Pl open(makePolyline({{0, 0}, {10, 0}, {10, 10}}));
    Pl closed(makePolyline({{0, 0}, {10, 0}, {10, 10}}, true));
    double end = 0, dist = 0;
    open->getEndParam(end);
    EXPECT_EQ(end, 2.0);
    closed->getEndParam(end);
    EXPECT_EQ(end, 3.0);
    closed->getDistAtParam(end, dist);
    // The sides are 10 and 10, and the closing diagonal from (10, 10) to (0, 0) is sqrt(200),
    // about 14.14.
    EXPECT_NEAR(dist, 20 + std::sqrt(200.0), 1e-12);
    // Parameter 1.5 covers all of segment 0, length 10, and half of segment 1, length 5.
    closed->getDistAtParam(1.5, dist);
    EXPECT_NEAR(dist, 15, 1e-12);
    AcGePoint3d p;
    // Parameter 2.5 is halfway along the closing segment, between (10, 10) and (0, 0).
    closed->getPointAtParam(2.5, p);
    EXPECT_POINT_NEAR(p, 5, 5, 0, 1e-12);
    // A closed polyline ends where it starts, at vertex 0 and not at the last vertex.
    closed->getEndPoint(p);
    EXPECT_POINT_NEAR(p, 0, 0, 0, 0);

    // One vertex has no segment but still has a position: the end parameter is 0 and the end point
    // is that vertex. Only a polyline with no vertices reports an error.
    Pl single(makePolyline({{4, 5}}));
    single->getEndParam(end);
    EXPECT_EQ(end, 0.0);
    single->getEndPoint(p);
    EXPECT_POINT_NEAR(p, 4, 5, 0, 0);
    AcDbPolyline empty;
    EXPECT_EQ(empty.getEndParam(end), Acad::eDegenerateGeometry);
}

TEST(Polyline, AddVertexAtInsertsBeforeTheIndex)
{
    Pl pl(makePolyline({{0, 0}, {2, 0}}));
    // Index 1 puts the new vertex between the two existing ones and moves the old vertex 1 to
    // index 2.
    ASSERT_EQ(pl->addVertexAt(1, AcGePoint2d(1, 5), 0.5), Acad::eOk);
    ASSERT_EQ(pl->numVerts(), 3u);
    AcGePoint2d p;
    double b = 0;
    pl->getPointAt(1, p);
    pl->getBulgeAt(1, b);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(b, 0.5);
    // The count is 3 here, so index 9 lies past the append position and is refused.
    EXPECT_EQ(pl->addVertexAt(9, AcGePoint2d()), Acad::eInvalidIndex);
}

// The polyline is a raw pointer because the table is a plain aggregate; the loop takes ownership
// of it when it reaches the case.
struct AreaCase {
    const char* name;
    AcDbPolyline* pl;
    double area;
};

TEST(Polyline, AreaCountsArcSegments)
{
    const double half = pi * 25 / 2; // half circle of radius 5
    // Areas are positive whichever way the outline runs. A positive bulge adds its half disc,
    // about 39.27, to a counter-clockwise outline and cuts it from a clockwise one. The last
    // vertex's bulge shapes the closing segment, and two arcs enclose area even though their
    // chords enclose none.
    const AreaCase cases[] = {
        {"square", makePolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), 100},
        {"clockwise square", makePolyline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true), 100},
        {"half circle bulging out", makePolyline({{0, 0, 1}, {10, 0}, {10, 10}, {0, 10}}, true), 100 + half},
        {"half circle bulging in", makePolyline({{0, 0, -1}, {10, 0}, {10, 10}, {0, 10}}, true), 100 - half},
        {"clockwise, closing arc in", makePolyline({{0, 0}, {0, 10}, {10, 10}, {10, 0, 1}}, true), 100 - half},
        {"circle of two arcs", makePolyline({{0, 0, 1}, {10, 0, 1}}, true), pi * 25},
        {"open polyline closes straight", makePolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 100},
        {"two vertices", makePolyline({{0, 0}, {10, 0}}, true), 0},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pl pl(c.pl);
        // Starting from -1 keeps an area that was never written from passing as the 0 expected for
        // two vertices.
        double area = -1;
        ASSERT_EQ(pl->getArea(area), Acad::eOk);
        EXPECT_NEAR(area, c.area, 1e-9);
    }
}

TEST(Polyline, ExtentsIncludeArcsBulgingPastTheVertices)
{
    Pl pl(makePolyline({{0, 0, 1}, {10, 0}, {10, 10, 0.2}, {0, 10}}, true));
    AcDbExtents ext;
    ASSERT_EQ(pl->getGeomExtents(ext), Acad::eOk);
    // Segment 0, a half circle about (5, 0), reaches y = -5; segment 2 from
    // (10, 10) to (0, 10) with bulge 0.2 reaches its sagitta 0.2 x 5 = 1 above.
    EXPECT_POINT_NEAR(ext.minPoint(), 0, -5, 0, 1e-12);
    EXPECT_POINT_NEAR(ext.maxPoint(), 10, 11, 0, 1e-12);

    // An arc that stays between its vertices adds nothing.
    Pl shallow(makePolyline({{0, 0, 0.1}, {10, 10}}));
    // The included angle is 4 x atan(0.1), about 23 degrees, so the direction turns from about 34
    // to 56 degrees. It is never level or upright, hence no extreme point lies between the ends.
    // The same ext is reused, so the call must replace the earlier box, not grow it.
    shallow->getGeomExtents(ext);
    EXPECT_POINT_NEAR(ext.minPoint(), 0, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(ext.maxPoint(), 10, 10, 0, 1e-12);

    AcDbPolyline empty;
    EXPECT_EQ(empty.getGeomExtents(ext), Acad::eInvalidExtents);
}

// The two vertices lie at world (3, -5, 0) and (3, 5, 0), so the z range of -5 to 5 can come only
// from the arcs. Their extremes have to be found along the world axes, not just in the object
// plane.
TEST(Polyline, ExtentsInATiltedPlane)
{
    // A circle of radius 5 about the object origin, in the plane x = 3
    // (normal +x: object x is world y, object y is world z).
    Pl pl(makePolyline({{-5, 0, 1}, {5, 0, 1}}, true));
    pl->setNormal({1, 0, 0});
    pl->setElevation(3);
    AcDbExtents ext;
    ASSERT_EQ(pl->getGeomExtents(ext), Acad::eOk);
    EXPECT_POINT_NEAR(ext.minPoint(), 3, -5, -5, 1e-12);
    EXPECT_POINT_NEAR(ext.maxPoint(), 3, 5, 5, 1e-12);
}

TEST(Polyline, TransformsMoveVerticesAndKeepArcsTurning)
{
    Pl pl(makePolyline({{0, 0, 1}, {10, 0}}));
    ASSERT_EQ(pl->transformBy(AcGeMatrix3d::rotation(pi / 2, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(2.0)),
              Acad::eOk);
    AcGePoint3d p;
    pl->getPointAt(1, p);
    // Scaling takes (10, 0) to (20, 0) and the quarter turn about z takes that to (0, 20).
    EXPECT_POINT_NEAR(p, 0, 20, 0, 1e-12);
    double b = 0;
    pl->getBulgeAt(0, b);
    // A bulge depends on the included angle alone, so turning and uniform scaling leave it exactly
    // as it was.
    EXPECT_EQ(b, 1.0);
    double area = 0;
    pl->getArea(area);
    // The chord is now 20, so this is half a disc of radius 10, closed by its chord: 50 x pi,
    // about 157.
    EXPECT_NEAR(area, pi * 100 / 2, 1e-9);

    // A mirror turns arcs the other way.
    Pl mirrored(makePolyline({{0, 0, 0.5}, {10, 0}}));
    AcGeMatrix3d mirrorX;
    mirrorX.entry[0][0] = -1;
    ASSERT_EQ(mirrored->transformBy(mirrorX), Acad::eOk);
    mirrored->getBulgeAt(0, b);
    // The mirrored segment runs toward -x. To stay below the chord the arc must now turn
    // clockwise, hence the change of sign.
    EXPECT_EQ(b, -0.5);
    AcDbExtents ext;
    mirrored->getGeomExtents(ext);
    // The sagitta is 0.5 x 5 = 2.5, so the box should reach about y = -2.5; an arc with the wrong
    // sign would leave its lower edge at 0.
    EXPECT_LT(ext.minPoint().y, -1.0) << "the arc still bulges below the chord";

    // Elevation follows a move along the normal.
    Pl lifted(makePolyline({{1, 1}}));
    lifted->transformBy(AcGeMatrix3d::translation({0, 0, 7}));
    EXPECT_EQ(lifted->elevation(), 7);

    Pl arcs(makePolyline({{0, 0, 1}, {10, 0}}));
    // Doubling y alone would make the half circle an ellipse, which a bulge cannot describe. The
    // polyline below has no arcs, so the same matrix is accepted.
    EXPECT_EQ(arcs->transformBy(AcGeMatrix3d::scaling(AcGeScale3d(1, 2, 1))), Acad::eCannotScaleNonUniformly);
    Pl lines(makePolyline({{0, 0}, {10, 10}}));
    ASSERT_EQ(lines->transformBy(AcGeMatrix3d::scaling(AcGeScale3d(1, 2, 1))), Acad::eOk);
    lines->getPointAt(1, p);
    EXPECT_POINT_NEAR(p, 10, 20, 0, 1e-12);
}

TEST(Polyline, ArcsTurnAboutTheNormal)
{
    // Normal -z: object x is world -x, and a positive bulge turns
    // counter-clockwise about -z, which is clockwise seen from above.
    Pl pl(makePolyline({{0, 0, 1}, {10, 0}}));
    ASSERT_EQ(pl->setNormal({0, 0, -1}), Acad::eOk);
    double end = 0, len = 0;
    pl->getEndParam(end);
    pl->getDistAtParam(end, len);
    EXPECT_NEAR(len, 5 * pi, 1e-12);
    AcGePoint3d mid;
    ASSERT_EQ(pl->getPointAtDist(len / 2, mid), Acad::eOk);
    // The middle of the arc is (5, -5) in object coordinates, and only x changes sign on the way
    // to the world.
    EXPECT_POINT_NEAR(mid, -5, -5, 0, 1e-12);
    AcDbExtents ext;
    pl->getGeomExtents(ext);
    EXPECT_POINT_NEAR(ext.minPoint(), -10, -5, 0, 1e-12);
    EXPECT_POINT_NEAR(ext.maxPoint(), 0, 0, 0, 1e-12);
}

// Every point of the curve, not only the vertices, must follow a transform:
// arcs keep their turning sense through mirrors and out-of-plane turns, and
// the elevation follows the plane.
TEST(Polyline, TransformMovesEveryPointOfTheCurve)
{
    AcGeMatrix3d mirrorY;
    mirrorY.entry[1][1] = -1;
    struct Case {
        const char* name;
        AcGeMatrix3d xform;
    };
    const Case cases[] = {
        {"turn about a skew axis, scaled",
         AcGeMatrix3d::rotation(0.7, {1, 2, 3}, {4, 5, 6}) * AcGeMatrix3d::scaling(2.5)},
        {"a quarter turn about x", AcGeMatrix3d::rotation(pi / 2, AcGeVector3d::kXAxis)},
        {"mirror after a turn", mirrorY * AcGeMatrix3d::rotation(1.3, {0, 1, 1}, {1, 0, 0})},
        {"mirror then move", AcGeMatrix3d::translation({3, -4, 7}) * mirrorY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pl pl(makePolyline({{0, 0, 0.5}, {10, 0, -1}, {10, 10}, {0, 10, 0.3}}, true));
        // The normal is skew to the world axes and has length sqrt(0.94), not 1. With a non-zero
        // elevation, a mistake in the plane or its offset then shows up as moved points.
        pl->setNormal({0.2, -0.3, 0.9});
        pl->setElevation(3);
        Pl before(AcDbPolyline::cast(pl->clone()));
        ASSERT_EQ(pl->transformBy(c.xform), Acad::eOk);
        const double scale = c.xform.scale();
        double end = 0, len0 = 0, len1 = 0;
        before->getEndParam(end);
        // A transform does not change the number of segments, so the end parameter of the copy
        // serves for both polylines.
        before->getDistAtParam(end, len0);
        pl->getDistAtParam(end, len1);
        EXPECT_NEAR(len1, len0 * scale, 1e-9);
        // Lengths all grow by one factor, so the same fraction of each total length is the same
        // point of the curve. The 41 samples reach into the arcs, where a wrong bulge sign would
        // show even with correct vertices.
        for (int i = 0; i <= 40; ++i) {
            AcGePoint3d want, got;
            before->getPointAtDist(len0 * i / 40, want);
            pl->getPointAtDist(len1 * i / 40, got);
            want.transformBy(c.xform);
            ASSERT_LT(want.distanceTo(got), 1e-9) << "at step " << i;
        }
        double area0 = 0, area1 = 0;
        before->getArea(area0);
        pl->getArea(area1);
        // Area grows with the square of the scale: 2.5 multiplies it by 6.25.
        EXPECT_NEAR(area1, area0 * scale * scale, 1e-8);
    }
}

// A transform that is a similarity in the polyline's plane keeps its arcs
// circular whatever it does across the plane (what many programs write for a
// block inserted at X and Y scale 2, Z scale 1); one that scales the plane
// unequally is refused and leaves the polyline as it was.
TEST(Polyline, TransformSimilarInThePlaneIsAcceptedOnlyThat)
{
    AcGeMatrix3d mirrorX;
    mirrorX.entry[0][0] = -1;
    // The normal belongs to the case because the same matrix may suit one plane and not another:
    // scaling by (2, 2, 1) is uniform in the XY plane, but in a plane x = const it stretches y by
    // 2 and z by 1.
    struct Case {
        const char* name;
        AcGeVector3d normal;
        AcGeMatrix3d xform;
        double planeScale; // 0: refused
    };
    const Case cases[] = {
        {"X and Y 2, Z 1", AcGeVector3d::kZAxis, AcGeMatrix3d::scaling(AcGeScale3d(2, 2, 1)), 2},
        {"X and Y 3, Z -1 (flipped across)", AcGeVector3d::kZAxis, AcGeMatrix3d::scaling(AcGeScale3d(3, 3, -1)), 3},
        {"X and Y 2, Z 5, turned and moved", AcGeVector3d::kZAxis,
         AcGeMatrix3d::translation({7, -3, 2}) * AcGeMatrix3d::rotation(0.4, AcGeVector3d::kZAxis)
             * AcGeMatrix3d::scaling(AcGeScale3d(2, 2, 5)),
         2},
        {"mirrored, X and Y 2, Z 1", AcGeVector3d::kZAxis, mirrorX * AcGeMatrix3d::scaling(AcGeScale3d(2, 2, 1)), 2},
        {"plane x = const, Y and Z 4, X 1", AcGeVector3d::kXAxis, AcGeMatrix3d::scaling(AcGeScale3d(1, 4, 4)), 4},
        {"X 1, Y 2 in the XY plane", AcGeVector3d::kZAxis, AcGeMatrix3d::scaling(AcGeScale3d(1, 2, 1)), 0},
        {"X and Y 2 in the plane x = const", AcGeVector3d::kXAxis, AcGeMatrix3d::scaling(AcGeScale3d(2, 2, 1)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pl pl(makePolyline({{0, 0, 0.5}, {10, 0, -1}, {10, 10}, {0, 10, 0.3}}, true));
        ASSERT_EQ(pl->setNormal(c.normal), Acad::eOk);
        pl->setElevation(3);
        // The width is a length in the plane, so it must grow by the plane's factor: 0.5 becomes 1
        // at scale 2.
        pl->setConstantWidth(0.5);
        Pl before(AcDbPolyline::cast(pl->clone()));
        if (c.planeScale == 0) {
            EXPECT_EQ(pl->transformBy(c.xform), Acad::eCannotScaleNonUniformly);
            AcGePoint3d p, q;
            for (unsigned int i = 0; i < 4; ++i) {
                pl->getPointAt(i, p);
                before->getPointAt(i, q);
                // The comparison is exact, since a refused transform must not touch the vertices
                // even by rounding.
                EXPECT_EQ(p, q) << "vertex " << i << " moved";
            }
            continue;
        }
        ASSERT_EQ(pl->transformBy(c.xform), Acad::eOk);
        double end = 0, len0 = 0, len1 = 0;
        before->getEndParam(end);
        before->getDistAtParam(end, len0);
        pl->getDistAtParam(end, len1);
        // The factor comes from the case, not from the matrix as in the previous test, because
        // these matrices scale differently along and across the plane.
        EXPECT_NEAR(len1, len0 * c.planeScale, 1e-9);
        for (int i = 0; i <= 40; ++i) {
            AcGePoint3d want, got;
            before->getPointAtDist(len0 * i / 40, want);
            pl->getPointAtDist(len1 * i / 40, got);
            want.transformBy(c.xform);
            ASSERT_LT(want.distanceTo(got), 1e-9) << "at step " << i;
        }
        double width = 0;
        pl->getConstantWidth(width);
        EXPECT_NEAR(width, 0.5 * c.planeScale, 1e-12);
    }
}

TEST(Polyline, CloneIsAnIndependentCopyOfNoDatabase)
{
    AcDbDatabase db;
    // A plain pointer, not a Pl: the polyline goes into the drawing, so this test closes it and
    // does not delete it.
    AcDbPolyline* src = makePolyline({{0, 0, 0.5}, {10, 0}, {10, 10}}, true);
    src->setLayer(L"0");
    AcDbObjectId id = addToModelSpace(db, src);
    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
    Pl copy(AcDbPolyline::cast(pl->clone()));
    pl->close();
    ASSERT_TRUE(copy);
    // The copy belongs to no drawing, so the smart pointer owns it and it can be changed without
    // being opened.
    EXPECT_EQ(copy->database(), nullptr);
    EXPECT_TRUE(copy->objectId().isNull());
    EXPECT_TRUE(copy->isClosed());
    EXPECT_EQ(copy->numVerts(), 3u);
    ASSERT_EQ(copy->transformBy(AcGeMatrix3d::translation({100, 0, 0})), Acad::eOk);

    ASSERT_EQ(acdbOpenObject(pl, id, AcDb::kForRead), Acad::eOk);
    AcGePoint3d p;
    pl->getPointAt(0, p);
    // Moving the copy by 100 must leave the stored polyline's first vertex where it was.
    EXPECT_POINT_NEAR(p, 0, 0, 0, 0);
    pl->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

// Widths and vertex identifiers, which most polylines leave at zero, follow
// their vertices through every edit: set on one vertex (a negative zero
// too), vertices added before and after it and removed, a constant width,
// a scaling transform, a shortening reset and a copy. A model of what each
// vertex should hold is kept beside the polyline and compared at each step.
TEST(Polyline, WidthsAndIdentifiersFollowTheirVertices)
{
    // The zero defaults match a vertex added without widths or identifier.
    struct Extra {
        double start = 0, end = 0;
        Adesk::Int32 id = 0;
    };
    AcDbPolyline pl;
    std::vector<Extra> model;
    // Plain == treats -0.0 and 0.0 as equal, so the sign bit is compared as well.
    auto same = [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); };
    // The outputs start at -1 so that a value left unwritten does not match. A failed ASSERT here
    // leaves only the lambda, and the test goes on to its next step.
    auto check = [&](const char* step, const AcDbPolyline& p) {
        SCOPED_TRACE(step);
        ASSERT_EQ(p.numVerts(), model.size());
        for (unsigned int i = 0; i < model.size(); ++i) {
            double s = -1, e = -1;
            Adesk::Int32 id = -1;
            ASSERT_EQ(p.getWidthsAt(i, s, e), Acad::eOk);
            ASSERT_EQ(p.getVertexIdentifierAt(i, id), Acad::eOk);
            EXPECT_TRUE(same(s, model[i].start) && same(e, model[i].end) && id == model[i].id)
                << "vertex " << i << ": " << s << " " << e << " " << id;
        }
    };
    for (unsigned int i = 0; i < 4; ++i) {
        ASSERT_EQ(pl.addVertexAt(i, AcGePoint2d(i, 0)), Acad::eOk);
        model.push_back({});
    }
    check("plain vertices", pl);
    ASSERT_EQ(pl.setWidthsAt(2, -0.0, 0.0), Acad::eOk);
    model[2] = {-0.0, 0.0, 0};
    check("a negative zero width", pl);
    ASSERT_EQ(pl.setVertexIdentifierAt(1, 7), Acad::eOk);
    model[1].id = 7;
    // Inserting at the front shifts everything by one: identifier 7 moves from vertex 1 to 2 and
    // the negative zero from 2 to 3.
    ASSERT_EQ(pl.addVertexAt(0, AcGePoint2d(-1, 0), 0.0, 0.5, 1.5, 3), Acad::eOk);
    model.insert(model.begin(), Extra{0.5, 1.5, 3});
    ASSERT_EQ(pl.addVertexAt(5, AcGePoint2d(9, 0)), Acad::eOk);
    model.push_back({});
    check("vertices added at both ends", pl);
    // Vertex 2 is the one with identifier 7. Its data must go with it, and the negative zero moves
    // back to index 2.
    ASSERT_EQ(pl.removeVertexAt(2), Acad::eOk);
    model.erase(model.begin() + 2);
    check("a vertex removed", pl);
    std::unique_ptr<AcDbPolyline> copy(AcDbPolyline::cast(pl.clone()));
    ASSERT_TRUE(copy);
    check("the copy", *copy);
    // Widths double, 0.5 and 1.5 becoming 1 and 3, identifiers stay, and -0.0 x 2 must keep its
    // sign.
    ASSERT_EQ(pl.transformBy(AcGeMatrix3d::scaling(2)), Acad::eOk);
    for (Extra& e : model) {
        e.start *= 2;
        e.end *= 2;
    }
    check("scaled", pl);
    // With true and 3, the first three vertices survive with their widths and identifiers.
    pl.reset(true, 3);
    model.resize(3);
    check("cut to three", pl);
    ASSERT_EQ(pl.setConstantWidth(0.25), Acad::eOk);
    // Only the widths change in the model: a constant width leaves identifiers alone, so vertex 0
    // still has 3.
    for (Extra& e : model)
        e.start = e.end = 0.25;
    check("a constant width", pl);
    // A vertex added without widths now takes the constant width 0.25 instead of zero.
    ASSERT_EQ(pl.addVertexAt(3, AcGePoint2d(5, 5)), Acad::eOk);
    model.push_back({0.25, 0.25, 0});
    check("a vertex after a constant width", pl);
    // Emptying the polyline does not forget the constant width, so the next vertex added gets 0.25
    // again.
    pl.reset(false, 0);
    model.clear();
    ASSERT_EQ(pl.addVertexAt(0, AcGePoint2d(1, 1)), Acad::eOk);
    model.push_back({0.25, 0.25, 0});
    check("emptied and one added", pl);
}

} // namespace
