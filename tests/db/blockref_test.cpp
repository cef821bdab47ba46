// Block references: the block transform, extents of the placed block, nested
// references, transforms of the reference itself, and the outline-copy path
// (clone a polyline of the block, transform the copy).
#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "helpers.h"

namespace {

constexpr double pi = std::numbers::pi;

// The framework builds a new fixture, and so a new database, for each test, which lets several
// tests use the same block name.
class BlockRefTest : public ::testing::Test {
protected:
    // A user block "B" with base point `origin`, holding the entities given.
    AcDbObjectId makeBlock(const ACHAR* name, const AcGePoint3d& origin, std::initializer_list<AcDbEntity*> ents)
    {
        AcDbBlockTable* blocks = nullptr;
        EXPECT_EQ(db.getSymbolTable(blocks, AcDb::kForWrite), Acad::eOk);
        auto* rec = new AcDbBlockTableRecord;
        rec->setName(name);
        rec->setOrigin(origin);
        AcDbObjectId id;
        // From here the database owns the record, so it is closed and not deleted. It stays open
        // for writing, which the appending below needs.
        EXPECT_EQ(blocks->add(id, rec), Acad::eOk);
        blocks->close();
        // Appending hands each entity to the block but leaves it open, so it is closed here.
        // Callers must not go on using the pointers they passed; they reopen by id.
        for (AcDbEntity* e : ents) {
            EXPECT_EQ(rec->appendAcDbEntity(e), Acad::eOk);
            e->close();
        }
        rec->close();
        return id;
    }

