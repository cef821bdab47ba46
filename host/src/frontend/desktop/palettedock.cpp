// Palette sets as dock widgets, their palettes painted from the core's
// recorded pictures.
#include "desktop/palettedock.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <vector>

#include "arx/aduipalette.h"
#include "arx/winuser.h"
#include "desktop/drawingview.h"
#include "editor/editorsys.h"
#include "win/gdi.h"
#include "win/input.h"
#include "win/palettes.h"
#include "win/winsys.h"

namespace arx::desktop {

namespace {

QString q(const std::wstring& s) { return QString::fromStdWString(s); }

QColor colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QRect qrect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Finds the live set that owns a window, or null. The docks and views keep only the handle and ask
// here before each use, so a set that has been destroyed shows up as null and not as a stale
// pointer.
CAdUiPaletteSet* setOf(HWND hwnd)
{
    if (hwnd == nullptr)
        return nullptr;
    for (CAdUiPaletteSet* set : arx::win::paletteSets())
        if (set->m_hWnd == hwnd)
            return set;
    return nullptr;
}

// The window the set's palettes are drawn from: the shown palette.
HWND paletteWindow(HWND set)
{
    // Null comes back for a set that is gone and for one with no active palette. Callers pass it
    // on to shownWindows(), which answers with an empty list.
    CAdUiPaletteSet* s = setOf(set);
    CAdUiPalette* palette = s != nullptr ? s->GetActivePalette() : nullptr;
    return palette != nullptr ? palette->m_hWnd : nullptr;
}

// Walks up the parents; a window counts as within itself.
bool within(HWND hwnd, HWND ancestor)
{
    for (HWND w = hwnd; w != nullptr; w = GetParent(w))
        if (w == ancestor)
            return true;
    return false;
}

// The shown windows under `root` (itself first), parents before children,
// in the order they were made, so later ones lie over earlier ones.
std::vector<HWND> shownWindows(HWND root)
{
    // The result is also the queue: each window found is visited in turn for its own children.
    // With A and B under the root and C under A the order is root, A, B, C. A hidden window is not
    // added, so everything below it is left out too.
    std::vector<HWND> out;
    if (root == nullptr || !IsWindowVisible(root))
        return out;
    out.push_back(root);
    const std::vector<HWND> all = arx::win::windows();
    // Goes by index because push_back() may move the vector's storage, which would break
    // iterators.
    for (std::size_t i = 0; i < out.size(); ++i)
        for (HWND w : all)
            if (GetParent(w) == out[i] && IsWindowVisible(w))
                out.push_back(w);
    return out;
}

// The window's top-left corner relative to `origin`'s.
QPoint offsetIn(HWND hwnd, HWND origin)
{
    // Both rectangles are on the same screen coordinates, so the difference holds for a child at
    // any depth.
    RECT r{}, o{};
    GetWindowRect(hwnd, &r);
    GetWindowRect(origin, &o);
    return QPoint(r.left - o.left, r.top - o.top);
}

// Not an exact inverse of dockBarOf(): a floating set also falls to the right side here, so ask
// IsFloating() first, as place() does.
Qt::DockWidgetArea areaOf(UINT dockBar)
{
    switch (dockBar) {
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_TOP: return Qt::TopDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomDockWidgetArea;
    default: return Qt::RightDockWidgetArea;
    }
}

UINT dockBarOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea: return AFX_IDW_DOCKBAR_LEFT;
    case Qt::TopDockWidgetArea: return AFX_IDW_DOCKBAR_TOP;
    case Qt::BottomDockWidgetArea: return AFX_IDW_DOCKBAR_BOTTOM;
    case Qt::RightDockWidgetArea: return AFX_IDW_DOCKBAR_RIGHT;
    // Reached when Qt names no single area, which is the case for a floating dock.
    default: return AFX_IDW_DOCKBAR_FLOAT;
    }
}

