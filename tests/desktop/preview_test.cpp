// The export preview in the desktop window, under Qt's offscreen platform:
// the features drawn over the drawing in their colours, the findings listed
// and a chosen row zooming the view, files that are no export, the ways in
// (the File menu, the command line's entry point), and a drawing left as it
// was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "arx/database.h"
#include "arx/docman.h"
#include "automation/automation.h"
#include "base/tr.h"
#include "base/utf8.h"
#include "db/access.h"
#include "desktop/desktop.h"
#include "desktop/drawingview.h"
#include "desktop/exportpreview.h"
#include "desktop/mainwindow.h"
#include "desktop/previewoverlay.h"
#include "desktoptest.h"
#include "dxf/dxf.h"
#include "editor/editorsys.h"
#include "win/winsys.h"

namespace {

using arx::batch::PreviewFeature;
using arx::desktop::DrawingPoint;
using arx::desktop::DrawingView;
using arx::desktop::ExportPreview;

// Opens example exports over example drawings in an offscreen window and checks what the preview
// draws, lists, zooms to and leaves untouched. The fixture opens the drawing first, then shows the
// window at a fixed size, then opens the preview, an order the tests that sample pixels at drawing
// coordinates rely on. Row choices are made with synthetic mouse events, and their effect is read
// back from the core's view. Other helpers turn features into bounding boxes and count pixels by
// hue, since blended colours cannot be matched exactly.
std::filesystem::path scratch() { return arx::desktoptest::scratchFolder("preview"); }

const auto* const kApplication = arx::desktoptest::addOffscreenApplication({"desktop_preview_test", scratch(), {}, {}});

// Names pass through Latin-1, so they must not hold Chinese characters. The path starts at the
// source folder and does not depend on the working directory.
QString example(const char* name) { return QStringLiteral(ARX_SOURCE_DIR "/examples/") + QString::fromLatin1(name); }

class Preview : public arx::desktoptest::DesktopTest {
protected:
    DrawingView& view() { return window().view(); }
    // The size is set before showing only: the places where the colours are
    // looked for were taken at the size the window then has.
    void showWindow()
    {
        window().resize(1000, 700);
        m_frontEnd->show();
        QApplication::processEvents();
    }

    // A failed assertion leaves only this helper, not the test that called it; the test runs on
    // with the failure recorded. Such assertions also need a function returning void.
    static void open(const char* name)
    {
        std::wstring why;
        ASSERT_EQ(arx::editor::openDrawing(example(name).toStdWString(), why), Acad::eOk) << arx::toUtf8(why);
    }

    // The preview of an example export over the example drawing, shown.
    ExportPreview* preview(const char* drawing, const char* exportFile)
    {
        // The drawing has to be current before the preview opens, because the preview attaches to
        // the current drawing. Callers check the result for null before using it.
        open(drawing);
        showWindow();
        ExportPreview* shown = ExportPreview::open(window(), example(exportFile));
        QApplication::processEvents();
        return shown;
    }

