// AcDbExtents: empty boxes, adding points and boxes, transforming.
#include <gtest/gtest.h>

#include <numbers>

#include "arx/extents.h"

namespace {

TEST(Extents, EmptyUntilAPointIsAdded)
{
    AcDbExtents box;
    EXPECT_FALSE(box.isValid());
    box.addExt(AcDbExtents());
    EXPECT_FALSE(box.isValid()) << "adding an empty box adds nothing";
    box.transformBy(AcGeMatrix3d::translation({1, 1, 1}));
    EXPECT_FALSE(box.isValid());
    box.addPoint({1, 2, 3});
    EXPECT_TRUE(box.isValid());
    EXPECT_TRUE(box.minPoint() == box.maxPoint());
    box.addPoint({-1, 5, 0});
    EXPECT_TRUE(box.minPoint() == AcGePoint3d(-1, 2, 0));
    EXPECT_TRUE(box.maxPoint() == AcGePoint3d(1, 5, 3));
    EXPECT_TRUE(box.contains(AcGePoint3d(0, 3, 1)));
    EXPECT_FALSE(box.contains(AcGePoint3d(0, 6, 1)));
    EXPECT_EQ(box.set({1, 1, 1}, {0, 0, 0}), Acad::eInvalidExtents);
}

TEST(Extents, TransformTakesTheBoxOfTheMovedCorners)
{
    AcDbExtents box({0, 0, 0}, {2, 2, 0});
    box.transformBy(AcGeMatrix3d::rotation(std::numbers::pi / 4, AcGeVector3d::kZAxis));
    const double d = std::sqrt(2.0);
    EXPECT_NEAR(box.minPoint().x, -d, 1e-12);
    EXPECT_NEAR(box.maxPoint().x, d, 1e-12);
    EXPECT_NEAR(box.minPoint().y, 0, 1e-12);
    EXPECT_NEAR(box.maxPoint().y, 2 * d, 1e-12);
}

} // namespace