Qt::DockWidgetAreas allowedAreas(DWORD docking)
{
    // With none of the four bits set the result is empty, and the dock can then only float.
    Qt::DockWidgetAreas areas;
    if (docking & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (docking & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    if (docking & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (docking & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    return areas;
}

// The picture of the icon an image was made from: the resource of the
// window's instance, else of the first loaded module that holds it; null
// when it has no pixels.
QImage iconPicture(HWND hwnd, int iconId)
{
    if (iconId <= 0)
        return {};
    // The window's own instance is tried first, so its icon wins when several modules hold the
    // same number.
    std::vector<HINSTANCE> instances{reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE))};
    for (const auto& module : arx::editor::modules())
        instances.push_back(module->instance);
    HICON icon = nullptr;
    for (HINSTANCE instance : instances)
        if (instance != nullptr && (icon = LoadIconW(instance, MAKEINTRESOURCEW(iconId))) != nullptr)
            break;
    arx::win::IconImage image;
    int id = 0;
    // The last test makes sure there is one pixel for each position before the loops index them
    // row by row: in an image 16 wide, x 3 and y 2 is element 35.
    if (icon == nullptr || !arx::win::iconImage(icon, image, id) || image.pixels.empty()
        || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return {};
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.setPixel(x, y,
                         image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)
                                      + static_cast<std::size_t>(x)]);
    return out;
}

void paintOp(QPainter& painter, const arx::win::DrawOp& op, const QImage& icon)
{
    using arx::win::DrawKind;
    // Clip, pen, brush and font set for one operation are undone by the restore() at the end, so
    // they cannot leak into the next one. The clip is intersected, so an operation can narrow the
    // window's clip set in paintEvent() but not widen it.
    painter.save();
    painter.setClipRect(qrect(op.clip), Qt::IntersectClip);
    switch (op.kind) {
    case DrawKind::Fill: painter.fillRect(qrect(op.rect), colour(op.colour)); break;
    case DrawKind::Frame: {
        const QRect r = qrect(op.rect);
        if (!r.isEmpty()) {
            painter.setPen(colour(op.colour));
            painter.setBrush(Qt::NoBrush);
            // A pen one pixel wide draws the right and bottom edges one pixel outside the
            // rectangle's size. Taking one off makes a 10 by 10 frame cover pixels 0 to 9.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
        break;
    }
    case DrawKind::Line: {
        // The end point is not drawn: the pixels drawn are the record's rect.
        painter.setClipRect(qrect(op.rect), Qt::IntersectClip);
        painter.setPen(QPen(colour(op.colour), op.width));
        painter.drawLine(op.from.x, op.from.y, op.to.x, op.to.y);
        break;
    }
    case DrawKind::Text: {
        QFont font = drawingFont();
        // A record without a positive height gets 13 pixels, since setPixelSize() needs a size
        // above zero.
        font.setPixelSize(op.font.height > 0 ? op.font.height : 13);
        font.setBold(op.font.weight >= FW_BOLD);
        font.setItalic(op.font.italic);
        painter.setFont(font);
        const QRect r = qrect(op.rect);
        if (op.mode == OPAQUE)
            painter.fillRect(r, colour(op.background));
        // The core cut the text for its font model; where the real font is
        // wider the text is cut again to the space the core gave it.
        const int room = std::max(r.width(), static_cast<int>(op.bounds.right - op.rect.left));
        // The room is the wider of the text's rectangle and the distance to the right bound. With
        // a rectangle from 10 to 50 and a bound at 70 the room is 60, so a text of 55 pixels stays
        // whole and one of 65 ends in an ellipsis.
        const QString text = painter.fontMetrics().elidedText(q(op.text), Qt::ElideRight, room);
        painter.setPen(colour(op.colour));
        painter.drawText(QRect(r.left(), r.top(), room, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
    }
    case DrawKind::Image: {
        if (!icon.isNull()) {
            // Smoothed only when made smaller on the device: an icon enlarged
            // (16 pixels on a screen of twice the pixels) keeps its pixels
            // sharp, as the platform enlarges icons.
            const QRect r = qrect(op.rect);
            const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
            // Compares device pixels: an icon 32 wide in a 16 wide rectangle is smoothed at ratio
            // 1, as 32 > 16, but not at ratio 2, where it fits exactly.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, icon.width() > r.width() * ratio);
            painter.drawImage(r, icon);
            break;
        }
        // An icon without pixels (PNG data): a neutral square stands for it.
        const QRect r = qrect(op.rect).adjusted(2, 2, -2, -2);
        painter.fillRect(r, QColor(0x9A, 0xA8, 0xB8));
        painter.setPen(QColor(0x4A, 0x58, 0x68));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    }
    case DrawKind::Blit: break; // the operations it copied follow it
    }
    painter.restore();
}

// A scroll bar control, which records no picture: its track and thumb.
void paintScrollBar(QPainter& painter, HWND bar, const QRect& at)
{
    painter.fillRect(at, QColor(0xE8, 0xE8, 0xE8));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    // A disabled bar or one without a range shows the empty track alone. The range test also keeps
    // the divisions below from a span of zero.
    if (!IsWindowEnabled(bar) || !GetScrollInfo(bar, SB_CTL, &info) || info.nMax <= info.nMin)
        return;
    const double span = info.nMax - info.nMin;
    // In a track 100 high with range 0 to 200, position 50 and page 40, the thumb starts 25 down
    // and is 20 high. It is at least 8 high so that it stays visible, and is cut off at the end of
    // the track.
    const int top = at.top() + static_cast<int>(at.height() * (info.nPos - info.nMin) / span);
    const int height = std::max(8, static_cast<int>(at.height() * static_cast<double>(info.nPage) / span));
    painter.fillRect(QRect(at.left() + 2, top, at.width() - 4, std::min(height, at.bottom() - top)),
                     QColor(0xA0, 0xA0, 0xA0));
}

// The dock's close button goes to the core; the dock closes only when the
// core hid the set.
class CloseFilter : public QObject {
public:
    // The dock is passed as the parent, so the filter lives exactly as long as the dock it
    // watches.
    CloseFilter(PaletteDocks* docks, HWND set, QObject* parent) : QObject(parent), m_docks(docks), m_set(set) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // When the core kept the set open, the event is ignored and swallowed, and the dock stays.
        // Otherwise it goes on to Qt, which closes the dock.
        if (event->type() == QEvent::Close && !m_docks->close(m_set)) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    PaletteDocks* m_docks;
    HWND m_set;
};

} // namespace

PaletteView::PaletteView(HWND set, QWidget* parent) : QWidget(parent), m_set(set)
{
    setObjectName(QStringLiteral("paletteview"));
    setFocusPolicy(Qt::ClickFocus);
}

// Asks for the size of the set's palette area, without its title bar, because the dock draws its
// own title.
QSize PaletteView::sizeHint() const
{
    CAdUiPaletteSet* set = setOf(m_set);
    if (set == nullptr)
        return QWidget::sizeHint();
    const RECT area = set->paletteArea();
    return QSize(area.right - area.left, area.bottom - area.top);
}

// Finds the window under a point of the widget by going through the shown windows backwards, so
// the one painted last, on top, is met first. `local` gets the point in that window's coordinates
// and is left untouched when nothing is hit.
HWND PaletteView::windowAt(QPoint at, POINT& local) const
{
    HWND palette = paletteWindow(m_set);
    const std::vector<HWND> shown = shownWindows(palette);
    for (auto w = shown.rbegin(); w != shown.rend(); ++w) {
        RECT client{};
        GetClientRect(*w, &client);
        const QPoint origin = offsetIn(*w, palette);
        const QPoint p = at - origin;
        if (p.x() >= 0 && p.y() >= 0 && p.x() < client.right && p.y() < client.bottom) {
            local = {p.x(), p.y()};
            return *w;
        }
    }
    return nullptr;
}

// Replays the recorded pictures, parents before children, each moved to its window's corner and
// clipped to its client area. With no palette shown only the background is painted.
void PaletteView::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    HWND paletteHwnd = paletteWindow(m_set);
    for (HWND w : shownWindows(paletteHwnd)) {
        RECT client{};
        GetClientRect(w, &client);
        const QPoint origin = offsetIn(w, paletteHwnd);
        painter.save();
        painter.translate(origin);
        painter.setClipRect(qrect(client));
        if (_wcsicmp(arx::win::className(w).c_str(), L"ScrollBar") == 0)
            paintScrollBar(painter, w, qrect(client));
        for (const arx::win::DrawOp& op : arx::win::windowPicture(w)) {
            QImage icon;
            if (op.kind == arx::win::DrawKind::Image) {
                // Each icon is looked up once in the view's life. A null picture is kept as well,
                // so an icon without pixels is not searched for again at every paint.
                auto [it, made] = m_icons.try_emplace(op.iconId);
                if (made)
                    it->second = iconPicture(w, op.iconId);
                icon = it->second;
            }
            paintOp(painter, op, icon);
        }
        painter.restore();
    }
}

// Remembers the window that took the press, because the release belongs to it wherever the pointer
// is by then. The update at the end shows what the press changed.
void PaletteView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    POINT local{};
    m_pressed = windowAt(event->position().toPoint(), local);
    if (m_pressed != nullptr)
        (void)arx::win::mousePress(m_pressed, local);
    update();
}

void PaletteView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    POINT local{};
    // Qt sends a release between the two clicks, which cleared m_pressed, so the window has to be
    // found again for the release still to come.
    m_pressed = windowAt(event->position().toPoint(), local);
    if (m_pressed != nullptr)
        (void)arx::win::mousePress(m_pressed, local, true);
    update();
}