    static std::string dxfOfCurrent()
    {
        std::string out;
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(arx::writeDxfBytes(acDocManagerPtr()->curDocument()->database(), out), Acad::eOk);
        return out;
    }
};

// An empty box is inside out, with its minimum at plus infinity and its maximum at minus infinity,
// so the first point sets all four sides. minX must be declared first, as the other initialisers
// read it.
struct Box {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
};

Box boxOf(const PreviewFeature& f)
{
    Box b;
    // Every ring counts. A feature without points gives back the inverted box.
    for (const auto& ring : f.rings)
        for (const auto& [x, y] : ring) {
            b.minX = std::min(b.minX, x);
            b.minY = std::min(b.minY, y);
            b.maxX = std::max(b.maxX, x);
            b.maxY = std::max(b.maxY, y);
        }
    return b;
}

int featureNamed(const arx::batch::Preview& preview, const std::string& name)
{
    // Among features of the same name the first wins; -1 means there is none.
    for (std::size_t i = 0; i < preview.features.size(); ++i)
        if (preview.features[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The hue a kind's colour keeps when its dashes, fills and hatching blend
// with the background and with each other.
bool looksLike(PreviewFeature::Kind kind, const QColor& c)
{
    // The tests compare differences between channels, not exact values. (40, 180, 80) is a
    // boundary, since 180 exceeds 100 and 120, and (230, 150, 60) is a building, since 230 exceeds
    // 180 and 150 exceeds 75. Each kind needs another channel to be the strongest, so a pixel
    // matches one kind at most.
    const int r = c.red(), g = c.green(), b = c.blue();
    switch (kind) {
    case PreviewFeature::Kind::kBoundary: return g > r + 60 && g > b + 40;
    case PreviewFeature::Kind::kBuilding: return r > g + 30 && g > b + 15;
    case PreviewFeature::Kind::kBasement: return b > r + 60 && b > g + 30;
    case PreviewFeature::Kind::kOther: break;
    }
    return false;
}

// The pixels of `image` that look like `kind` within a square of `half`
// pixels about the drawing point `at`.
int near(const QImage& image, const DrawingView& view, DrawingPoint at, PreviewFeature::Kind kind, int half = 4)
{
    // The point goes through the view's current transform, so the image must have been grabbed
    // with that same view. The square has 2 * half + 1 pixels a side: 81 pixels for the default of
    // 4, 6561 for 40.
    const DrawingPoint s = view.transform().toScreen(at);
    int count = 0;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
            const QPoint p(static_cast<int>(std::lround(s.x)) + dx, static_cast<int>(std::lround(s.y)) + dy);
            // Pixels outside the image are skipped, so a point far off the screen gives 0. A check
            // for 0 means something only when the place is in view.
            if (image.rect().contains(p))
                count += looksLike(kind, image.pixelColor(p));
        }
    return count;
}

void click(QTreeWidget& tree, QTreeWidgetItem* item)
{
    // A row scrolled out of sight has no usable position in the viewport, so it is brought into
    // view before its rectangle is read.
    tree.scrollToItem(item);
    const QPoint at = tree.visualItemRect(item).center();
    // The tree takes its mouse events at its viewport, so positions are relative to that. The
    // press lists the left button as held and the release lists none, as with a real mouse.
    // sendEvent delivers at once, so the click has been handled when this returns.
    QMouseEvent press(QEvent::MouseButtonPress, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &press);
    QApplication::sendEvent(tree.viewport(), &release);
}

// ----- the overlay -----------------------------------------------------------

// Boundaries' edges in green, buildings orange and basements blue where they
// are; once the dock is closed none of it is drawn.
TEST_F(Preview, TheFeaturesAreDrawnOverTheDrawingInTheirColoursUntilTheDockCloses)
{
    ExportPreview* shown = preview("site.dxf", "site-export.json");
    ASSERT_NE(shown, nullptr);
    const arx::batch::Preview& p = shown->preview();
    struct Place {
        const char* what;
        DrawingPoint at;
        PreviewFeature::Kind kind;
    };
    // The places are in drawing coordinates. Those inside buildings avoid the name, whose pixels
    // would not have the building's hue.
    const Place places[] = {
        {"一期地块's western edge", {0.0, 60.0}, PreviewFeature::Kind::kBoundary},
        {"二期地块's southern edge", {215.0, 0.0}, PreviewFeature::Kind::kBoundary},
        {"inside 4号楼, off its name", {240.0, 22.0}, PreviewFeature::Kind::kBuilding},
        {"inside 3号楼, off its name", {185.0, 25.0}, PreviewFeature::Kind::kBuilding},
        {"the basement beside 1号楼", {12.0, 16.0}, PreviewFeature::Kind::kBasement},
    };
    ASSERT_GE(featureNamed(p, "地下车库"), 0);
    const QImage with = view().grab().toImage();
    for (const Place& place : places)
        EXPECT_GT(near(with, view(), place.at, place.kind), 0) << place.what;

    shown->dock().close();
    QApplication::processEvents();
    EXPECT_EQ(ExportPreview::shown(window()), nullptr);
    // The second picture is the control: the same places must now show none of these hues, which
    // proves the first counts came from the overlay and not from the drawing beneath.
    const QImage without = view().grab().toImage();
    for (const Place& place : places)
        EXPECT_EQ(near(without, view(), place.at, place.kind), 0) << place.what;
}

TEST_F(Preview, ANamesPlaceIsItsRingsCentre)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> ring;
        QPointF centre;
    };
    // The L is a 30 by 10 part centred on (15, 5) and a 10 by 20 part centred on (5, 20). Weighted
    // by their areas of 300 and 200, x is (4500 + 1000) / 500 = 11, and y likewise, while the
    // box's middle would be (15, 15). The far ring is also left unclosed, and at 1e7 products of
    // coordinates lose digits that the 1e-6 tolerance needs. The last ring has no area to divide
    // by.
    const Case cases[] = {
        {"a square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {5, 5}},
        {"an L: its area's centre, not its box's",
         {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 0}},
         {11.0, 11.0}},
        {"clockwise", {{0, 0}, {0, 10}, {20, 10}, {20, 0}, {0, 0}}, {10, 5}},
        {"far from the origin", {{1e7, 1e7}, {1e7 + 4, 1e7}, {1e7 + 4, 1e7 + 2}, {1e7, 1e7 + 2}}, {1e7 + 2, 1e7 + 1}},
        {"no area: its box's middle", {{0, 0}, {10, 0}, {0, 0}}, {5, 0}},
    };
    for (const Case& c : cases) {
        const QPointF got = arx::desktop::ringCentre(c.ring);
        EXPECT_NEAR(got.x(), c.centre.x(), 1e-6) << c.what;
        EXPECT_NEAR(got.y(), c.centre.y(), 1e-6) << c.what;
    }
}

// ----- the lists and the zoom ------------------------------------------------

// The findings list gives the feature's kind, its name and the problem
// apart, in the host's language.
TEST_F(Preview, AFindingsKindNameAndProblemAreListedInTheHostsLanguage)
{
    struct Case {
        arx::Language language;
        QString kind;
        QString problem;
    };
    const Case cases[] = {
        {arx::Language::kEnglish, QStringLiteral("basement"),
         QStringLiteral("is not wholly inside any planning boundary")},
        {arx::Language::kChinese, QStringLiteral("地下室"), QStringLiteral("不完全在任何规划范围线内")},
    };
    for (const Case& c : cases) {
        arx::setLanguage(c.language);
        ExportPreview* shown = preview("sample.dxf", "sample-export.json");
        // English is restored before the first assertion, so a failure cannot leave later tests in
        // Chinese. It also means the rows must keep the language in force when the preview was
        // opened.
        arx::setLanguage(arx::Language::kEnglish);
        ASSERT_NE(shown, nullptr);
        QTreeWidget& findings = shown->findings();
        ASSERT_EQ(findings.topLevelItemCount(), 1);
        QTreeWidgetItem* row = findings.topLevelItem(0);
        EXPECT_EQ(row->text(0), c.kind);
        EXPECT_EQ(row->text(1), QStringLiteral("地下车库"));
        EXPECT_EQ(row->text(2), c.problem);
    }
}

TEST_F(Preview, TheFirstSamplesOneFindingIsListedAndChoosingItZoomsToIt)
{
    ExportPreview* shown = preview("sample.dxf", "sample-export.json");
    ASSERT_NE(shown, nullptr);
    QTreeWidget& findings = shown->findings();
    ASSERT_EQ(findings.topLevelItemCount(), 1);
    QTreeWidgetItem* row = findings.topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("basement"));
    EXPECT_EQ(row->text(1), QStringLiteral("地下车库"));
    EXPECT_EQ(row->text(2), QStringLiteral("is not wholly inside any planning boundary"));

