// The drawing view's transform and the colour index table, without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/aci.h"
#include "desktop/viewtransform.h"

namespace {

using arx::desktop::DrawingPoint;
using arx::desktop::ViewRecord;
using arx::desktop::ViewTransform;

// The axes are compared one by one, so a failure names the one that is off. The tolerance of 1e-7
// takes up the rounding of a way to the screen and back.
void expectNear(DrawingPoint a, DrawingPoint b)
{
    EXPECT_NEAR(a.x, b.x, 1e-7);
    EXPECT_NEAR(a.y, b.y, 1e-7);
}

TEST(ViewTransform, FitsTheCoresRecordAndFlipsTheYAxis)
{
    // A record wider than the widget's aspect fits by its width.
    const ViewTransform t({{100.0, 50.0}, 10.0, 40.0}, 400, 300);
    // The width allows 400 / 40 = 10 pixels a unit and the height 300 / 10 = 30. The smaller scale
    // is the one taken, or the record's width would not fit.
    EXPECT_DOUBLE_EQ(t.scale(), 10.0);
    expectNear(t.toScreen({100.0, 50.0}), {200.0, 150.0});
    // One unit right and one up is 10 pixels right and, as screen y grows downwards, 10 less in y:
    // 150 - 10 = 140.
    expectNear(t.toScreen({101.0, 51.0}), {210.0, 140.0});
    expectNear(t.toDrawing({210.0, 140.0}), {101.0, 51.0});
    // What it shows is the whole widget.
    const ViewRecord r = t.record();
    EXPECT_DOUBLE_EQ(r.width, 40.0);
    EXPECT_DOUBLE_EQ(r.height, 30.0);
}

TEST(ViewTransform, ZoomKeepsTheDrawingPointUnderTheCursor)
{
    const ViewTransform t({{-3.0, 7.0}, 20.0, 20.0}, 640, 480);
    const struct {
        DrawingPoint cursor;
        double factor;
    } cases[] = {{{0.0, 0.0}, 1.25}, {{640.0, 480.0}, 0.8}, {{17.5, 400.0}, 3.0}, {{320.0, 240.0}, 0.5}};
    for (const auto& c : cases) {
        const DrawingPoint under = t.toDrawing(c.cursor);
        // zoomedAbout() answers a record, so the check builds a new transform of the same widget
        // size from it. The scale starts at min(640 / 20, 480 / 20) = 24, and the factor 1.25
        // takes it to 30.
        const ViewRecord zoomed = t.zoomedAbout(c.cursor, c.factor);
        const ViewTransform after(zoomed, 640, 480);
        expectNear(after.toDrawing(c.cursor), under);
        EXPECT_NEAR(after.scale(), t.scale() * c.factor, 1e-9);
    }
    // A factor that is no zoom changes nothing.
    for (const double bad : {0.0, -1.0, std::nan("")})
        expectNear(ViewTransform(t.zoomedAbout({5, 5}, bad), 640, 480).toDrawing({5, 5}), t.toDrawing({5, 5}));
}

TEST(ViewTransform, PanMovesTheDrawingWithTheCursor)
{
    const ViewTransform t({{0.0, 0.0}, 10.0, 10.0}, 100, 100);
    const DrawingPoint grabbed = t.toDrawing({30.0, 60.0});
    // The shift is in screen pixels: (30, 60) moved by (12, -7) is (42, 53).
    const ViewTransform after(t.panned(12.0, -7.0), 100, 100);
    expectNear(after.toScreen(grabbed), {42.0, 53.0});
}

TEST(ViewTransform, ExtentsShowTheWholeBoxWithAMargin)
{
    // The first box is limited by its width and the second by its height. The third is a single
    // point, whose zero size cannot be divided by to get a scale.
    const struct {
        DrawingPoint min, max;
        int w, h;
    } cases[] = {{{0, 0}, {100, 10}, 800, 600}, {{-5, -500}, {5, 500}, 800, 600}, {{2, 3}, {2, 3}, 300, 200}};
    for (const auto& c : cases) {
        const ViewRecord v = arx::desktop::extentsView(c.min, c.max, c.w, c.h);
        ASSERT_TRUE(arx::desktop::usable(v));
        const ViewTransform t(v, c.w, c.h);
        expectNear(t.toScreen({(c.min.x + c.max.x) / 2, (c.min.y + c.max.y) / 2}), {c.w / 2.0, c.h / 2.0});
        for (const DrawingPoint corner : {c.min, c.max}) {
            const DrawingPoint s = t.toScreen(corner);
            // The comparisons are strict because of the margin: a corner right on the widget's
            // edge fails.
            EXPECT_GT(s.x, 0.0);
            EXPECT_LT(s.x, c.w);
            EXPECT_GT(s.y, 0.0);
            EXPECT_LT(s.y, c.h);
        }
    }
}

TEST(ViewTransform, AnUnusableRecordFallsBackToADefaultView)
{
    // In order: no height, a negative width, a centre that is not a number, an infinite height.
    for (const ViewRecord bad : {ViewRecord{{0, 0}, 0.0, 10.0}, ViewRecord{{0, 0}, 10.0, -1.0},
                                 ViewRecord{{std::nan(""), 0}, 10.0, 10.0}, ViewRecord{{0, 0}, HUGE_VAL, 10.0}}) {
        EXPECT_FALSE(arx::desktop::usable(bad));
        const ViewTransform t(bad, 100, 100);
        // Infinity passes the comparison with zero, so isfinite() is asked as well.
        EXPECT_TRUE(std::isfinite(t.scale()) && t.scale() > 0.0);
    }
}

TEST(AciColours, MatchTheIndexTable)
{
    using arx::desktop::Rgb;
    // Indexes 0 and 256, which stand for by block and by layer, answer white as 7 does.
    const struct {
        int index;
        Rgb colour;
    } cases[] = {
        {1, {255, 0, 0}},   {2, {255, 255, 0}},  {3, {0, 255, 0}},       {5, {0, 0, 255}},     {7, {255, 255, 255}},
        {8, {65, 65, 65}},  {10, {255, 0, 0}},   {11, {255, 127, 127}},  {12, {165, 0, 0}},    {13, {165, 82, 82}},
        {18, {38, 0, 0}},   {20, {255, 63, 0}},  {40, {255, 191, 0}},    {50, {255, 255, 0}},  {130, {0, 255, 255}},
        {170, {0, 0, 255}}, {250, {51, 51, 51}}, {255, {255, 255, 255}}, {0, {255, 255, 255}}, {256, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        const Rgb got = arx::desktop::aciColour(c.index);
        EXPECT_EQ(got, c.colour) << c.index << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
}

} // namespace
