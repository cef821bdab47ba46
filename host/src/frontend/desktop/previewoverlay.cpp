// The export preview's overlay painting.
#include "desktop/previewoverlay.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "base/tr.h"
#include "desktop/drawingview.h"

namespace arx::desktop {

namespace {

using Kind = batch::PreviewFeature::Kind;

// Paints the features of an export preview, their names and a legend through a painter. Each
// feature's rings become a path in drawing coordinates, which the world transform maps to device
// pixels; everything after that works in pixels. The order of painting decides what stays visible:
// fills by kind, then the outlines of flagged and chosen features, then names, then the legend. A
// feature is known by its position in the preview's list, which the paths, the flagged set and the
// chosen number share. The painter's transform, pen, brush and font are changed and not put back.
constexpr int kLabelPixels = 13;

// The feature's rings as one path in drawing coordinates; a ring inside
// another is a hole.
QPainterPath pathOf(const batch::PreviewFeature& f)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const auto& ring : f.rings) {
        if (ring.empty())
            continue;
        QPolygonF polygon;
        for (const auto& [x, y] : ring)
            polygon << QPointF(x, y);
        // An open ring would be filled but drawn without its last edge, so the first point is
        // repeated.
        if (polygon.front() != polygon.back())
            polygon << polygon.front();
        path.addPolygon(polygon);
    }
    return path;
}

// A cosmetic pen keeps its width in pixels under any transform. Flat caps stop dashes from growing
// into their gaps.
QPen pixelPen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(colour, width, style, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    return pen;
}

// Every kind sets both brush and pen, so nothing carries over from the feature painted before. The
// legend draws its samples through here too and so matches the drawing.
void paintFeature(QPainter& p, const QPainterPath& path, Kind kind)
{
    const QColor colour = overlayColour(kind);
    QColor fill = colour;
    switch (kind) {
    case Kind::kBoundary:
        p.setBrush(Qt::NoBrush);
        p.setPen(pixelPen(colour, 2.0, Qt::DashLine));
        break;
    case Kind::kBuilding:
        fill.setAlpha(90);
        p.setBrush(fill);
        p.setPen(pixelPen(colour, 2.0));
        break;
    case Kind::kBasement:
        // Two passes: a pale wash without an outline, then hatching with one by the drawPath at
        // the end. A pattern brush colours only its strokes, so the wash is what tints the space
        // between them.
        fill.setAlpha(40);
        p.setBrush(fill);
        p.setPen(Qt::NoPen);
        p.drawPath(path);
        fill.setAlpha(170);
        p.setBrush(QBrush(fill, Qt::BDiagPattern));
        p.setPen(pixelPen(colour, 1.5));
        break;
    case Kind::kOther:
        p.setBrush(Qt::NoBrush);
        p.setPen(pixelPen(colour, 1.5, Qt::DotLine));
        break;
    }
    p.drawPath(path);
}

// A name in white with a dark rim, centred on `at` (device pixels).
void paintLabel(QPainter& p, const QString& text, QPointF at, const QFont& font)
{
    const QFontMetricsF metrics(font);
    QPainterPath path;
    // addText takes the left end of the baseline. As y grows downwards, the baseline lies half a
    // capital's height below the centre: with capitals 10 high and a centre at 100 it is at 105.
    path.addText(at.x() - metrics.horizontalAdvance(text) / 2.0, at.y() + metrics.capHeight() / 2.0, font, text);
    p.setBrush(Qt::NoBrush);
    // The rim goes first and the white fill covers its inner half, which leaves 1.5 of the 3
    // pixels showing around the letters.
    p.setPen(QPen(QColor(0, 0, 0, 200), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
}

void paintLegend(QPainter& p, const batch::Preview& preview, const QRect& area, const QFont& font)
{
    const QFontMetricsF metrics(font);
    struct Row {
        QString text;
        Kind kind;
        // When set, the row shows the finding outline and its kind is not used.
        bool finding;
    };
    const Row rows[] = {
        {kindLabel(Kind::kBoundary), Kind::kBoundary, false},
        {kindLabel(Kind::kBuilding), Kind::kBuilding, false},
        {kindLabel(Kind::kBasement), Kind::kBasement, false},
        {QString::fromWCharArray(arx::tr(L"finding")), Kind::kOther, true},
    };
    const QString title = QString::fromStdString(preview.code + " " + preview.name).trimmed();
    const double line = metrics.height() + 4.0;
    const double swatch = 22.0;
    // The box is as wide as the longest of the title and the rows, each row counting its swatch
    // and an 8 pixel gap.
    double width = metrics.horizontalAdvance(title);
    for (const Row& r : rows)
        width = std::max(width, swatch + 8.0 + metrics.horizontalAdvance(r.text));
    // One line more than the rows, for the title. With a line of 20 and four rows the height is 5
    // * 20 + 8 = 108.
    const QRectF box(area.left() + 10.0, area.top() + 10.0, width + 16.0, line * (std::size(rows) + 1) + 8.0);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.0));
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawRoundedRect(box, 4.0, 4.0);
    p.setFont(font);
    p.setPen(Qt::white);
    double y = box.top() + 4.0;
    p.drawText(QRectF(box.left() + 8.0, y, width, line), Qt::AlignVCenter | Qt::AlignLeft, title);
    for (const Row& r : rows) {
        y += line;
        const QRectF sample(box.left() + 8.0, y + 3.0, swatch, line - 6.0);
        QPainterPath path;
        path.addRect(sample);
        if (r.finding) {
            p.setBrush(Qt::NoBrush);
            p.setPen(pixelPen(findingColour(), 3.0));
            p.drawPath(path);
        } else {
            paintFeature(p, path, r.kind);
        }
        // Text is drawn with the pen, which the sample has just changed.
        p.setPen(Qt::white);
        p.drawText(QRectF(sample.right() + 8.0, y, width, line), Qt::AlignVCenter | Qt::AlignLeft, r.text);
    }
}

} // namespace