    // Away from it first, then the row.
    ASSERT_TRUE(DrawingView::setCoreView({{1000.0, 1000.0}, 10.0, 10.0}));
    // The view was just put at (1000, 1000), away from the basement, so only a working click can
    // bring its centre inside the box.
    click(findings, row);
    const Box b =
        boxOf(shown->preview().features[static_cast<std::size_t>(featureNamed(shown->preview(), "地下车库"))]);
    const auto v = DrawingView::coreView();
    ASSERT_TRUE(v.has_value());
    EXPECT_GT(v->centre.x, b.minX);
    EXPECT_LT(v->centre.x, b.maxX);
    EXPECT_GT(v->centre.y, b.minY);
    EXPECT_LT(v->centre.y, b.maxY);
    EXPECT_GE(v->width, b.maxX - b.minX); // the whole basement shows
    EXPECT_GE(v->height, b.maxY - b.minY);
    // The chosen value is an index into the features, not the row number in the findings list.
    EXPECT_EQ(shown->chosen(), featureNamed(shown->preview(), "地下车库"));
}

TEST_F(Preview, EachFeatureRowZoomsToItsFeature)
{
    ExportPreview* shown = preview("site.dxf", "site-export.json");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->findings().topLevelItemCount(), 0);
    QTreeWidget& features = shown->features();
    // Row i stands for feature i; the loop relies on the two sharing one order.
    ASSERT_EQ(features.topLevelItemCount(), static_cast<int>(shown->preview().features.size()));
    for (int i = 0; i < features.topLevelItemCount(); ++i) {
        const PreviewFeature& f = shown->preview().features[static_cast<std::size_t>(i)];
        // The view is reset on each pass to a tiny area elsewhere, so a row that does nothing
        // cannot pass on the zoom of the row before.
        ASSERT_TRUE(DrawingView::setCoreView({{-500.0, -500.0}, 1.0, 1.0}));
        click(features, features.topLevelItem(i));
        const Box b = boxOf(f);
        const auto v = DrawingView::coreView();
        ASSERT_TRUE(v.has_value());
        EXPECT_NEAR(v->centre.x, (b.minX + b.maxX) / 2.0, 1e-6) << f.name;
        EXPECT_NEAR(v->centre.y, (b.minY + b.maxY) / 2.0, 1e-6) << f.name;
        EXPECT_GE(v->width, b.maxX - b.minX) << f.name;
        EXPECT_LT(v->height, 200.0) << f.name; // the feature, not the site
        EXPECT_EQ(features.topLevelItem(i)->text(1).toStdString(), f.name);
    }
}