    AcDbDatabase db;
};

TEST_F(BlockRefTest, BlockTransformIsTranslationRotationScaleAboutTheBasePoint)
{
    // The block may be empty, because the transform depends on the reference and the base point,
    // not on the entities.
    AcDbObjectId block = makeBlock(L"B", {1, 1, 0}, {});
    AcDbBlockReference ref({10, 20, 0}, block);
    ref.setRotation(pi / 2);
    ref.setScaleFactors(AcGeScale3d(2, 3, 1));
    AcGeMatrix3d m = ref.blockTransform();
    // (2, 2) - base (1, 1) = (1, 1); scaled (2, 3); turned a quarter (-3, 2);
    // moved to (7, 22).
    EXPECT_POINT_NEAR(m * AcGePoint3d(2, 2, 0), 7, 22, 0, 1e-12);
    // The base point lands on the position.
    EXPECT_POINT_NEAR(m * AcGePoint3d(1, 1, 0), 10, 20, 0, 1e-12);

    // A normal other than z turns the block's plane: z goes to the normal
    // ((1, 1) is the base point).
    AcDbBlockReference tilted({0, 0, 0}, block);
    tilted.setNormal({1, 0, 0});
    // The point is the base point raised by 5, so only the normal's direction shows in the result
    // and the turn of the plane's own axes does not matter.
    AcGePoint3d p = tilted.blockTransform() * AcGePoint3d(1, 1, 5);
    EXPECT_POINT_NEAR(p, 5, 0, 0, 1e-12);
}

TEST_F(BlockRefTest, ExtentsAreThoseOfTheBlocksEntitiesPlaced)
{
    // The line reaches y = 8, above the rectangle's 5, so both entities are needed for the right
    // box. A quarter turn takes (x, y) to (-y, x).
    AcDbObjectId block = makeBlock(
        L"B", {0, 0, 0}, {makePolyline({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true), new AcDbLine({0, 0, 0}, {0, 8, 0})});
    auto* ref = new AcDbBlockReference({100, 100, 0}, block);
    ref->setRotation(pi / 2);
    AcDbObjectId refId = addToModelSpace(db, ref);

    AcDbBlockReference* r = nullptr;
    ASSERT_EQ(acdbOpenObject(r, refId, AcDb::kForRead), Acad::eOk);
    AcDbExtents ext;
    ASSERT_EQ(r->getGeomExtents(ext), Acad::eOk);
    // Turned a quarter: x from 100 - 8 (the line) to 100, y from 100 to 110.
    EXPECT_POINT_NEAR(ext.minPoint(), 92, 100, 0, 1e-9);
    EXPECT_POINT_NEAR(ext.maxPoint(), 100, 110, 0, 1e-9);

    AcDbExtents moved;
    // The extra transform is applied on top of the placement: 92 - 100 = -8.
    ASSERT_EQ(r->geomExtentsBestFit(moved, AcGeMatrix3d::translation({-100, 0, 0})), Acad::eOk);
    EXPECT_POINT_NEAR(moved.minPoint(), -8, 100, 0, 1e-9);
    r->close();
    // Working out the extents looks into the block, and nothing opened on the way may stay open.
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(BlockRefTest, RotatedArcsGiveTightExtents)
{
    // A circle of two half-circle arcs: rotated, its box stays 2r square,
    // where transforming the unrotated box would grow it.
    AcDbObjectId block = makeBlock(L"C", {0, 0, 0}, {makePolyline({{-5, 0, 1}, {5, 0, 1}}, true)});
    // An eighth of a turn is the worst case for a box: the corner (5, 5) would swing out to about
    // 7.07, while the circle still reaches only 5.
    AcDbBlockReference ref({0, 0, 0}, block);
    ref.setRotation(pi / 4);
    AcDbExtents ext;
    ASSERT_EQ(ref.getGeomExtents(ext), Acad::eOk);
    EXPECT_POINT_NEAR(ext.minPoint(), -5, -5, 0, 1e-9);
    EXPECT_POINT_NEAR(ext.maxPoint(), 5, 5, 0, 1e-9);
}

TEST_F(BlockRefTest, ScalingAlongTheAxesStretchesTheBoxExactly)
{
    // A circle of radius 1 about (5, 0) and a half circle bulging below the
    // chord from (0, 0) to (2, 0): together the box [0, 6] x [-1, 1].
    AcDbObjectId block = makeBlock(
        L"S", {0, 0, 0}, {new AcDbCircle({5, 0, 0}, AcGeVector3d::kZAxis, 1), makePolyline({{0, 0, 1}, {2, 0}})});
    struct Case {
        const char* name;
        AcGeScale3d scale;
        AcGePoint3d min, max;
    };
    // Each box is the position plus the scaled block box. Stretched: x from 10 + 0 * 2 to 10 + 6 *
    // 2 = 22, y from 20 - 3 to 20 + 3. Mirrored: the far side 6 becomes -6, so x runs from 4 to 10
    // and the smaller value must still come out as the minimum.
    const Case cases[] = {
        {"stretched", AcGeScale3d(2, 3, 1), {10, 17, 0}, {22, 23, 0}},
        {"mirrored in x", AcGeScale3d(-1, 1, 1), {4, 19, 0}, {10, 21, 0}},
        {"uniform", AcGeScale3d(0.5), {10, 19.5, 0}, {13, 20.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbBlockReference ref({10, 20, 0}, block);
        ASSERT_EQ(ref.setScaleFactors(c.scale), Acad::eOk);
        AcDbExtents ext;
        ASSERT_EQ(ref.getGeomExtents(ext), Acad::eOk);
        EXPECT_POINT_NEAR(ext.minPoint(), c.min.x, c.min.y, c.min.z, 1e-12);
        EXPECT_POINT_NEAR(ext.maxPoint(), c.max.x, c.max.y, c.max.z, 1e-12);
    }
}

TEST_F(BlockRefTest, NestedReferencesAreFollowedAndEmptyBlocksHaveNoExtents)
{
    // Scaled by 2 and moved by 5, the line from 0 to 1 covers x from 5 to 7; the outer reference
    // then lifts it to y = 10.
    AcDbObjectId inner = makeBlock(L"Inner", {0, 0, 0}, {new AcDbLine({0, 0, 0}, {1, 0, 0})});
    auto* innerRef = new AcDbBlockReference({5, 0, 0}, inner);
    innerRef->setScaleFactors(AcGeScale3d(2));
    AcDbObjectId outer = makeBlock(L"Outer", {0, 0, 0}, {innerRef});
    AcDbBlockReference ref({0, 10, 0}, outer);
    AcDbExtents ext;
    ASSERT_EQ(ref.getGeomExtents(ext), Acad::eOk);
    EXPECT_POINT_NEAR(ext.minPoint(), 5, 10, 0, 1e-12);
    EXPECT_POINT_NEAR(ext.maxPoint(), 7, 10, 0, 1e-12);

    // A block without entities and a reference with a null block id both answer with an error
    // instead of a box at the position.
    AcDbObjectId empty = makeBlock(L"Empty", {0, 0, 0}, {});
    AcDbBlockReference none({0, 0, 0}, empty);
    EXPECT_EQ(none.getGeomExtents(ext), Acad::eInvalidExtents);
    AcDbBlockReference dangling({0, 0, 0}, AcDbObjectId());
    EXPECT_EQ(dangling.getGeomExtents(ext), Acad::eInvalidExtents);
}

TEST_F(BlockRefTest, TransformingAReferenceComposesItsBlockTransform)
{
    // The base point is off the origin so that the reference must allow for it when it works out
    // its new position.
    AcDbObjectId block = makeBlock(L"B", {1, 0, 0}, {});
    AcDbBlockReference ref({10, 0, 0}, block);
    ref.setRotation(0.3);
    ref.setScaleFactors(AcGeScale3d(2, -1, 1));
    AcGeMatrix3d before = ref.blockTransform();
    // The right factor acts first: scaling by 1.5, then turning about (3, 4).
    AcGeMatrix3d xform = AcGeMatrix3d::rotation(1.1, AcGeVector3d::kZAxis, {3, 4, 0}) * AcGeMatrix3d::scaling(1.5);
    ASSERT_EQ(ref.transformBy(xform), Acad::eOk);
    AcGeMatrix3d after = ref.blockTransform();
    // The matrices are compared by what they do to points; the last one has z = 2, so the scale
    // along the normal is checked too.
    for (AcGePoint3d p : {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 2, 0), AcGePoint3d(-3, 1, 2)}) {
        AcGePoint3d want = xform * (before * p);
        EXPECT_POINT_NEAR(after * p, want.x, want.y, want.z, 1e-9);
    }
    // The matrix starts as the identity, and this entry adds half of y to x: (0, 2) goes to (1,
    // 2). Such a shear cannot be expressed by a position, a rotation and scale factors, so it is
    // refused.
    AcGeMatrix3d skew;
    skew.entry[0][1] = 0.5;
    EXPECT_EQ(ref.transformBy(skew), Acad::eCannotScaleNonUniformly);
}

TEST_F(BlockRefTest, AnOutlineCopyTransformedByTheBlockTransform)
{
    AcDbPolyline* outline = makePolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    AcDbObjectId block = makeBlock(L"B", {0, 0, 0}, {outline});
    AcDbObjectId outlineId;
    {
        AcDbBlockTableRecord* rec = nullptr;
        ASSERT_EQ(acdbOpenObject(rec, block, AcDb::kForRead), Acad::eOk);
        // The outline is the block's only entity, so the first id is its id.
        outlineId = arx::db::SymbolTableAccess::entityIds(*rec).front();
        rec->close();
    }
    AcDbBlockReference ref({100, 0, 0}, block);
    ref.setRotation(pi / 2);

    AcDbPolyline* pl = nullptr;
    ASSERT_EQ(acdbOpenObject(pl, outlineId, AcDb::kForRead), Acad::eOk);
    // The clone belongs to the caller and not to the database, hence the unique_ptr. The original
    // can be closed at once, and transforming the copy leaves the block unchanged.
    std::unique_ptr<AcDbPolyline> copy(AcDbPolyline::cast(pl->clone()));
    pl->close();
    ASSERT_EQ(copy->transformBy(ref.blockTransform()), Acad::eOk);
    AcGePoint3d p;
    // Vertex 1 is (10, 0): turned to (0, 10), then moved by 100 to (100, 10). Vertex 2, (10, 10),
    // turns to (-10, 10) and lands on (90, 10).
    copy->getPointAt(1, p);
    EXPECT_POINT_NEAR(p, 100, 10, 0, 1e-12);
    copy->getPointAt(2, p);
    EXPECT_POINT_NEAR(p, 90, 10, 0, 1e-12);
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

} // namespace
