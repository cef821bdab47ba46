// Matrices against values worked out by hand: rotation about an axis through
// a point, products in order, inverses, the plane-to-world rule.
#include <gtest/gtest.h>

#include <numbers>

#include "arx/ge.h"

namespace {

constexpr double pi = std::numbers::pi;

void expectPoint(const AcGePoint3d& p, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

TEST(Matrix, RotationAboutAnAxisThroughAPoint)
{
    AcGeMatrix3d r = AcGeMatrix3d::rotation(pi / 2, AcGeVector3d::kZAxis, {1, 1, 0});
    expectPoint(r * AcGePoint3d(2, 1, 5), 1, 2, 5);
    // A third of a turn about (1, 1, 1) cycles the axes.
    AcGeMatrix3d c = AcGeMatrix3d::rotation(2 * pi / 3, {1, 1, 1});
    expectPoint(c * AcGePoint3d(1, 0, 0), 0, 1, 0);
    // Vectors ignore the translation part.
    AcGeVector3d v = r * AcGeVector3d(1, 0, 0);
    EXPECT_NEAR(v.x, 0, 1e-12);
    EXPECT_NEAR(v.y, 1, 1e-12);
}

TEST(Matrix, ProductsApplyTheRightFactorFirst)
{
    AcGeMatrix3d t = AcGeMatrix3d::translation({10, 0, 0});
    AcGeMatrix3d r = AcGeMatrix3d::rotation(pi / 2, AcGeVector3d::kZAxis);
    expectPoint((t * r) * AcGePoint3d(1, 0, 0), 10, 1, 0);
    expectPoint((r * t) * AcGePoint3d(1, 0, 0), 0, 11, 0);
    expectPoint(AcGeMatrix3d::scaling(2, {1, 1, 1}) * AcGePoint3d(2, 1, 1), 3, 1, 1);
    expectPoint(AcGeMatrix3d::scaling(AcGeScale3d(1, 2, 3)) * AcGePoint3d(1, 1, 1), 1, 2, 3);
}

TEST(Matrix, InverseUndoesAComposedTransform)
{
    AcGeMatrix3d m = AcGeMatrix3d::translation({3, -2, 7}) * AcGeMatrix3d::rotation(0.7, {1, 2, 3})
                     * AcGeMatrix3d::scaling(AcGeScale3d(2, 3, 4));
    EXPECT_TRUE(m.inverse() * m == AcGeMatrix3d::kIdentity);
    expectPoint(m.inverse() * (m * AcGePoint3d(1, 2, 3)), 1, 2, 3, 1e-9);
    EXPECT_NEAR(m.det(), 24, 1e-9);
    EXPECT_FALSE(m.isUniScaledOrtho());
    EXPECT_TRUE((AcGeMatrix3d::rotation(0.7, {1, 2, 3}) * AcGeMatrix3d::scaling(5)).isUniScaledOrtho());
    AcGeMatrix3d flat = AcGeMatrix3d::scaling(AcGeScale3d(1, 1, 0));
    EXPECT_TRUE(flat.isSingular());
    EXPECT_FALSE(AcGeMatrix3d::scaling(1e6).isSingular());
    EXPECT_FALSE(AcGeMatrix3d::scaling(1e-7).isSingular()) << "tiny, but not flat";
    expectPoint(AcGeMatrix3d::scaling(1e-7).inverse() * AcGePoint3d(1e-7, 0, 0), 1, 0, 0, 1e-12);
    AcGeMatrix3d sheet; // the x and y axes both go to x
    sheet.entry[0][1] = 1;
    sheet.entry[1][1] = 0;
    EXPECT_TRUE(sheet.isSingular());
}

TEST(Matrix, PlaneToWorldFollowsTheArbitraryAxisRule)
{
    struct Case {
        AcGeVector3d normal, xAxis, yAxis;
    };
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(c.normal);
        AcGePoint3d o;
        AcGeVector3d x, y, z;
        m.getCoordSystem(o, x, y, z);
        EXPECT_TRUE(x.isEqualTo(c.xAxis)) << x.x << " " << x.y << " " << x.z;
        EXPECT_TRUE(y.isEqualTo(c.yAxis)) << y.x << " " << y.y << " " << y.z;
        EXPECT_TRUE(z.isEqualTo(c.normal));
        EXPECT_TRUE(AcGeMatrix3d::worldToPlane(c.normal) * m == AcGeMatrix3d::kIdentity);
    }
}

TEST(Tolerance, PointsAreEqualWithinTheGlobalTolerance)
{
    AcGePoint3d a(1, 2, 3);
    EXPECT_TRUE(a == AcGePoint3d(1 + 5e-11, 2, 3));
    EXPECT_FALSE(a == AcGePoint3d(1 + 1e-9, 2, 3));
    AcGeTol loose;
    loose.setEqualPoint(0.01);
    EXPECT_TRUE(a.isEqualTo({1.005, 2, 3}, loose));
    EXPECT_EQ(AcGeContext::gTol.equalPoint(), 1e-10);

    ads_point p = {0, 0, 0}, q = {3, 4, 12};
    EXPECT_EQ(acutDistance(p, q), 13);
    EXPECT_EQ(acutDistance(asDblArray(a), asDblArray(a)), 0);
}

} // namespace
