// How the drawing view maps drawing coordinates to the widget's pixels.
//
// The core's view record (centre, height, width) decides what is shown: the
// transform fits the record's rectangle into the widget, centred, keeping
// units square. What the person does to the view (wheel, pan, extents)
// becomes a new record the front end hands back to the core; the transform
// itself keeps no view of its own.
#pragma once

namespace arx::desktop {

struct DrawingPoint {
    double x = 0.0;
    double y = 0.0;
};

struct ViewRecord {
    DrawingPoint centre;
    double height = 100.0;
    double width = 100.0;
};

class ViewTransform {
public:
    // Fits `view` into a widget of `widthPx` by `heightPx` pixels.
    ViewTransform(const ViewRecord& view, int widthPx, int heightPx);

    double scale() const { return m_scale; } // pixels per drawing unit
    DrawingPoint toScreen(DrawingPoint p) const;
    DrawingPoint toDrawing(DrawingPoint screen) const;
    // The record of what the widget shows now: the whole widget, so that
    // width / height is the widget's aspect.
    ViewRecord record() const;

    // Zooms by `factor` (> 1 enlarges) keeping the drawing point under the
    // screen point `at` where it is.
    ViewRecord zoomedAbout(DrawingPoint at, double factor) const;
    // Moves the drawing by `dx`, `dy` pixels on the screen.
    ViewRecord panned(double dx, double dy) const;

private:
    DrawingPoint m_centre;
    double m_scale = 1.0;
    double m_widthPx = 1.0;
    double m_heightPx = 1.0;
};

// The view that shows the box [min, max] whole with a margin around it; a
// box of no size (one point) gets a view of `fallbackHeight` about it.
ViewRecord extentsView(DrawingPoint min, DrawingPoint max, int widthPx, int heightPx, double fallbackHeight = 100.0);

// True for a usable view: finite numbers, a positive height and width.
bool usable(const ViewRecord& view);

} // namespace arx::desktop