void PaletteView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    HWND target = m_pressed;
    // Cleared before the core is called, so a press that arrives while the release is being
    // handled is not wiped out afterwards.
    m_pressed = nullptr;
    POINT local{};
    HWND under = windowAt(event->position().toPoint(), local);
    if (target == nullptr)
        target = under;
    // The press may have destroyed its own window, as a button that closes its panel does; the
    // release is then dropped.
    if (target == nullptr || !IsWindow(target))
        return;
    // The release goes to the window pressed, in its own coordinates.
    const QPoint p = event->position().toPoint() - offsetIn(target, paletteWindow(m_set));
    (void)arx::win::mouseRelease(target, {p.x(), p.y()});
    update();
}

void PaletteView::wheelEvent(QWheelEvent* event)
{
    POINT local{};
    HWND target = windowAt(event->position().toPoint(), local);
    if (target == nullptr)
        return;
    // The wheel call gets the point in screen coordinates, unlike press and release: a window at
    // 100 with the pointer 5 inside it gives 105.
    RECT r{};
    GetWindowRect(target, &r);
    (void)arx::win::mouseWheel(target, event->angleDelta().y(), {r.left + local.x, r.top + local.y});
    event->accept();
    update();
}

// Passes the dock's size on to the core's set, which lays out its palettes by it. The title bar's
// height is added because the set counts it in its window while the widget does not; the position
// given is ignored through SWP_NOMOVE.
void PaletteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CAdUiPaletteSet* set = setOf(m_set);
    if (set == nullptr || width() <= 0 || height() <= 0)
        return;
    // The set's title bar is the dock's: the palettes get the widget's size.
    set->SetWindowPos(nullptr, 0, 0, width(), height() + CAdUiPaletteSet::kTitleBarHeight,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    update();
}

