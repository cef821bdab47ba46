// The desktop at a device pixel ratio of 2 (QT_SCALE_FACTOR=2, offscreen):
// the mirrored dialog at twice the device pixels of the core's rectangles
// with text drawn at that resolution, the drawing view's wheel and pick box
// in logical pixels, and the palette's icons painted from pixels of the
// device's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "arx/aduipalette.h"
#include "arx/afx.h"
#include "arx/db.h"
#include "arx/winuser.h"
#include "base/utf8.h"
#include "desktop/desktop.h"
#include "desktop/dialogmirror.h"
#include "desktop/drawingview.h"
#include "desktop/mainwindow.h"
#include "desktop/palettedock.h"
#include "desktoptest.h"
#include "editor/editorsys.h"
#include "support/dialogtemplate.h"
#include "support/entities.h"
#include "win/dialog.h"
#include "win/dlgtemplate.h"
#include "win/gdi.h"
#include "win/palettes.h"
#include "win/winsys.h"

namespace {

using arx::desktop::DrawingPoint;
using arx::desktop::DrawingView;

const auto* const kApplication = arx::desktoptest::addOffscreenApplication(
    {"desktop_hidpi_test", arx::desktoptest::scratchFolder("hidpi"), {{"QT_SCALE_FACTOR", "2"}}, {}});

class HiDpi : public arx::desktoptest::DesktopTest {};

TEST_F(HiDpi, TheScreenHasTwiceTheDevicePixels) { EXPECT_EQ(qApp->devicePixelRatio(), 2.0); }

// How much of the text in `image` is drawn finer than two device pixels:
// the share of 2 x 2 blocks holding ink that are not one colour. A picture
// drawn at half the resolution and enlarged has none (or, smoothed, few).
double fineShare(const QImage& image)
{
    int inked = 0, fine = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb a = image.pixel(x, y), b = image.pixel(x + 1, y), c = image.pixel(x, y + 1),
                       d = image.pixel(x + 1, y + 1);
            if (std::min({qGray(a), qGray(b), qGray(c), qGray(d)}) >= 128)
                continue;
            ++inked;
            fine += !(a == b && b == c && c == d);
        }
    return inked == 0 ? 0.0 : static_cast<double>(fine) / inked;
}

TEST_F(HiDpi, AMirroredDialogHasTwiceTheDevicePixelsOfTheCoresRectanglesAndFineText)
{
    using arx::test::ItemSpec;
    const auto bytes = arx::test::makeTemplate(
        L"项目信息", WS_POPUP | WS_CAPTION, 200, 60,
        {ItemSpec{L"Static", 0, L"发改委项目赋码:", 1002, WS_VISIBLE | SS_LEFT, 5, 8, 60, 10, {}},
         ItemSpec{L"Edit", 0, L"西溪花园三期", 1003, WS_VISIBLE | ES_AUTOHSCROLL, 70, 6, 120, 12, {}}});
    arx::win::DialogTemplate tmpl;
    std::string error;
    ASSERT_TRUE(arx::win::decodeDialogTemplate(bytes.data(), bytes.size(), tmpl, error)) << error;
    CDialog object;
    HWND dialog = arx::win::createDialog(tmpl, nullptr, nullptr, &object);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    QApplication::processEvents();
    QDialog* shown = m_frontEnd->dialogs().shown(dialog);
    ASSERT_NE(shown, nullptr);

    RECT frame{};
    GetWindowRect(dialog, &frame);
    const QImage whole = shown->grab().toImage();
    EXPECT_EQ(whole.size(), QSize(2 * (frame.right - frame.left), 2 * (frame.bottom - frame.top)));
    for (int id : {1002, 1003}) {
        SCOPED_TRACE(id);
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        QWidget* w = shown->childAt(r.left - frame.left + 2, r.top - frame.top + 2);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), QRect(r.left - frame.left, r.top - frame.top, r.right - r.left, r.bottom - r.top));
        const QImage image = w->grab().toImage();
        EXPECT_EQ(image.size(), 2 * w->size());
        EXPECT_GT(fineShare(image), 0.3) << "the text is drawn at the device's resolution";
    }
    DestroyWindow(dialog);
}

bool near(DrawingPoint a, DrawingPoint b, double tolerance = 1e-6)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