// kOther has no wording of its own here and takes the text of kindName, read as UTF-8.
QString kindLabel(Kind kind)
{
    switch (kind) {
    case Kind::kBoundary: return QString::fromWCharArray(arx::tr(L"planning boundary"));
    case Kind::kBuilding: return QString::fromWCharArray(arx::tr(L"building"));
    case Kind::kBasement: return QString::fromWCharArray(arx::tr(L"basement"));
    case Kind::kOther: break;
    }
    return QString::fromUtf8(batch::kindName(kind));
}

// Gives the opaque base colour; paintFeature lowers the alpha for fills. kOther leaves the switch
// and gets the grey.
QColor overlayColour(Kind kind)
{
    switch (kind) {
    case Kind::kBoundary: return {60, 220, 110};
    case Kind::kBuilding: return {255, 140, 30};
    case Kind::kBasement: return {70, 150, 255};
    case Kind::kOther: break;
    }
    return {190, 190, 190};
}

QColor findingColour() { return {255, 40, 40}; }

// An empty ring gives the origin. The ring may be open or closed: the index wraps round to the
// first point, and a repeated last point adds a cross product of zero.
QPointF ringCentre(const std::vector<std::pair<double, double>>& ring)
{
    if (ring.empty())
        return {};
    // The shoelace centroid, taken about the first position so that far
    // coordinates lose no precision.
    const double x0 = ring.front().first, y0 = ring.front().second;
    double area = 0.0, cx = 0.0, cy = 0.0;
    double minX = x0, maxX = x0, minY = y0, maxY = y0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& [ax, ay] = ring[i];
        const auto& [bx, by] = ring[(i + 1) % ring.size()];
        minX = std::min(minX, ax);
        maxX = std::max(maxX, ax);
        minY = std::min(minY, ay);
        maxY = std::max(maxY, ay);
        const double x1 = ax - x0, y1 = ay - y0, x2 = bx - x0, y2 = by - y0;
        const double cross = x1 * y2 - x2 * y1;
        // Sums to twice the signed area, hence the 3 rather than 6 in the divisor below. For the
        // square from (10,10) to (14,14) it is 32 and cx is 192, so x is 10 + 192 / 96 = 12. The
        // direction of the ring does not matter, as the signs cancel.
        area += cross;
        cx += (x1 + x2) * cross;
        cy += (y1 + y2) * cross;
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    // A ring without real area, such as a single point or a straight line, would divide by nearly
    // zero; the middle of its bounds serves instead. The limit scales with the ring's size.
    if (!(std::abs(area) > 1e-12 * extent * extent))
        return {(minX + maxX) / 2.0, (minY + maxY) / 2.0};
    return {x0 + cx / (3.0 * area), y0 + cy / (3.0 * area)};
}

// The area only places the legend, at its top left corner. A chosen number that matches no
// feature, such as -1, highlights nothing.
void paintPreviewOverlay(QPainter& p, const QTransform& world, const batch::Preview& preview,
                         const std::set<int>& flagged, int chosen, const QRect& area)
{
    // Paths go to device pixels first, so that dashes and hatching keep
    // their size whatever the zoom.
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing);
    std::vector<QPainterPath> paths;
    paths.reserve(preview.features.size());
    for (const batch::PreviewFeature& f : preview.features)
        paths.push_back(world.map(pathOf(f)));

    // Boundaries underneath, basements over them, buildings on top.
    for (const Kind kind : {Kind::kBoundary, Kind::kOther, Kind::kBasement, Kind::kBuilding})
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (preview.features[i].kind == kind)
                paintFeature(p, paths[i], kind);

    // Without this the outlines below would fill their paths again with the last feature's brush.
    p.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const int index = static_cast<int>(i);
        const bool isFlagged = flagged.count(index) != 0;
        if (!isFlagged && index != chosen)
            continue;
        // A finding's colour wins over the kind's even on the chosen feature, which then shows
        // only by its wider pen.
        const QColor colour = isFlagged ? findingColour() : overlayColour(preview.features[i].kind);
        p.setPen(pixelPen(colour, index == chosen ? 5.0 : 3.0));
        p.drawPath(paths[i]);
    }

    QFont font = drawingFont();
    font.setPixelSize(kLabelPixels);
    for (const batch::PreviewFeature& f : preview.features) {
        if (f.rings.empty() || f.name.empty())
            continue;
        // Found in drawing coordinates from the first ring alone, then mapped; holes do not shift
        // the name.
        const QPointF centre = ringCentre(f.rings.front());
        paintLabel(p, QString::fromStdString(f.name), world.map(centre), font);
    }
    paintLegend(p, preview, area, font);
}

} // namespace arx::desktop