QDockWidget* PaletteDocks::dock(HWND set) const
{
    auto it = m_docks.find(set);
    return it == m_docks.end() ? nullptr : it->second;
}

// Follows a window being shown or hidden in the core. For a window that is no palette set,
// changed() does the work: it repaints the view the window lies in and drops docks whose set is
// gone.
void PaletteDocks::shown(HWND hwnd, bool visible)
{
    CAdUiPaletteSet* set = setOf(hwnd);
    if (set == nullptr) {
        changed(hwnd);
        return;
    }
    if (!visible) {
        // While close() is running the dock is left alone, since the close event being handled
        // hides it.
        if (QDockWidget* d = dock(hwnd); d != nullptr && !m_closing)
            d->hide();
        return;
    }
    if (QDockWidget* d = dock(hwnd)) {
        d->show();
        d->widget()->update();
        return;
    }
    open(set);
}

// Goes through all docks for one changed window, and on the way removes those whose set no longer
// exists. A change in any window below a set repaints its view; title and place are renewed only
// when the set's own window changed.
void PaletteDocks::changed(HWND hwnd)
{
    for (auto it = m_docks.begin(); it != m_docks.end();) {
        if (setOf(it->first) == nullptr) {
            // The set's window went: so does its dock.
            it->second->deleteLater();
            // erase() gives the next position, so the loop must not advance again. The dock is
            // deleted later because this can be reached from one of its own event handlers.
            it = m_docks.erase(it);
            continue;
        }
        // The cast holds because open() gives every dock in the map a PaletteView.
        auto* view = static_cast<PaletteView*>(it->second->widget());
        if (within(hwnd, it->first))
            view->update();
        if (hwnd == it->first) {
            it->second->setWindowTitle(q(arx::win::windowText(hwnd)));
            place(setOf(hwnd), it->second);
        }
        ++it;
    }
}

