// Entity helpers in an open drawing: which entities are outlines, the outline
// inside a block definition, the per-coordinate point test, layers, selection
// names, and the zoom of the current view onto an entity.
#include "editor/entityutil.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "arx/entname.h"
#include "arx/keyboard.h"
#include "arx/view.h"
#include "editor/editorsys.h"
#include "fixtures.h"
#include "support/dbaccess.h"
#include "support/scriptedfrontend.h"
#include "win/keyboard.h"

using namespace fixture;

namespace {

// One open drawing, current and locked for write so that a test can build in
// it; the host's command line is recorded.
class Drawing : public ::testing::Test {
protected:
    // The document must be locked before the tests add or change objects in its database. Both
    // pointers refer to things owned by the running editor and are valid until its shutdown.
    void SetUp() override
    {
        arx::editor::start();
        doc = arx::editor::newDocument();
        db = doc->database();
        ASSERT_EQ(acDocManagerPtr()->lockDocument(doc, AcAp::kWrite), Acad::eOk);
    }
    // The count comes first, while the database still exists. It applies to each test on this
    // fixture, so a helper that forgets a close fails even where the test itself does not look.
    void TearDown() override
    {
        EXPECT_EQ(arx::test::openObjectCount(*db), 0) << "a helper left an object open";
        acDocManagerPtr()->unlockDocument(doc);
        arx::editor::shutdown();
    }

    // A block definition holding the polylines, and a reference to it.
    AcDbObjectId blockWith(std::initializer_list<std::pair<std::initializer_list<Vertex>, bool>> outlines,
                           const wchar_t* name)
    {
        // The polylines go into the definition, not into the drawing's current space. The id
        // returned is that of the reference, since that is what a user would select.
        const AcDbObjectId block = addBlock(*db, name);
        for (const auto& [vertices, closed] : outlines)
            addPolyline(*db, vertices, closed, block);
        return addBlockReference(*db, block, AcGePoint3d(0, 0, 0));
    }

    // Makes the current view a plan view of the given size centred at the origin.
    static void setView(double width, double height, double twist = 0.0,
                        const AcGePoint3d& target = AcGePoint3d::kOrigin)
    {
        // Starts from the current view, so whatever is not set below, such as the view direction,
        // keeps its value.
        AcDbViewTableRecord view;
        ASSERT_EQ(acedGetCurrentView(view), Acad::eOk);
        view.setWidth(width);
        view.setHeight(height);
        view.setCenterPoint(AcGePoint2d(0, 0));
        view.setViewTwist(twist);
        view.setTarget(target);
        ASSERT_EQ(acedSetCurrentView(&view, nullptr), Acad::eOk);
    }

    struct Shown {
        double width, height, cx, cy;
    };
    static Shown shown()
    {
        AcDbViewTableRecord view;
        // Not a fatal assertion, because those can be used only in functions that return void.
        EXPECT_EQ(acedGetCurrentView(view), Acad::eOk);
        return {view.width(), view.height(), view.centerPoint().x, view.centerPoint().y};
    }