// ----- files that are no export ----------------------------------------------

TEST_F(Preview, AFileThatIsNoExportGivesAMessageBox)
{
    const std::filesystem::path notJson = scratch() / "not.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the preview reads it.
    std::ofstream(notJson) << "not json {";
    const std::filesystem::path notExport = scratch() / "other.json";
    std::ofstream(notExport) << R"({"PrjInfo":{}})";
    struct Case {
        QString path;
        QString says;
    };
    // One case for each stage of reading: no file, a file that does not parse, and valid JSON
    // without the expected member, which the message must name.
    const Case cases[] = {
        {QString::fromStdString((scratch() / "missing.json").string()), QStringLiteral("cannot read")},
        {QString::fromStdString(notJson.string()), QStringLiteral("is not JSON")},
        {QString::fromStdString(notExport.string()), QStringLiteral("RedLineInfo")},
    };
    open("site.dxf");
    showWindow();
    for (const Case& c : cases) {
        EXPECT_EQ(ExportPreview::open(window(), c.path), nullptr) << c.path.toStdString();
        QApplication::processEvents();
        EXPECT_EQ(ExportPreview::shown(window()), nullptr);
        EXPECT_FALSE(static_cast<bool>(view().overlay));
        // A message box closed in an earlier pass may still be a child of the window, so the
        // visible one is picked.
        QMessageBox* box = nullptr;
        for (QMessageBox* b : window().findChildren<QMessageBox*>(QStringLiteral("previewerror")))
            if (b->isVisible())
                box = b;
        ASSERT_NE(box, nullptr) << c.path.toStdString();
        EXPECT_TRUE(box->text().contains(c.says)) << box->text().toStdString();
        box->close();
        QApplication::processEvents();
    }
}

// ----- the ways in -----------------------------------------------------------

