// The drawing view's index and its pixel layer, without a window: what a
// question about a rectangle answers as the drawing changes, and the plain
// pixels small shapes are drawn with.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arx/db.h"
#include "desktop/pixellayer.h"
#include "desktop/viewindex.h"
#include "support/entities.h"

namespace {

using arx::desktop::PixelLayer;
using arx::desktop::ViewBox;
using arx::desktop::ViewIndex;
using arx::desktop::ViewItem;

// Opens the object, lets `how` edit it and closes it again, so the edit is complete before the
// index is asked. The last argument of the open call admits erased objects: the step that brings
// the erased line back could not open it otherwise.
template <class T, class Change>
void change(AcDbObjectId id, Change&& how)
{
    T* object = nullptr;
    ASSERT_EQ(acdbOpenObject(object, id, AcDb::kForWrite, true), Acad::eOk);
    how(*object);
    object->close();
}

// Adds an empty block and answers its id, which stays null when the block table cannot be opened.
// Once add() succeeds the database owns the record and it is closed; a record that was refused
// still belongs to this function and is deleted.
AcDbObjectId addBlock(AcDbDatabase* db, const wchar_t* name)
{
    AcDbBlockTable* blocks = nullptr;
    AcDbObjectId id;
    if (db->getSymbolTable(blocks, AcDb::kForWrite) != Acad::eOk)
        return id;
    auto* block = new AcDbBlockTableRecord;
    (void)block->setName(name);
    if (blocks->add(id, block) == Acad::eOk)
        block->close();
    else
        delete block;
    blocks->close();
    return id;
}

// Model space against the question [0, 10] x [0, 10]: a line inside, one
// straddling the right edge, a circle outside, a text inside, a reference
// whose block's line lands inside, an empty polyline (no box).
class ViewIndexTest : public ::testing::Test {
protected:
    // The order of the calls is the drawing order, which the expected strings below rely on.
    void SetUp() override
    {
        m_db = std::make_unique<AcDbDatabase>(true);
        AcDbDatabase* db = m_db.get();
        name(arx::test::appendEntity(db, new AcDbLine({1, 1, 0}, {3, 3, 0})), "inside");
        name(arx::test::appendEntity(db, new AcDbLine({8, 5, 0}, {14, 5, 0})), "straddling");
        name(arx::test::appendEntity(db, new AcDbCircle({30, 30, 0}, {0, 0, 1}, 2.0)), "outside");
        name(arx::test::appendEntity(db, new AcDbText({4, 6, 0}, L"1号楼", AcDbObjectId::kNull, 1.0, 0.0)), "text");
        m_block = addBlock(db, L"MARK");
        // This line gets no name, so it would show up as "?" if the index answered it as an item
        // of model space.
        m_inBlock = arx::test::appendEntity(db, new AcDbLine({0, 0, 0}, {1, 0, 0}), m_block);
        name(arx::test::appendEntity(db, new AcDbBlockReference({-20, 2, 0}, m_block)), "reference");
        // The block's line runs from (0, 0) to (1, 0), so the moved reference draws it from (5, 2)
        // to (6, 2), inside the question.
        change<AcDbBlockReference>(id("reference"), [](AcDbBlockReference& r) { (void)r.setPosition({5, 2, 0}); });
        // With no box to test against, the polyline is expected in the answer wherever the
        // rectangle lies.
        name(arx::test::appendEntity(db, new AcDbPolyline), "empty");
    }

    void name(AcDbObjectId id, const std::string& n)
    {
        ASSERT_FALSE(id.isNull()) << n;
        m_names[id] = n;
    }
    // An unknown name gives a null id, which makes the open in change() fail and so shows up as a
    // test failure.
    AcDbObjectId id(const std::string& n) const
    {
        for (const auto& [i, name] : m_names)
            if (name == n)
                return i;
        return {};
    }

    // Asks the index afresh and turns the items into names in the order answered. The item
    // pointers are dropped on return, so none is held across a change to the drawing.
    std::vector<std::string> meeting(const ViewBox& box)
    {
        std::vector<const ViewItem*> items;
        ViewIndex::of(m_db.get()).meeting(m_db->modelSpaceId(), box, items);
        std::vector<std::string> names;
        for (const ViewItem* item : items)
            names.push_back(m_names.count(item->id) ? m_names[item->id] : "?");
        return names;
    }

    std::unique_ptr<AcDbDatabase> m_db;
    std::map<AcDbObjectId, std::string> m_names;
    AcDbObjectId m_block, m_inBlock;
};

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& n : v)
        s += (s.empty() ? "" : " ") + n;
    return s;
}

