// acedSSGet over a drawing built in code: the whole drawing by filter, window
// polygons answered from the index as the drawing changes, entity names.
#include <gtest/gtest.h>

#include <vector>

#include "arx/entname.h"
#include "arx/ssget.h"
#include "selection_drawing.h"
#include "support/dbaccess.h"
#include "support/selectionids.h"

using selectiontest::Drawing;
using selectiontest::Space;

namespace {

// Owns a result-buffer list for the length of a test.
struct List {
    // Released by the destructor, so one chain belongs to one List; a copy of the struct would
    // release the same nodes a second time.
    resbuf* head;
    ~List() { acutRelRb(head); }
};

// The ids of a selection's entities, in the set's order; empty when the
// selection does not answer RTNORM (the answer goes to *result).
std::vector<AcDbObjectId> select(const wchar_t* mode, const void* pt1, const resbuf* filter, int* result = nullptr)
{
    ads_name set = {0, 0};
    int rc = acedSSGet(mode, pt1, nullptr, filter, set);
    // Stored before the early return, so a caller can check the refusal code as well as the empty
    // list.
    if (result != nullptr)
        *result = rc;
    if (rc != RTNORM)
        return {};
    return arx::test::takeSelectionIds(set);
}

// A point list for "_WP" / "_CP".
struct Polygon {
    explicit Polygon(std::initializer_list<std::pair<double, double>> points)
    {
        // tail points at the link to fill next: list.head at first, then rbnext of the newest
        // node. The points therefore stay in the order given, and the first one needs no special
        // case.
        resbuf** tail = &list.head;
        for (auto [x, y] : points) {
            *tail = acutNewRb(RT3DPOINT);
            (*tail)->resval.rpoint[0] = x;
            (*tail)->resval.rpoint[1] = y;
            tail = &(*tail)->rbnext;
        }
    }
    // Set to null before the constructor body runs, because the body writes through &list.head.
    // The List then releases the points along with the Polygon.
    List list{nullptr};
};

using Ids = std::vector<AcDbObjectId>;

// The expected ids are in the order of drawing, across model and paper space alike: a, b, paper,
// c. The rectangle in the block definition is left out though its layer matches, and the circle is
// taken though its layer name is written in lower case.
TEST(SelectionSSGet, WholeDrawingByLayerSkipsBlockDefinitions)
{
    Drawing d;
    AcDbObjectId a = d.rectangle(L"MNMRLINE", 0, 0, 10, 10);
    d.rectangle(L"PREDLINE", 0, 0, 10, 10);
    AcDbObjectId b = d.text(L"MNMRLINE", 1, 1, L"A");
    AcDbObjectId paper = d.rectangle(L"MNMRLINE", 0, 0, 5, 5, true, Space::Paper);
    d.rectangle(L"MNMRLINE", 0, 0, 5, 5, true, Space::Block);
    AcDbObjectId c = d.circle(L"mnmrline", 3, 3, 1);

    List layer{acutBuildList(8, L"MNMRLINE", 0)};
    EXPECT_EQ(select(L"X", nullptr, layer.head), (Ids{a, b, paper, c}));
    // RTDXF0 stands for group code 0 here, since a plain 0 would end the argument list. Entries
    // side by side must all match: a, paper and c pass the MNMR* pattern but are not TEXT, which
    // leaves b.
    List texts{acutBuildList(RTDXF0, L"TEXT", 8, L"MNMR*", 0)};
    EXPECT_EQ(select(L"_X", nullptr, texts.head), (Ids{b}));

    int rc = 0;
    // A filter that matches nothing answers RTERROR, not RTNORM with an empty set.
    List none{acutBuildList(8, L"UNDERGROUNGOUTDOORCOMTOURLINE", 0)};
    EXPECT_EQ(select(L"X", nullptr, none.head, &rc), Ids{});
    EXPECT_EQ(rc, RTERROR);
    // The <AND group is never closed. The layer in it does match entities, so the refusal comes
    // from the filter's form and not from an empty result.
    List bad{acutBuildList(-4, L"<AND", 8, L"MNMRLINE", 0)};
    select(L"X", nullptr, bad.head, &rc);
    EXPECT_EQ(rc, RTERROR);
    select(L"_Q", nullptr, nullptr, &rc);
    EXPECT_EQ(rc, RTERROR);
}

TEST(SelectionSSGet, NestedFilterPicksOutlinesAndReferences)
{
    Drawing d;
    AcDbObjectId pline = d.rectangle(L"MNMRLINE", 0, 0, 10, 10);
    d.text(L"MNMRLINE", 1, 1, L"A");
    // On layer 0 the xor sees (no, yes) and gives true, which the not turns to false, so this
    // reference is left out.
    d.insert(L"0", 20, 20);
    d.circle(L"MNMRLINE", 3, 3, 1);
    d.rectangle(L"PREDLINE", 0, 0, 10, 10);
    // Here the xor sees (yes, yes) and gives false, so the reference is kept. The rectangle on
    // PREDLINE sees (yes, no) and is dropped, the one on MNMRLINE sees (no, no) and is kept, and
    // the text and circle already fail the or group.
    AcDbObjectId refOnPred = d.insert(L"PREDLINE", 30, 30);
    // (INSERT or LWPOLYLINE) and not (on PREDLINE xor a reference): the
    // polylines off PREDLINE and the references on it.
    List filter{acutBuildList(-4, L"<and", -4, L"<or", RTDXF0, L"INSERT", RTDXF0, L"LWPOLYLINE", -4, L"or>", -4,
                              L"<not", -4, L"<xor", 8, L"PREDLINE", RTDXF0, L"INSERT", -4, L"xor>", -4, L"not>", -4,
                              L"and>", 0)};
    EXPECT_EQ(select(L"X", nullptr, filter.head), (Ids{pline, refOnPred}));
}

TEST(SelectionSSGet, WindowPolygonTakesWhatLiesWhollyInsideInTheCurrentSpace)
{
    Drawing d;
    AcDbObjectId outline = d.rectangle(L"MNMRLINE", 0, 0, 20, 10);
    // Text in these drawings is 0.6 wide per character at height 1, which gives AB its 1.2. CROSS
    // below is 3 wide and runs from x = 19 to 22.
    AcDbObjectId inside = d.text(L"MNMRLINE", 2, 2, L"AB");                                 // box 2..3.2 x 2..3
    d.text(L"MNMRLINE", 19, 2, L"CROSS");                                                   // runs past x = 20
    d.text(L"MNMRLINE", 2, 5, L"PAPER", 1.0, 0.0, Space::Paper);                            // another space
    // Touching the polygon's edge still counts as lying inside, so a strict comparison at the
    // border would lose this entity.
    AcDbObjectId onBorder = d.text(L"MNMRLINE", 0, 9, L"E");                                // touches x = 0 and y = 10
    // Turned a quarter, the eight characters run upwards from y = 2 to 6.8 and stay below the top
    // edge at 10. Measured without the rotation they would still fit, so the text after this one
    // is what shows that the turn is taken into account.
    AcDbObjectId turned = d.text(L"MNMRLINE", 10, 2, L"LONGTEXT", 1.0, 1.5707963267948966); // 4.8 tall
    d.text(L"MNMRLINE", 16, 7, L"TURNEDXX", 1.0, 1.5707963267948966); // 7..11.8 upwards: past y = 10

    Polygon rect({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}});
    List texts{acutBuildList(-4, L"<AND", RTDXF0, L"TEXT", 8, L"MNMRLINE", -4, L"AND>", 0)};
    EXPECT_EQ(select(L"_WP", rect.list.head, texts.head), (Ids{inside, onBorder, turned}));
    // Without a filter the outline itself lies inside too.
    EXPECT_EQ(select(L"_WP", rect.list.head, nullptr), (Ids{outline, inside, onBorder, turned}));