// Makes the dock for a set shown for the first time. It is placed before the signals are
// connected, so that the first placement is not reported back to the core as a move by the person.
void PaletteDocks::open(CAdUiPaletteSet* set)
{
    HWND hwnd = set->m_hWnd;
    auto* d = new QDockWidget(q(arx::win::windowText(hwnd)), m_window);
    // The main window's saved state finds docks by this name, so it is built from the set's title
    // and not from the handle, which differs between runs.
    d->setObjectName(QStringLiteral("palette-") + q(arx::win::windowText(hwnd)));
    QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    const RECT box = set->closeBox();
    // A set without a close box gets a dock without a close button, as close() would have nothing
    // to click.
    if (!IsRectEmpty(&box))
        features |= QDockWidget::DockWidgetClosable;
    d->setFeatures(features);
    d->setAllowedAreas(allowedAreas(set->GetDockingStyle()));
    auto* view = new PaletteView(hwnd, d);
    d->setWidget(view);
    d->installEventFilter(new CloseFilter(this, hwnd, d));
    m_docks[hwnd] = d;

    // The right side is only a starting point that makes the dock part of the window; place() then
    // moves it to where the set says.
    m_placing = true;
    m_window->addDockWidget(Qt::RightDockWidgetArea, d);
    m_placing = false;
    place(set, d);
    d->show();

    // A drag by the person is passed to the core. m_placing shuts out moves made by place(), and
    // comparing the sides keeps the core and the dock from answering each other in circles.
    QObject::connect(d, &QDockWidget::dockLocationChanged, d, [this, hwnd](Qt::DockWidgetArea area) {
        if (CAdUiPaletteSet* s = setOf(hwnd); s != nullptr && !m_placing && dockBarOf(area) != s->GetDockBarID())
            s->DockAt(dockBarOf(area));
    });
    QObject::connect(d, &QDockWidget::topLevelChanged, d, [this, hwnd, d](bool floating) {
        CAdUiPaletteSet* s = setOf(hwnd);
        if (s == nullptr || m_placing)
            return;
        // A dock that stops floating has to be asked for its side; a floating one has none.
        const UINT bar = floating ? AFX_IDW_DOCKBAR_FLOAT : dockBarOf(m_window->dockWidgetArea(d));
        if (bar != s->GetDockBarID())
            s->DockAt(bar);
    });
}

// Moves the dock to where the core has the set, and does nothing when they agree, so that it can
// be called on every change. The size is read first, since moving the dock resizes the view, and
// that in turn resizes the set.
void PaletteDocks::place(CAdUiPaletteSet* set, QDockWidget* d)
{
    RECT r{};
    GetWindowRect(set->m_hWnd, &r);
    m_placing = true;
    if (set->IsFloating()) {
        // The size is set only on the change to floating; a dock that floats already keeps the
        // size the person gave it.
        if (!d->isFloating()) {
            d->setFloating(true);
            d->resize(r.right - r.left, r.bottom - r.top);
        }
    } else if (const Qt::DockWidgetArea area = areaOf(set->GetDockBarID());
               d->isFloating() || m_window->dockWidgetArea(d) != area || d->parentWidget() != m_window) {
        d->setFloating(false);
        m_window->addDockWidget(area, d);
        // Docks at a side share its full height, so only the width can be asked for, and above or
        // below only the height. A set of 200 by 400 becomes 200 wide on the left and 400 high at
        // the top.
        if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
            m_window->resizeDocks({d}, {r.right - r.left}, Qt::Horizontal);
        else
            m_window->resizeDocks({d}, {r.bottom - r.top}, Qt::Vertical);
    }
    m_placing = false;
}

// Asks the core to close the set and returns true when the dock may close as well. A set that is
// already gone has no say, so its dock closes.
bool PaletteDocks::close(HWND set)
{
    CAdUiPaletteSet* s = setOf(set);
    if (s == nullptr)
        return true;
    // The box is read before the click, which goes to its middle: a box from 180 to 196 across and
    // 2 to 18 down is clicked at 188, 10.
    const RECT box = s->closeBox();
    m_closing = true;
    // The dock's close button is the set's close box: the core decides.
    (void)arx::win::click(set, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    m_closing = false;
    // The set's visibility is the core's answer: still shown means that it refused.
    return !IsWindowVisible(set);
}

} // namespace arx::desktop