TEST_F(HiDpi, TheViewsWheelAndPickBoxWorkInLogicalPixels)
{
    auto* db = new AcDbDatabase(true);
    const AcDbObjectId line = arx::test::appendEntity(db, new AcDbLine({-8, 0, 0}, {8, 0, 0}));
    arx::editor::addDocument(std::unique_ptr<AcDbDatabase>(db), L"");
    showWindow();
    DrawingView& view = window().view();
    ASSERT_TRUE(DrawingView::setCoreView({{0.0, 0.0}, 20.0, 20.0}));
    const DrawingPoint middle = view.transform().toScreen({0.0, 0.0});
    EXPECT_TRUE(near(middle, {view.width() / 2.0, view.height() / 2.0})) << "the view's centre in logical pixels";

    // A wheel step keeps the drawing point under the cursor where it is.
    const DrawingPoint cursor{40.0, 30.0};
    const DrawingPoint under = view.transform().toDrawing(cursor);
    QWheelEvent wheel(QPointF(cursor.x, cursor.y), view.mapToGlobal(QPointF(cursor.x, cursor.y)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_NEAR(DrawingView::coreView()->height, 20.0 / 1.25, 1e-9);
    EXPECT_TRUE(near(view.transform().toDrawing(cursor), under));

    // The pick box is four logical pixels each side of the cursor.
    const DrawingPoint on = view.transform().toScreen({-4.0, 0.0});
    const struct {
        double offset;
        bool picked;
    } cases[] = {{0.0, true}, {3.0, true}, {6.0, false}, {-6.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(view.entityAt(on.x, on.y + c.offset), c.picked ? line.handle().value() : 0u);
    }
    // The view paints at the device's resolution.
    EXPECT_EQ(view.grab().toImage().size(), 2 * view.size());
}

TEST_F(HiDpi, ThePalettesIconsArePaintedFromPixelsOfTheDevicesSize)
{
    showWindow();
    std::wstring why;
    ASSERT_NE(arx::editor::loadModule(arx::fromUtf8(ARX_BIN_DIR "/vora2018.arx"), why),
              arx::editor::LoadResult::kFailed)
        << arx::toUtf8(why);
    QLineEdit& input = window().commandInput();
    input.setText(QStringLiteral("voraPanel"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&input, &press);
    QApplication::processEvents();
    arx::win::pumpMessages();
    const std::vector<CAdUiPaletteSet*> sets = arx::win::paletteSets();
    ASSERT_FALSE(sets.empty());
    QDockWidget* dock = m_frontEnd->palettes().dock(sets.front()->m_hWnd);
    ASSERT_NE(dock, nullptr);
    QWidget* view = dock->widget();
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);

    HWND palette = sets.front()->GetActivePalette()->m_hWnd;
    HWND pane = nullptr;
    for (HWND w : arx::win::windows())
        if (GetParent(w) == palette)
            pane = w;
    ASSERT_NE(pane, nullptr);
    RECT pr{}, vr{};
    GetWindowRect(pane, &pr);
    GetWindowRect(palette, &vr);
    ASSERT_FALSE(arx::editor::modules().empty());
    const HINSTANCE module = arx::editor::modules().front()->instance;
    int icons = 0;
    for (const arx::win::DrawOp& op : arx::win::windowPicture(pane)) {
        if (op.kind != arx::win::DrawKind::Image)
            continue;
        SCOPED_TRACE(op.iconId);
        arx::win::IconImage source;
        int id = 0;
        HICON icon = LoadIconW(module, MAKEINTRESOURCEW(op.iconId));
        ASSERT_TRUE(icon != nullptr && arx::win::iconImage(icon, source, id));
        const int side = op.rect.right - op.rect.left;
        ASSERT_EQ(side, 16);
        ASSERT_TRUE(source.width == 16 || source.width == 32) << source.width;
        // Each device pixel of the icon's place shows the source pixel it
        // stands on: a 32-pixel image one to one, a 16-pixel one doubled,
        // never smoothed across pixels. Opaque pixels only (the others show
        // the pane through them).
        const int step = 32 / source.width;
        const QPoint origin = 2 * QPoint(op.rect.left + pr.left - vr.left, op.rect.top + pr.top - vr.top);
        int wrong = 0, opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::uint32_t want =
                    source.pixels[static_cast<std::size_t>(y / step) * static_cast<std::size_t>(source.width)
                                  + static_cast<std::size_t>(x / step)];
                if ((want >> 24) != 0xFF)
                    continue;
                ++opaque;
                const QRgb got = image.pixel(origin.x() + x, origin.y() + y);
                wrong += (got & 0xFFFFFF) != (want & 0xFFFFFF);
            }
        EXPECT_GT(opaque, 50);
        EXPECT_EQ(wrong, 0) << "of " << opaque << " opaque pixels";
        ++icons;
    }
    EXPECT_EQ(icons, 6);
}

} // namespace