TEST_F(Preview, TheFileMenuAsksForTheExportAndTheCommandLineNamesIt)
{
    open("site.dxf");
    showWindow();
    QAction* entry = nullptr;
    for (QAction* a : window().menuBar()->actions().front()->menu()->actions())
        if (a->text() == QStringLiteral("Preview Export..."))
            entry = a;
    ASSERT_NE(entry, nullptr);
    // Queued before the trigger because the menu entry does not return until the file dialog has
    // closed; the timer fires inside the dialog's own event loop. A failed assertion in the lambda
    // leaves only the lambda.
    QTimer::singleShot(0, &window(), [this] {
        QFileDialog* dialog = window().findChild<QFileDialog*>(QStringLiteral("previewexport"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->nameFilters().join(QString()).contains(QStringLiteral("*.json")));
        dialog->selectFile(example("sample-export.json"));
        // accept() is protected in QFileDialog but public in QDialog. Being virtual, the call
        // still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    entry->trigger();
    ExportPreview* shown = ExportPreview::shown(window());
    ASSERT_NE(shown, nullptr);
    // The number of findings tells the two exports apart: one for the sample, none for the site.
    EXPECT_EQ(shown->preview().findings.size(), 1u);

    // The command line's entry point opens another in its place once the
    // loop runs.
    arxDesktopPreview(m_frontEnd.get(), (ARX_SOURCE_DIR "/examples/site-export.json"));
    QApplication::processEvents();
    ExportPreview* again = ExportPreview::shown(window());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, shown);
    EXPECT_TRUE(again->preview().findings.empty());
    int docks = 0;
    // The replaced dock may still exist as a hidden child, so only visible ones are counted.
    for (QDockWidget* d : window().findChildren<QDockWidget*>(QStringLiteral("exportpreview")))
        docks += d->isVisible();
    EXPECT_EQ(docks, 1);
}

// ----- nothing changes -------------------------------------------------------

TEST_F(Preview, TheDrawingIsLeftAsItWas)
{
    open("sample.dxf");
    const std::string before = dxfOfCurrent();
    AcDbDatabase* db = acDocManagerPtr()->curDocument()->database();
    // The drawing must start out unmodified, or the same check at the end would prove nothing.
    ASSERT_FALSE(arx::db::DatabaseAccess::isModified(*db));
    showWindow();
    ExportPreview* shown = ExportPreview::open(window(), example("sample-export.json"));
    ASSERT_NE(shown, nullptr);
    QApplication::processEvents();
    // Every row in both lists is clicked, so each zoom runs before the drawing is compared.
    click(shown->findings(), shown->findings().topLevelItem(0));
    for (int i = 0; i < shown->features().topLevelItemCount(); ++i)
        click(shown->features(), shown->features().topLevelItem(i));
    (void)view().grab();
    shown->dock().close();
    QApplication::processEvents();
    // The flag and the bytes catch different things: a write that changes nothing in the output,
    // and a change that was never flagged.
    EXPECT_FALSE(arx::db::DatabaseAccess::isModified(*db));
    EXPECT_EQ(dxfOfCurrent(), before);
}

// The overlay belongs to the drawing it was opened over.
TEST_F(Preview, AnotherDrawingMadeCurrentShowsNoOverlayAndARowBringsItsDrawingBack)
{
    ExportPreview* shown = preview("site.dxf", "site-export.json");
    ASSERT_NE(shown, nullptr);
    AcApDocument* site = acDocManagerPtr()->curDocument();
    open("sample.dxf");
    window().refresh();
    ASSERT_NE(acDocManagerPtr()->curDocument(), site);
    // The view is put where the site's building would lie, so finding no orange within 40 pixels
    // is not just a matter of looking elsewhere.
    ASSERT_TRUE(DrawingView::setCoreView({{20.0, 25.0}, 20.0, 20.0}));
    const auto building = PreviewFeature::Kind::kBuilding;
    EXPECT_EQ(near(view().grab().toImage(), view(), {20.0, 25.0}, building, 40), 0);

    // The row belongs to the site drawing while the sample is current, so choosing it must switch
    // documents as well as zoom.
    click(shown->features(), shown->features().topLevelItem(featureNamed(shown->preview(), "1号楼")));
    EXPECT_EQ(acDocManagerPtr()->curDocument(), site);
    EXPECT_GT(near(view().grab().toImage(), view(), {15.0, 30.0}, building, 4), 0); // its western edge
}

} // namespace