TEST_F(ViewIndexTest, AnswersWhatMeetsTheRectangleInDrawingOrderAsTheDrawingChanges)
{
    const ViewBox question{0, 0, 10, 10};
    // Each step changes the drawing, then asks again.
    const struct {
        const char* step;
        // The steps share one drawing and build on what the earlier ones left, so they cannot be
        // reordered or run alone.
        std::function<void()> act;
        const char* expected;
    } steps[] = {
        {"as read", [] {}, "inside straddling text reference empty"},
        {"a line added inside",
         [&] {
             name(arx::test::appendEntity(m_db.get(), new AcDbLine({2, 8, 0}, {3, 9, 0})), "added");
         },
         "inside straddling text reference empty added"},
        {"one added outside",
         [&] {
             name(arx::test::appendEntity(m_db.get(), new AcDbLine({50, 50, 0}, {60, 60, 0})), "far");
         },
         "inside straddling text reference empty added"},
        {"the inside line erased", [&] { change<AcDbLine>(id("inside"), [](AcDbLine& l) { (void)l.erase(); }); },
         "straddling text reference empty added"},
        {"the circle moved in, keeping its place",
         [&] { change<AcDbCircle>(id("outside"), [](AcDbCircle& c) {
                   (void)c.setCenter({9, 9, 0});
               }); },
         "straddling outside text reference empty added"},
        {"the straddling line moved out",
         [&] { change<AcDbLine>(id("straddling"), [](AcDbLine& l) {
                   (void)l.setStartPoint({11, 5, 0});
               }); },
         "outside text reference empty added"},
        {"the block's line moved out of the question, and the reference's box with it",
         [&] { change<AcDbLine>(m_inBlock, [](AcDbLine& l) {
                   (void)l.setEndPoint({40, 0, 0});
               }); },
         "outside text reference empty added"},
        {"... and far off",
         [&] {
             // The reference stands at x = 5, so the line now shows from 35 to 45, past the right
             // edge at 10. The step before left it from 5 to 45, which still met the question.
             change<AcDbLine>(m_inBlock, [](AcDbLine& l) {
                 (void)l.setStartPoint({30, 0, 0});
                 (void)l.setEndPoint({40, 0, 0});
             });
         },
         "outside text empty added"},
        {"the erased line back in its place",
         [&] { change<AcDbLine>(id("inside"), [](AcDbLine& l) { (void)l.erase(false); }); },
         "inside outside text empty added"},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(joined(meeting(question)), s.expected) << s.step;
    }
}

TEST_F(ViewIndexTest, BordersCountAndAnEmptyQuestionMeetsNothing)
{
    // Boxes that merely touch count as meeting. The polyline without a box comes with the four
    // proper rectangles but not with the inverted one, which has to be turned down before the
    // items are looked at.
    const struct {
        ViewBox box;
        const char* expected;
    } cases[] = {
        {{3, 1.5, 3.5, 2}, "inside empty"},    // touches the line's box on its side
        {{14, 5, 20, 6}, "straddling empty"},  // the line's end on the border
        {{31.9, 29, 40, 31}, "outside empty"}, // the circle's right side
        {{-100, -100, 100, 100}, "inside straddling outside text reference empty"},
        {{5, 5, 4, 4}, ""}, // min above max
    };
    for (const auto& c : cases)
        EXPECT_EQ(joined(meeting(c.box)), c.expected) << c.box.minX << "," << c.box.minY;
}

TEST_F(ViewIndexTest, ExtentsAreTheDatabasesBoxesAndFollowChanges)
{
    ViewIndex& index = ViewIndex::of(m_db.get());
    ViewBox box;
    ASSERT_TRUE(index.extents(m_db->modelSpaceId(), box));
    // Centre 30 plus radius 2.
    EXPECT_DOUBLE_EQ(box.maxX, 32.0); // the circle, not the index's grown boxes
    EXPECT_DOUBLE_EQ(box.maxY, 32.0);
    EXPECT_DOUBLE_EQ(box.minX, 1.0);
    change<AcDbCircle>(id("outside"), [](AcDbCircle& c) { (void)c.setCenter({-50, 0, 0}); });
    ASSERT_TRUE(index.extents(m_db->modelSpaceId(), box));
    // Centre -50 less radius 2. The same index reference is used as before the change, so it has
    // to stay valid and follow the drawing.
    EXPECT_DOUBLE_EQ(box.minX, -52.0);
    // The extents must shrink too: the circle's old right side at 32 is gone, and of the lines the
    // farthest right now ends at 14.
    EXPECT_LT(box.maxX, 32.0);
}

