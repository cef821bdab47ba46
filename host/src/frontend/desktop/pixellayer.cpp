// The drawing view's layer of one-pixel lines and dots.
#include "desktop/pixellayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace arx::desktop {

// Draws hard-edged one-pixel marks by writing straight into a premultiplied ARGB image, without a
// painter. begin has to run before any drawing: it sizes and clears the image and sets the raw
// pointer, stride and bounds that the other methods write through. Points arrive in logical
// coordinates and are multiplied by the ratio to give device pixels. The drawing methods cut their
// input to the image before they write, and set m_used once a mark falls inside it. box and line
// store the colour unblended, so a translucent one must already be premultiplied.
void PixelLayer::begin(QSize size, qreal ratio)
{
    // A ratio of zero, below zero or NaN fails the comparison and becomes 1.
    m_ratio = ratio > 0.0 ? ratio : 1.0;
    // Rounding up keeps a partly covered last pixel: a width of 101 at ratio 1.25 is 126.25 and
    // gives 127. The floor of 1 keeps m_width - 1 from going negative for an empty view.
    const QSize device(std::max(1, static_cast<int>(std::ceil(size.width() * m_ratio))),
                       std::max(1, static_cast<int>(std::ceil(size.height() * m_ratio))));
    if (m_image.size() != device)
        m_image = QImage(device, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(m_ratio);
    m_image.fill(Qt::transparent);
    m_bits = reinterpret_cast<QRgb*>(m_image.bits());
    // Counted in pixels rather than bytes, since it is added to a QRgb pointer.
    m_stride = m_image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    m_width = device.width();
    m_height = device.height();
    m_used = false;
}

void PixelLayer::dot(QPointF at, QRgb colour)
{
    const double x = at.x() * m_ratio, y = at.y() * m_ratio;
    // Tested before the conversion to int, which would turn -0.5 into column 0.
    if (!(std::isfinite(x) && std::isfinite(y)) || x < 0.0 || y < 0.0 || x >= m_width || y >= m_height)
        return;
    plot(static_cast<int>(x), static_cast<int>(y), colour);
    m_used = true;
}

void PixelLayer::box(QPointF a, QPointF b, QRgb colour)
{
    const double x0 = std::min(a.x(), b.x()) * m_ratio, x1 = std::max(a.x(), b.x()) * m_ratio;
    const double y0 = std::min(a.y(), b.y()) * m_ratio, y1 = std::max(a.y(), b.y()) * m_ratio;
    if (!(x1 >= 0.0 && y1 >= 0.0 && x0 < m_width && y0 < m_height))
        return; // outside, or not numbers
    // Both edge pixels belong to the box: at ratio 1, x from 2.3 to 5.7 fills columns 2 to 5.
    const int left = std::max(0, static_cast<int>(std::floor(x0)));
    const int top = std::max(0, static_cast<int>(std::floor(y0)));
    const int right = std::min(m_width - 1, static_cast<int>(std::floor(x1)));
    const int bottom = std::min(m_height - 1, static_cast<int>(std::floor(y1)));
    for (int y = top; y <= bottom; ++y)
        std::fill(m_bits + static_cast<qsizetype>(y) * m_stride + left,
                  m_bits + static_cast<qsizetype>(y) * m_stride + right + 1, colour);
    m_used = true;
}

void PixelLayer::line(QPointF a, QPointF b, QRgb colour)
{
    double x0 = a.x() * m_ratio, y0 = a.y() * m_ratio;
    double x1 = b.x() * m_ratio, y1 = b.y() * m_ratio;
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return;
    // Liang and Barsky: the part of the line within the image, so that a
    // line far outside costs nothing and every pixel stepped is inside.
    const double lo[2] = {0.0, 0.0}, hi[2] = {m_width - 1e-6, m_height - 1e-6};
    const double p0[2] = {x0, y0}, d[2] = {x1 - x0, y1 - y0};
    double t0 = 0.0, t1 = 1.0;
    const bool inside = std::min(x0, x1) >= lo[0] && std::max(x0, x1) <= hi[0] && std::min(y0, y1) >= lo[1]
                        && std::max(y0, y1) <= hi[1];
    for (int k = 0; k < 2 && !inside; ++k) {
        // Parallel to this axis's edges: the line is either wholly outside or not limited by them,
        // and dividing by d would fail.
        if (d[k] == 0.0) {
            if (p0[k] < lo[k] || p0[k] > hi[k])
                return;
            continue;
        }
        double ta = (lo[k] - p0[k]) / d[k], tb = (hi[k] - p0[k]) / d[k];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return;
    }
    // Both ends come from p0 and d, which still hold the uncut line.
    x1 = p0[0] + d[0] * t1;
    y1 = p0[1] + d[1] * t1;
    x0 = p0[0] + d[0] * t0;
    y0 = p0[1] + d[1] * t0;
    // Bresenham between the pixels holding the ends, both plotted.
    int x = std::clamp(static_cast<int>(std::floor(x0)), 0, m_width - 1);
    // Rounding in the cut may leave an end just outside; the writes below check nothing.
    int y = std::clamp(static_cast<int>(std::floor(y0)), 0, m_height - 1);
    const int xe = std::clamp(static_cast<int>(std::floor(x1)), 0, m_width - 1);
    const int ye = std::clamp(static_cast<int>(std::floor(y1)), 0, m_height - 1);
    m_used = true;
    if (y == ye) { // outlines are mostly square to the axes
        QRgb* row = m_bits + static_cast<qsizetype>(y) * m_stride;
        std::fill(row + std::min(x, xe), row + std::max(x, xe) + 1, colour);
        return;
    }
    if (x == xe) {
        for (int r = std::min(y, ye); r <= std::max(y, ye); ++r)
            m_bits[static_cast<qsizetype>(r) * m_stride + x] = colour;
        return;
    }
    // From (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2; the pixels are (0,0), (1,0),
    // (2,1) and (3,1).
    const int dx = std::abs(xe - x), dy = -std::abs(ye - y);
    const int sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        m_bits[static_cast<qsizetype>(y) * m_stride + x] = colour;
        if (x == xe && y == ye)
            break;
        // Kept before err changes, so that both tests judge the same value and a diagonal step can
        // move x and y together.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace arx::desktop
