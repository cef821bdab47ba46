// Outline recognition over small drawings built in code: which polylines
// become items, and the names their texts give them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/recognition.h"
#include "editor/selection/settable.h"
#include "selection_drawing.h"
#include "support/dbaccess.h"

using selectiontest::Drawing;
using selectiontest::Space;

namespace {

// Layer handed to recognition in the cases. Drawings put things on other layers, such as PREDLINE,
// to show that they drop out.
const wchar_t* const kLayer = L"MNMRLINE";

// One expected item. The index lets a case name its outlines by their place in the builder's
// result, since object ids exist only once the drawing is built.
struct Expected {
    int outline; // index into the ids the case's builder returns
    std::wstring name;
};

// The builder may draw more than it returns: shapes that must not become items are drawn but left
// out of the vector. The items are compared by number and by order, and each outline index must
// lie within the returned vector, because the lookup is unchecked.
struct Case {
    const char* name;
    std::function<std::vector<AcDbObjectId>(Drawing&)> build;
    std::vector<Expected> items;
};

std::vector<Case> cases()
{
    return {
        {"a closed outline without text has an empty name",
         [](Drawing& d) { return std::vector{d.rectangle(kLayer, 0, 0, 10, 10)}; },
         {{0, L""}}},
        {"an open polyline is no outline",
         [](Drawing& d) {
             // The open rectangle's id is dropped, so index 0 is the closed one at x 20 to 30. Its
             // name is empty because OPEN starts at x 1, inside the open shape only.
             d.rectangle(kLayer, 0, 0, 10, 10, false);
             d.text(kLayer, 1, 1, L"OPEN");
             return std::vector{d.rectangle(kLayer, 20, 0, 30, 10)};
         },
         {{0, L""}}},
        {"two texts are joined by one space in selection order",
         [](Drawing& d) {
             auto id = d.rectangle(kLayer, 0, 0, 10, 10);
             d.text(kLayer, 1, 6, L"1号楼");
             d.text(kLayer, 1, 2, L"住宅");
             return std::vector{id};
         },
         {{0, L"1号楼 住宅"}}},
        {"ordinary spaces are trimmed at both ends, tabs stay",
         [](Drawing& d) {
             auto a = d.rectangle(kLayer, 0, 0, 10, 10);
             d.text(kLayer, 1, 1, L" A ");
             auto b = d.rectangle(kLayer, 20, 0, 30, 10);
             d.text(kLayer, 21, 1, L"\tB\t");
             auto c = d.rectangle(kLayer, 40, 0, 50, 10);
             // Joined by one space, the two texts read "  C D  ", and trimming the ends leaves "C
             // D".
             d.text(kLayer, 41, 6, L"  C");
             d.text(kLayer, 41, 2, L"D  ");
             auto e = d.rectangle(kLayer, 60, 0, 70, 10);
             // A text of nothing but spaces trims to an empty name, and the outline still gives an
             // item.
             d.text(kLayer, 61, 2, L"   ");
             return std::vector{a, b, c, e};
         },
         {{0, L"A"}, {1, L"\tB\t"}, {2, L"C D"}, {3, L""}}},
        {"a text on another layer is ignored",
         [](Drawing& d) {
             auto id = d.rectangle(kLayer, 0, 0, 10, 10);
             d.text(L"PREDLINE", 1, 1, L"OTHER");
             d.text(kLayer, 1, 5, L"OWN");
             return std::vector{id};
         },
         {{0, L"OWN"}}},
        {"a text crossing the extents rectangle is ignored",
         [](Drawing& d) {
             // Both texts start inside the 0 to 10 square and end beyond it. A start point inside
             // is therefore not enough: the whole extents must fit.
             auto id = d.rectangle(kLayer, 0, 0, 10, 10);
             d.text(kLayer, 8, 1, L"CROSSING"); // 8 .. 12.8
             d.text(kLayer, 1, 9.5, L"TOP");    // 9.5 .. 10.5
             return std::vector{id};
         },
         {{0, L""}}},
        {"a text inside two overlapping outlines names both",
         [](Drawing& d) {
             auto a = d.rectangle(kLayer, 0, 0, 10, 10);
             auto b = d.rectangle(kLayer, 5, 0, 15, 10);
             // L stays left of x 5, where the second outline begins, so it names only the first.
             // SHARED is six characters of 0.6 each, so it spans 6 to 9.6 and fits the strip from
             // 5 to 10 that both outlines cover.
             d.text(kLayer, 1, 1, L"L");
             d.text(kLayer, 6, 5, L"SHARED");
             return std::vector{a, b};
         },
         {{0, L"L SHARED"}, {1, L"SHARED"}}},
        {"a text in the extents rectangle counts where the outline is not a rectangle",
         [](Drawing& d) {
             auto* l = new AcDbPolyline;
             const double pts[][2] = {{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}};
             for (unsigned i = 0; i < 6; ++i)
                 l->addVertexAt(i, AcGePoint2d(pts[i][0], pts[i][1]));
             // The six points don't repeat the first one, so this flag alone closes the shape.
             // Without it the polyline would count as open and give no item.
             l->setClosed(true);
             auto id = d.append(l, kLayer);
             d.text(kLayer, 6, 6, L"CORNER"); // outside the L, inside its box
             return std::vector{id};
         },
         {{0, L"CORNER"}}},
        {"lines, circles, 2-D polylines and texts are no outlines",
         [](Drawing& d) {
             d.line(kLayer, 0, 0, 10, 10);
             d.circle(kLayer, 5, 5, 3);
             // This one is closed, yet still no outline: the kind of entity decides here, not the
             // shape.
             d.polyline2d(kLayer, 0, 0, 10, 10, true);
             d.text(kLayer, 1, 1, L"ALONE");
             return std::vector<AcDbObjectId>{};
         },
         {}},
        {"outlines come in drawing order from both spaces; texts of another space name none",
         [](Drawing& d) {
             auto a = d.rectangle(kLayer, 0, 0, 10, 10);
             auto p = d.rectangle(kLayer, 0, 0, 10, 10, true, Space::Paper);
             // By its coordinates the text lies inside both a and p, but both names are expected
             // empty, even that of p, which shares paper space with it.
             d.text(kLayer, 1, 1, L"PAPER", 1.0, 0.0, Space::Paper);
             // The block's outline is drawn between the others and not returned. The three
             // expected items show that outlines inside a block definition are passed over.
             d.rectangle(kLayer, 0, 0, 10, 10, true, Space::Block);
             auto b = d.rectangle(kLayer, 20, 0, 30, 10);
             return std::vector{a, p, b};
         },
         {{0, L""}, {1, L""}, {2, L""}}},
    };
}

// Each case gets a fresh drawing, so ids and texts can't leak from one to the next. Besides the
// items, the loop checks that recognition leaves no object open and no host set alive.
TEST(Recognition, OutlinesAndTheirNames)
{
    for (const Case& c : cases()) {
        Drawing d;
        d.layer(kLayer);
        std::vector<AcDbObjectId> outlines = c.build(d);
        // Counted after the drawing is built, so a difference at the end can only come from
        // recognizeOutlines.
        std::size_t setsBefore = arx::selection::SetTable::instance().liveCount();

        BoundaryItemArray items;
        recognizeOutlines(kLayer, L"JZDT", items);

        // An assertion rather than an expectation, because the loop below indexes items by the
        // expected count. A failure ends the whole test, so later cases don't run.
        ASSERT_EQ(items.length(), static_cast<int>(c.items.size())) << c.name;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const BoundaryItem& item = items[static_cast<int>(i)];
            EXPECT_EQ(item.objectId, outlines[static_cast<std::size_t>(c.items[i].outline)]) << c.name << " #" << i;
            EXPECT_EQ(item.name, c.items[i].name) << c.name << " #" << i;
            // The type is the string passed to recognizeOutlines, carried over to each item
            // unchanged.
            EXPECT_EQ(item.type, L"JZDT") << c.name;
            EXPECT_EQ(item.mode, kItemModeAuto) << c.name;
        }
        EXPECT_EQ(arx::test::openObjectCount(*d.db()), 0) << c.name;
        EXPECT_EQ(arx::selection::SetTable::instance().liveCount(), setsBefore) << c.name;
    }
}