TEST_F(ViewIndexTest, AnIndexGoesWithItsDatabase)
{
    EXPECT_EQ(meeting({0, 0, 10, 10}).size(), 5u);
    // The index goes with its database; a new drawing is read anew.
    m_db.reset();
    // The new database may be given the address of the old one, so an index found by address that
    // had outlived its drawing would answer with the old entities.
    m_db = std::make_unique<AcDbDatabase>(true);
    // The names are keyed by ids of the database just deleted.
    m_names.clear();
    name(arx::test::appendEntity(m_db.get(), new AcDbLine({1, 1, 0}, {2, 2, 0})), "alone");
    EXPECT_EQ(joined(meeting({0, 0, 10, 10})), "alone");
}

// ----- the pixel layer ------------------------------------------------------

int lit(const QImage& image, QRgb colour)
{
    // The whole ARGB value is compared, so a pixel blended with another colour does not count.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

TEST(PixelLayer, LinesAndDotsArePlainPixelsClippedToTheImage)
{
    const QRgb red = qRgb(255, 0, 0);
    // A line lights the pixels of both its ends: from x = 2.5 to 9.5 that is columns 2 to 9, eight
    // pixels. Clipped lines light at most the layer's 20 columns or 10 rows. The ends at 1e12 do
    // not fit an int, so clipping has to come before the conversion to pixels.
    const struct {
        QPointF a, b;
        int pixels; // lit in a 20 x 10 layer
        QPoint on;  // one of them (ignored when none)
    } cases[] = {
        {{2.5, 3.5}, {9.5, 3.5}, 8, {5, 3}},      // across
        {{4.2, 1.0}, {4.7, 8.9}, 8, {4, 8}},      // down
        {{0.0, 0.0}, {9.9, 9.9}, 10, {7, 7}},     // slanted
        {{6.5, 6.5}, {6.5, 6.5}, 1, {6, 6}},      // a point
        {{-1e12, 5.5}, {1e12, 5.5}, 20, {19, 5}}, // far out at both ends
        {{-50, -50}, {-10, -1}, 0, {}},           // wholly outside
        {{25, 2}, {40, 8}, 0, {}},
        {{5, -3}, {5, 30}, 10, {5, 0}},
    };
    // One layer serves the whole table, so begin() has to clear what the case before drew.
    PixelLayer layer;
    for (const auto& c : cases) {
        layer.begin(QSize(20, 10), 1.0);
        layer.line(c.a, c.b, red);
        const QImage& image = layer.image();
        EXPECT_EQ(lit(image, red), c.pixels) << c.a.x() << "," << c.a.y() << " - " << c.b.x() << "," << c.b.y();
        // 20 x 10 = 200: each pixel is either the plain colour or untouched, with no smoothed edge
        // between.
        EXPECT_EQ(lit(image, red) + lit(image, qRgba(0, 0, 0, 0)), 200);
        if (c.pixels > 0) {
            EXPECT_EQ(image.pixel(c.on), red) << c.on.x() << "," << c.on.y();
        }
        // A line that falls wholly outside must not mark the layer as used.
        EXPECT_EQ(layer.used(), c.pixels > 0);
    }
}

TEST(PixelLayer, WorksInDevicePixels)
{
    PixelLayer layer;
    layer.begin(QSize(10, 5), 2.0);
    EXPECT_EQ(layer.image().size(), QSize(20, 10));
    // At two device pixels a unit, (3.2, 4.9) becomes (6.4, 9.8), which lies in pixel (6, 9).
    layer.dot({3.2, 4.9}, qRgb(0, 255, 0));
    EXPECT_EQ(layer.image().pixel(6, 9), qRgb(0, 255, 0));
    // 10.0 becomes column 20, one past the last column 19, so the count stays at the one dot
    // above.
    layer.dot({10.0, 1.0}, qRgb(0, 255, 0)); // past the edge
    EXPECT_EQ(lit(layer.image(), qRgb(0, 255, 0)), 1);
    // A box: every pixel it touches, clipped.
    layer.box({8.6, 3.2}, {9.1, 3.7}, qRgb(0, 0, 255));
    // The first box covers 17.2 to 18.2 by 6.4 to 7.4 in device pixels, which touches columns 17
    // and 18 and rows 6 and 7: four pixels. This one ends at 0.4 and keeps pixel (0, 0) alone.
    layer.box({-3.0, -3.0}, {0.2, 0.2}, qRgb(0, 0, 255));
    EXPECT_EQ(lit(layer.image(), qRgb(0, 0, 255)), 2 * 2 + 1);
    EXPECT_EQ(layer.image().pixel(18, 7), qRgb(0, 0, 255));
    // The next paint starts transparent.
    layer.begin(QSize(10, 5), 2.0);
    EXPECT_FALSE(layer.used());
    EXPECT_EQ(lit(layer.image(), qRgb(0, 255, 0)), 0);
}

} // namespace
