// The drawing view: the current space of the current drawing, painted from its
// database at the core's current view. Wheel zooms about the cursor, the
// middle button pans, a double click of it shows the drawing's extents; each
// of these hands a new view to the core, which the view then paints.
#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/pixellayer.h"
#include "desktop/viewtransform.h"
#include "seam/frontend.h"

class AcDbDatabase;
class QPainter;
class QTransform;

namespace arx::desktop {

class DrawingView : public QWidget {
public:
    explicit DrawingView(QWidget* parent = nullptr);
    ~DrawingView() override;

    // The core's current view of the current drawing; nothing without one.
    static std::optional<ViewRecord> coreView();
    // Hands `view` to the core; false when it refuses it.
    static bool setCoreView(const ViewRecord& view);
    // The transform the view paints with now.
    ViewTransform transform() const;

    // Zooms by `factor` about the widget point (x, y), as a wheel step does.
    void zoomAbout(double x, double y, double factor);
    void zoomExtents();
    // Repaints when the core's view changed since the last paint.
    void followCore();

    // The entity of the current space drawn under the pick box about the
    // widget point (x, y), the one on top; 0 for none.
    std::uint64_t entityAt(double x, double y) const;

    // Told the drawing point under the cursor.
    std::function<void(DrawingPoint)> cursorMoved;
    // While the core waits in a selection: a pick (a click on an entity), or
    // a window (dragged left to right) or crossing (right to left).
    std::function<void(const SelectionInput&)> selectionInput;
    // A right click, which stands for Enter.
    std::function<void()> enterPressed;
    // Painted over the drawing, given the transform from drawing
    // coordinates to the widget's pixels (the painter's state is restored
    // after it).
    std::function<void(QPainter&, const QTransform&)> overlay;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::optional<ViewRecord> m_painted;
    bool m_panning = false;
    QPointF m_panFrom;
    bool m_pressed = false;  // the left button is down in a selection
    bool m_dragging = false; // and has moved past the pick box
    QPointF m_dragFrom, m_dragTo;
    PixelLayer m_pixels; // small shapes of the last paint
    // Indexes each drawing as it opens, so that its first paint is quick.
    class IndexOnOpen;
    std::unique_ptr<IndexOnOpen> m_indexOnOpen;
};

// The font texts are drawn in: one with Chinese in it first.
QFont drawingFont();

// The extents of the database's current space; false when it has no entity
// with extents.
bool spaceExtents(AcDbDatabase* db, DrawingPoint& min, DrawingPoint& max);

} // namespace arx::desktop