    arx::test::ScriptedFrontEnd frontEnd;
    AcApDocument* doc = nullptr;
    AcDbDatabase* db = nullptr;
};

const std::initializer_list<Vertex> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Its area of 80 is smaller than the 100 of the square. When it is added after the square and
// still chosen, the rule is the last outline and not the largest.
const std::initializer_list<Vertex> kWide = {{0, 0}, {40, 0}, {40, 2}, {0, 2}};
const std::initializer_list<Vertex> kFlat = {{0, 0}, {5, 0}, {0, 0}}; // closed, area 0

// A lone entity has to be a closed polyline, so a circle does not count although it is closed. A
// block reference counts through its contents and needs one closed polyline with an area, which
// neither an open nor a flat one supplies. Erased and null ids answer false rather than failing.
TEST_F(Drawing, WhichEntitiesAreOutlines)
{
    const AcDbObjectId erased = addPolyline(*db, kSquare, true);
    erase(erased);
    const struct {
        const char* what;
        AcDbObjectId id;
        bool outline;
    } cases[] = {
        {"closed polyline", addPolyline(*db, kSquare, true), true},
        {"the same polyline open", addPolyline(*db, kSquare, false), false},
        {"circle", append(*db, new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 5)), false},
        {"line", append(*db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(5, 5, 0))), false},
        {"block of an open polyline and a flat closed one", blockWith({{kSquare, false}, {kFlat, true}}, L"B1"), false},
        {"block holding a closed polyline", blockWith({{kSquare, true}}, L"B2"), true},
        {"empty block", blockWith({}, L"B3"), false},
        {"erased polyline", erased, false},
        {"null id", AcDbObjectId(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOutlineEntity(c.id), c.outline) << c.what;
}

TEST_F(Drawing, BlockOutlineIsTheLastClosedPolylineWithArea)
{
    const AcDbObjectId block = addBlock(*db, L"楼");
    // Five entities go into this block: two outlines, an open polyline, a flat one and a nested
    // reference. The last three come after the second outline but do not qualify, so that one
    // stays the answer.
    const AcDbObjectId first = addPolyline(*db, kSquare, true, block);
    const AcDbObjectId second = addPolyline(*db, kWide, true, block);
    addPolyline(*db, kWide, false, block);
    addPolyline(*db, kFlat, true, block);
    // A nested reference to a block with an outline is not searched.
    const AcDbObjectId inner = addBlock(*db, L"内");
    addPolyline(*db, kSquare, true, inner);
    append(*db, new AcDbBlockReference(AcGePoint3d(0, 0, 0), inner), block);
    const AcDbObjectId ref = addBlockReference(*db, block, AcGePoint3d(0, 0, 0));

    AcDbBlockReference* reference = nullptr;
    ASSERT_EQ(acdbOpenObject(reference, ref, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(blockOutlinePolyline(*reference), second);
    // Closed before the next step changes the block, and opened again afterwards for the second
    // look.
    reference->close();

    // Once the later one is erased the earlier one is the outline.
    erase(second);
    ASSERT_EQ(acdbOpenObject(reference, ref, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(blockOutlinePolyline(*reference), first);
    AcDbObjectIdArray ids;
    collectBlockEntities(reference->blockTableRecord(), ids);
    // Five were added and one has been erased, which leaves four. The nested reference counts as
    // one entity, and what its block holds is not gathered.
    EXPECT_EQ(ids.length(), 4) << "erased entities are not collected";
    reference->close();
}

TEST(PointsEqual, IsAPerCoordinateTest)
{
    // Read from the library's global tolerance, so the cases scale with it instead of fixing a
    // number.
    const double t = AcGeContext::gTol.equalPoint();
    const struct {
        AcGePoint3d b;
        bool equal;
    } cases[] = {
        {{0, 0, 0}, true},      {{0.9 * t, 0.9 * t, 0.9 * t}, true}, // distance 1.56 t, yet equal
        {{t, 0, 0}, true},                                           // the tolerance itself is still equal
        {{2 * t, 0, 0}, false}, {{0, 2 * t, 0}, false},
        {{0, 0, 2 * t}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pointsEqual(AcGePoint3d(0, 0, 0), c.b), c.equal) << c.b.x << "," << c.b.y << "," << c.b.z;
        // The same pair the other way round: the answer must not depend on the order of the
        // points.
        EXPECT_EQ(pointsEqual(c.b, AcGePoint3d(0, 0, 0)), c.equal);
    }
}

TEST_F(Drawing, LayersAreFoundByNameUnlessErased)
{
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
    for (const wchar_t* name : {L"MNMRLINE", L"旧图层"}) {
        auto* layer = new AcDbLayerTableRecord;
        layer->setName(name);
        ASSERT_EQ(layers->add(layer), Acad::eOk);
        // Erased after it has been added, so that the table holds an erased record of that name,
        // which is not the same case as a name that was never there.
        if (std::wstring(name) == L"旧图层")
            layer->erase();
        layer->close();
    }
    // The table is open for write here and must be closed before layerExists can open it to look a
    // name up.
    layers->close();

    // Layer 0 is present in every drawing without being added. The last name was never added at
    // all, so absent and erased layers are both covered.
    EXPECT_TRUE(layerExists(L"0", db));
    EXPECT_TRUE(layerExists(L"MNMRLINE", db));
    EXPECT_FALSE(layerExists(L"旧图层", db));
    EXPECT_FALSE(layerExists(L"PREDLINE", db));
}

TEST_F(Drawing, SelectionNamesBecomeIdsAndRefusalsArePrinted)
{
    const AcDbObjectId id = addPolyline(*db, kSquare, true);
    ads_name name;
    ASSERT_EQ(acdbGetAdsName(name, id), Acad::eOk);
    AcDbObjectId back;
    EXPECT_EQ(entityNameToId(name, back), Acad::eOk);
    EXPECT_EQ(back, id);
    // Success prints nothing, which also means that the message compared below can only come from
    // the failing call.
    EXPECT_EQ(frontEnd.printed, L"");

    // Two zeros name no entity. The test does not fix which error comes back, just that there is
    // one and that its text is what gets printed.
    ads_name nil = {0, 0};
    const Acad::ErrorStatus es = entityNameToId(nil, back);
    EXPECT_NE(es, Acad::eOk);
    EXPECT_EQ(frontEnd.printed, std::wstring(L"\nARX 错误: ") + acadErrorStatusText(es));
}

TEST_F(Drawing, ZoomFitsTheLimitingDirectionWithTenPercentMargin)
{
    // A box of 100 x 50 centred at (60, 45); a tenth more makes it 110 x 55.
    const AcDbObjectId rect = addPolyline(*db, {{10, 20}, {110, 20}, {110, 70}, {10, 70}}, true);
    const struct {
        double viewWidth, viewHeight;
        Shown expected;
    } cases[] = {
        {200, 100, {110, 55, 60, 45}},  // aspect 2: the height limits
        {100, 100, {110, 110, 60, 45}}, // aspect 1: the width limits
        {100, 400, {110, 440, 60, 45}}, // tall view: the width limits too
    };
    for (const auto& c : cases) {
        setView(c.viewWidth, c.viewHeight);
        // Focus is cleared each time, so the check below cannot pass on the focus left by the
        // previous case.
        SetFocus(nullptr);
        zoomToEntity(db, rect);
        const Shown s = shown();
        EXPECT_NEAR(s.width, c.expected.width, 1e-9) << "view " << c.viewWidth << "x" << c.viewHeight;
        EXPECT_NEAR(s.height, c.expected.height, 1e-9) << "view " << c.viewWidth << "x" << c.viewHeight;
        EXPECT_NEAR(s.cx, c.expected.cx, 1e-9);
        EXPECT_NEAR(s.cy, c.expected.cy, 1e-9);
        EXPECT_EQ(GetFocus(), acedGetAcadDwgView()) << "the drawing view takes the focus";
    }
    EXPECT_EQ(frontEnd.printed, L"");
}

TEST_F(Drawing, ZoomWorksInTheTwistedViewsOwnCoordinates)
{
    // A quarter-turn twist about a target at (5, 5): the 100 x 50 rectangle
    // stands 50 wide and 100 high on the screen, centred where its centre
    // (60, 45) lands in display coordinates, (-40, 55).
    const AcDbObjectId rect = addPolyline(*db, {{10, 20}, {110, 20}, {110, 70}, {10, 70}}, true);
    // Relative to the target the centre is (55, 40), and a quarter turn takes that to (-40, 55).
    setView(100, 100, M_PI / 2, AcGePoint3d(5, 5, 0));
    zoomToEntity(db, rect);
    AcDbViewTableRecord view;
    ASSERT_EQ(acedGetCurrentView(view), Acad::eOk);
    // The turned box is 50 x 100. Its width becomes 55, and its height 110, which is more than the
    // 55 / 1 that the square view would ask for.
    EXPECT_NEAR(view.height(), 110, 1e-9);
    EXPECT_NEAR(view.width(), 55, 1e-9);
    EXPECT_NEAR(view.centerPoint().x, -40, 1e-9);
    EXPECT_NEAR(view.centerPoint().y, 55, 1e-9);
    EXPECT_NEAR(view.viewTwist(), M_PI / 2, 1e-15) << "twist, target and direction stay";
    EXPECT_EQ(view.target(), AcGePoint3d(5, 5, 0));
}

TEST_F(Drawing, ZoomOntoTheOriginShowsTheExtentsOfTheCurrentSpace)
{
    // A closed one-vertex polyline at the origin has both corners there.
    const AcDbObjectId dot = addPolyline(*db, {{0, 0}}, true);
    // The two spaces get different extents, so the result tells which pair was read.
    db->setExtmin(AcGePoint3d(0, 0, 0));
    db->setExtmax(AcGePoint3d(400, 100, 0));
    db->setPextmin(AcGePoint3d(-10, -10, 0));
    db->setPextmax(AcGePoint3d(10, 30, 0));

    setView(200, 100);
    zoomToEntity(db, dot);
    Shown s = shown();
    // Model space measures 400 x 100. The width becomes 440, and at aspect 2 the height is the
    // larger of 110 and 220; the centre is the middle of the extents.
    EXPECT_NEAR(s.width, 440, 1e-9);
    EXPECT_NEAR(s.height, 220, 1e-9);
    EXPECT_NEAR(s.cx, 200, 1e-9);
    EXPECT_NEAR(s.cy, 50, 1e-9);

    // Turning tile mode off makes paper space the current one, and the same call must then use the
    // other pair of extents.
    db->setTilemode(false);
    ASSERT_TRUE(isPaperSpaceCurrent(db));
    // The first zoom changed the view, so it is set back to have the same aspect as before.
    setView(200, 100);
    zoomToEntity(db, dot);
    s = shown();
    // Paper space measures 20 x 40, which gives a width of 22. The height is 44, as 22 / 2 = 11 is
    // less; the centre is (0, 10).
    EXPECT_NEAR(s.width, 22, 1e-9);
    EXPECT_NEAR(s.height, 44, 1e-9);
    EXPECT_NEAR(s.cx, 0, 1e-9);
    EXPECT_NEAR(s.cy, 10, 1e-9);
    db->setTilemode(true);
    EXPECT_FALSE(isPaperSpaceCurrent(db));
}

TEST_F(Drawing, ZoomLeavesTheViewAloneWhenItCannot)
{
    AcDbDatabase other;
    const AcDbObjectId foreign = addPolyline(other, kSquare, true);
    const AcDbObjectId erased = addPolyline(*db, kSquare, true);
    erase(erased);
    // With no vertices the polyline has no extents. It is a valid entity of this drawing all the
    // same, so it gets as far as a message, unlike the cases before it.
    const AcDbObjectId empty = addPolyline(*db, {}, true);

    setView(200, 100);
    zoomToEntity(db, foreign);
    zoomToEntity(db, erased);
    zoomToEntity(nullptr, addPolyline(*db, kSquare, true));
    EXPECT_EQ(frontEnd.printed, L"") << "nothing to say about entities it does not zoom to";

    zoomToEntity(db, empty);
    // Opened just to read the handle, which is part of the expected message, and closed at once so
    // that the count in TearDown stays zero.
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, empty, AcDb::kForRead), Acad::eOk);
    ACHAR handle[32] = L"";
    entity->handle().getIntoAsciiBuffer(handle, 32);
    entity->close();
    EXPECT_EQ(frontEnd.printed, std::wstring(L"cannot zoom to entity: ") + acadErrorStatusText(Acad::eInvalidExtents)
                                    + L" " + handle + L"\n");

    // Looked at once, after all four calls, so none of them may have moved the view. The numbers
    // are compared exactly because nothing should have been calculated.
    const Shown s = shown();
    EXPECT_EQ(s.width, 200);
    EXPECT_EQ(s.height, 100);
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 0);
    // TearDown counts the open objects of the fixture's own database, so this second one needs a
    // check of its own.
    EXPECT_EQ(arx::test::openObjectCount(other), 0);
}

TEST(KeyDown, FollowsTheHeldKeys)
{
    // The key state is shared by the whole process, so keys left held by an earlier test are
    // released first.
    arx::win::releaseAllKeys();
    EXPECT_FALSE(isKeyDown(VK_CONTROL));
    arx::win::setKeyDown(VK_CONTROL, true);
    EXPECT_TRUE(isKeyDown(VK_CONTROL));
    // Holding one key must not make another read as held.
    EXPECT_FALSE(isKeyDown(VK_SHIFT));
    arx::win::setKeyDown(VK_CONTROL, false);
    EXPECT_FALSE(isKeyDown(VK_CONTROL));
}

} // namespace