TEST(Recognition, NothingOnTheLayerGivesNothing)
{
    Drawing d;
    d.layer(kLayer);
    d.rectangle(L"PREDLINE", 0, 0, 10, 10);

    AcDbObjectIdArray ids;
    // The null id is a marker: a collection that finds nothing must neither clear the caller's
    // array nor add to it, so the length stays 1.
    ids.append(AcDbObjectId::kNull);
    EXPECT_FALSE(collectLayerEntities(kLayer, ids));
    EXPECT_EQ(ids.length(), 1);

    BoundaryItemArray items;
    recognizeOutlines(kLayer, L"JZDT", items);
    EXPECT_EQ(items.length(), 0);
}

TEST(Recognition, ALayerNameTooLongForTheFilterIsRefusedNotCutShort)
{
    Drawing d;
    // The limit is tested from both sides: 259 characters are accepted and 260 refused. Both names
    // are made of the same letter, so the shorter is an exact prefix of the longer.
    const std::wstring fits(259, L'L');
    const std::wstring tooLong(260, L'L');
    d.rectangle(fits.c_str(), 0, 0, 10, 10);
    AcDbObjectIdArray ids;
    EXPECT_TRUE(collectLayerEntities(fits.c_str(), ids));
    EXPECT_EQ(ids.length(), 1);
    // Cut to 259 characters it would name the layer above.
    AcDbObjectIdArray none;
    EXPECT_FALSE(collectLayerEntities(tooLong.c_str(), none));
    EXPECT_EQ(none.length(), 0);
    // A null name is refused by the return value as well, without a crash.
    EXPECT_FALSE(collectLayerEntities(nullptr, none));
}

TEST(Recognition, CollectsEveryEntityOnTheLayerInOrder)
{
    Drawing d;
    auto a = d.line(kLayer, 0, 0, 1, 1);
    // An entity on another layer sits between the wanted ones, so the order check also covers a
    // gap in the drawing.
    d.line(L"0", 0, 0, 1, 1);
    auto b = d.text(kLayer, 1, 1, L"T");
    // The polyline is open and is still collected. collectLayerEntities goes by layer alone, and
    // the choice of closed outlines belongs to recognition.
    auto c = d.rectangle(kLayer, 0, 0, 1, 1, false);
    AcDbObjectIdArray ids;
    ASSERT_TRUE(collectLayerEntities(kLayer, ids));
    ASSERT_EQ(ids.length(), 3);
    EXPECT_EQ(ids[0], a);
    EXPECT_EQ(ids[1], b);
    EXPECT_EQ(ids[2], c);
}

} // namespace