    int rc = 0;
    Polygon empty({{50, 50}, {60, 50}, {60, 60}, {50, 60}});
    select(L"_WP", empty.list.head, nullptr, &rc);
    EXPECT_EQ(rc, RTERROR);
    // Two points enclose no area, so the list is refused although the line between them crosses
    // the outline.
    Polygon two({{0, 0}, {20, 10}});
    select(L"_WP", two.list.head, nullptr, &rc);
    EXPECT_EQ(rc, RTERROR);
}

TEST(SelectionSSGet, ConcavePolygonLeavesOutWhatTheNotchCuts)
{
    Drawing d;
    AcDbObjectId left = d.text(L"0", 1, 10, L"L");
    d.text(L"0", 8, 10, L"ACROSSNOTCH"); // 8..14.6, the notch is 10..20
    AcDbObjectId bottom = d.text(L"0", 5, 1, L"BOTTOMTEXT");
    // A U with its notch at x 10..20 above y = 5. The polygon's bounding box holds all three
    // texts, so a box test alone would take ACROSSNOTCH too. BOTTOMTEXT spans x 5..11 but only y
    // 1..2, and so passes below the notch.
    Polygon u({{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 5}, {10, 5}, {10, 20}, {0, 20}});
    EXPECT_EQ(select(L"_WP", u.list.head, nullptr), (Ids{left, bottom}));
    // A crossing polygon also takes what meets it.
    EXPECT_EQ(select(L"_CP", u.list.head, nullptr).size(), 3u);
}

