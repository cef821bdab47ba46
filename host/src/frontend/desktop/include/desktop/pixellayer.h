// A layer of one-pixel lines and dots the drawing view puts its small and
// crowded shapes on.
//
// Where a view holds tens of thousands of shapes, a few pixels each, a
// painter's smoothed strokes cost most of the paint and show nothing more
// than plain pixels would. The layer plots them straight into an image of
// the widget's device pixels (lines stepped pixel by pixel, clipped to the
// image first), which the view then draws over the rest at once. Opaque
// colours only; what is not plotted stays transparent.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>

namespace arx::desktop {

class PixelLayer {
public:
    // Makes the layer `size` logical pixels at `ratio` device pixels each,
    // all transparent; the image is kept for the next paint of that size.
    void begin(QSize size, qreal ratio);
    // A line from `a` to `b`, a dot at `at`, and every pixel the box from
    // `a` to `b` touches, in logical pixels.
    void line(QPointF a, QPointF b, QRgb colour);
    void dot(QPointF at, QRgb colour);
    void box(QPointF a, QPointF b, QRgb colour);
    // True once something was plotted since begin().
    bool used() const { return m_used; }
    // The image, at the ratio given to begin() (drawn at (0, 0) it covers
    // the widget).
    const QImage& image() const { return m_image; }

private:
    void plot(int x, int y, QRgb colour)
    {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_bits[static_cast<qsizetype>(y) * m_stride + x] = colour;
    }

    QImage m_image;
    QRgb* m_bits = nullptr;
    qsizetype m_stride = 0; // in pixels
    int m_width = 0, m_height = 0;
    qreal m_ratio = 1.0;
    bool m_used = false;
};

} // namespace arx::desktop
