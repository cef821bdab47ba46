// The drawing view's transform between drawing units and pixels.
#include "desktop/viewtransform.h"

#include <algorithm>
#include <cmath>

namespace arx::desktop {

namespace {

// The share of the widget the drawing's extents take up.
constexpr double kExtentsFill = 0.9;

} // namespace

// The smaller of the two pixels-per-unit ratios becomes the scale, so the whole view fits and the
// other direction shows more. For 800 by 600 pixels and a view of 100 by 100 units it is min(8, 6)
// = 6.
ViewTransform::ViewTransform(const ViewRecord& view, int widthPx, int heightPx)
    : m_centre(view.centre), m_widthPx(std::max(widthPx, 1)), m_heightPx(std::max(heightPx, 1))
{
    const ViewRecord v = usable(view) ? view : ViewRecord{};
    m_scale = std::min(m_widthPx / v.width, m_heightPx / v.height);
}

DrawingPoint ViewTransform::toScreen(DrawingPoint p) const
{
    // Drawing y grows upwards and pixel y downwards, so the y term is subtracted; toDrawing undoes
    // both steps and must change with it.
    return {(p.x - m_centre.x) * m_scale + m_widthPx / 2.0, m_heightPx / 2.0 - (p.y - m_centre.y) * m_scale};
}

DrawingPoint ViewTransform::toDrawing(DrawingPoint s) const
{
    return {(s.x - m_widthPx / 2.0) / m_scale + m_centre.x, (m_heightPx / 2.0 - s.y) / m_scale + m_centre.y};
}

ViewRecord ViewTransform::record() const { return {m_centre, m_heightPx / m_scale, m_widthPx / m_scale}; }

ViewRecord ViewTransform::zoomedAbout(DrawingPoint at, double factor) const
{
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(factor > 0.0) || !std::isfinite(factor))
        return record();
    const DrawingPoint fixed = toDrawing(at);
    const double scale = m_scale * factor;
    // The new centre puts `fixed` back at the same pixel.
    const DrawingPoint centre{fixed.x - (at.x - m_widthPx / 2.0) / scale, fixed.y + (at.y - m_heightPx / 2.0) / scale};
    return {centre, m_heightPx / scale, m_widthPx / scale};
}

ViewRecord ViewTransform::panned(double dx, double dy) const
{
    ViewRecord r = record();
    // The centre moves against the drag so that the drawing follows it; the y sign differs because
    // pixel y points down.
    r.centre.x -= dx / m_scale;
    r.centre.y += dy / m_scale;
    return r;
}

ViewRecord extentsView(DrawingPoint min, DrawingPoint max, int widthPx, int heightPx, double fallbackHeight)
{
    const double w = std::max(widthPx, 1);
    const double h = std::max(heightPx, 1);
    const DrawingPoint centre{(min.x + max.x) / 2.0, (min.y + max.y) / 2.0};
    double sizeX = std::abs(max.x - min.x);
    double sizeY = std::abs(max.y - min.y);
    // One flat side is fine, since the other sets the scale; only when both are zero, as for a
    // single point, is the fallback needed.
    if (!(sizeX > 0.0) && !(sizeY > 0.0))
        sizeY = fallbackHeight;
    // Units per pixel that fit both sides, then the margin.
    const double unitsPerPixel = std::max(sizeX / w, sizeY / h) / kExtentsFill;
    return {centre, h * unitsPerPixel, w * unitsPerPixel};
}

bool usable(const ViewRecord& view)
{
    return std::isfinite(view.centre.x) && std::isfinite(view.centre.y) && std::isfinite(view.height)
           && std::isfinite(view.width) && view.height > 0.0 && view.width > 0.0;
}

} // namespace arx::desktop