TEST(SelectionSSGet, TheIndexFollowsTheDrawing)
{
    Drawing d;
    AcDbObjectId a = d.text(L"0", 1, 1, L"A");
    Polygon rect({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Selecting once before the changes matters: whatever the index holds from this call has to be
    // brought up to date by the steps below. The polygon does not repeat its first point and is
    // closed all the same.
    ASSERT_EQ(select(L"_WP", rect.list.head, nullptr), (Ids{a}));

    AcDbObjectId b = d.text(L"0", 5, 5, L"B");
    EXPECT_EQ(select(L"_WP", rect.list.head, nullptr), (Ids{a, b}));

    AcDbText* text = nullptr;
    ASSERT_EQ(acdbOpenObject(text, a, AcDb::kForWrite), Acad::eOk);
    text->setPosition(AcGePoint3d(50, 50, 0));
    // Closed before the next selection, and every open in this test has its close, which the
    // open-object count at the end relies on.
    text->close();
    EXPECT_EQ(select(L"_WP", rect.list.head, nullptr), (Ids{b}));

    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, b, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(entity->erase(), Acad::eOk);
    entity->close();
    // With a moved to (50, 50) and b erased, nothing is left in the window, and that answers
    // RTERROR.
    int rc = 0;
    select(L"_WP", rect.list.head, nullptr, &rc);
    EXPECT_EQ(rc, RTERROR);

    // The last argument allows an erased object to be opened; without it the open would fail.
    // erase(false) then brings the entity back under the same id, so b can be compared again.
    ASSERT_EQ(acdbOpenObject(entity, b, AcDb::kForWrite, true), Acad::eOk);
    ASSERT_EQ(entity->erase(false), Acad::eOk);
    entity->close();
    EXPECT_EQ(select(L"_WP", rect.list.head, nullptr), (Ids{b}));
    EXPECT_EQ(arx::test::openObjectCount(*d.db()), 0);
}

TEST(SelectionSSGet, NoModeWithAPointPicksTheLastDrawnEntityUnderIt)
{
    Drawing d;
    AcDbObjectId big = d.rectangle(L"0", 0, 0, 20, 20);
    AcDbObjectId small = d.rectangle(L"0", 5, 5, 10, 10);
    // Drawn after small and in the same place, but in paper space. If the pick did not keep to the
    // current space, this one would win at (7, 7).
    d.rectangle(L"0", 5, 5, 10, 10, true, Space::Paper);
    // The text is 3.6 long and 1 high, turned about (30, 0). The point (31, 1.5) lies about 1.77
    // along it and 0.35 above its baseline, so it hits. The point (32, 0.5) lies equally far along
    // but 1.06 below the baseline, so it misses, though the upright box around the text contains
    // it.
    AcDbObjectId turned = d.text(L"0", 30, 0, L"TURNED", 1.0, 0.7853981633974483); // 45 degrees
    struct Case {
        double x, y;
        Ids ids;
    } cases[] = {
        {7, 7, {small}},                      // inside both: the one drawn last
        {2, 2, {big}},       {5, 5, {small}}, // on a corner
        {31, 1.5, {turned}}, {32, 0.5, {}},   // inside the turned text's box, outside its shape
        {50, 50, {}},
    };
    for (const Case& c : cases) {
        ads_point p = {c.x, c.y, 0};
        EXPECT_EQ(select(nullptr, p, nullptr), c.ids) << c.x << ", " << c.y;
    }
    // Only rectangles lie under (7, 7), so a filter for TEXT leaves nothing to pick.
    List texts{acutBuildList(RTDXF0, L"TEXT", 0)};
    ads_point p = {7, 7, 0};
    int rc = 0;
    select(nullptr, p, texts.head, &rc);
    EXPECT_EQ(rc, RTERROR);
}

TEST(SelectionSSGet, ALayerChangeMovesTheEntityBetweenLayers)
{
    Drawing d;
    // Nothing is drawn on PREDLINE in this test, so the layer is made here for setLayer to find.
    d.layer(L"PREDLINE");
    AcDbObjectId a = d.rectangle(L"MNMRLINE", 0, 0, 10, 10);
    AcDbObjectId b = d.rectangle(L"MNMRLINE", 20, 0, 30, 10);
    List mnmr{acutBuildList(8, L"mnmrline", 0)};
    List pred{acutBuildList(8, L"PREDLINE", 0)};
    // Selects by layer before the change, so that anything remembered about the layer's members
    // must follow setLayer. The filter's lower-case name matches the upper-case layer.
    ASSERT_EQ(select(L"X", nullptr, mnmr.head), (Ids{a, b}));

    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, a, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(entity->setLayer(L"PREDLINE"), Acad::eOk);
    entity->close();
    EXPECT_EQ(select(L"X", nullptr, mnmr.head), (Ids{b}));
    EXPECT_EQ(select(L"X", nullptr, pred.head), (Ids{a}));
}

TEST(SelectionSSGet, AFilterIsReadAgainWhenItsListChanges)
{
    Drawing d;
    AcDbObjectId text = d.text(L"MNMRLINE", 1, 1, L"A");
    AcDbObjectId outline = d.rectangle(L"MNMRLINE", 0, 0, 10, 10);
    // One list, changed in place between selections: each answers its own
    // contents, however the host keeps filters it has seen.
    List filter{acutBuildList(RTDXF0, L"TEXT", 0)};
    EXPECT_EQ(select(L"X", nullptr, filter.head), (Ids{text}));
    // The list owns its string, so the old one is released first and the new one comes from
    // acutNewString, for acutRelRb to free later. The node keeps its address, so a filter
    // recognised by address alone would answer TEXT again.
    delete[] filter.head->resval.rstring;
    filter.head->resval.rstring = acutNewString(L"LWPOLYLINE");
    EXPECT_EQ(select(L"X", nullptr, filter.head), (Ids{outline}));
    delete[] filter.head->resval.rstring;
    filter.head->resval.rstring = acutNewString(L"<NOT");
    // The type has to change with the string: "<NOT" opens a group only under code -4.
    filter.head->restype = -4; // an unclosed group: refused
    int rc = 0;
    select(L"X", nullptr, filter.head, &rc);
    EXPECT_EQ(rc, RTERROR);
}

TEST(SelectionSSGet, EntityNamesOutliveNeitherTheirObjectNorTheirDrawing)
{
    ads_name name = {0, 0};
    AcDbObjectId id;
    {
        Drawing d;
        id = d.text(L"0", 1, 1, L"A");
        ASSERT_EQ(acdbGetAdsName(name, id), Acad::eOk);
        AcDbObjectId back;
        EXPECT_EQ(acdbGetObjectId(back, name), Acad::eOk);
        EXPECT_EQ(back, id);

        // The same first word with a handle that was never given out: the drawing is found, but
        // the object is not. The failed lookup also clears back, which still held the id from the
        // call before.
        const ads_name unknown = {name[0], 0x7FFFFF};
        EXPECT_EQ(acdbGetObjectId(back, unknown), Acad::eUnknownHandle);
        EXPECT_TRUE(back.isNull());
        const ads_name null = {0, 0};
        EXPECT_EQ(acdbGetObjectId(back, null), Acad::eNullObjectId);
    }
    AcDbObjectId back;
    // The drawing went out of scope with the block above, so the lookup has to notice that the
    // name's database is gone and must not follow the old name into it.
    EXPECT_EQ(acdbGetObjectId(back, name), Acad::eNoDatabase);
    EXPECT_TRUE(back.isNull());
}

} // namespace
