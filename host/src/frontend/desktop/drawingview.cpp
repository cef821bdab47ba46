// The drawing view's painting and mouse handling.
#include "desktop/drawingview.h"

#include <QCursor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "arx/database.h"
#include "arx/dbents.h"
#include "arx/docman.h"
#include "arx/symtab.h"
#include "arx/view.h"
#include "desktop/aci.h"
#include "desktop/viewindex.h"
#include "seam/frontend.h"

namespace arx::desktop {

namespace {

// Paints the current space and turns the mouse into view changes and selection input. paintEvent
// reads the core's view, makes the drawing-to-pixel transform from it and has Painter draw what
// the view index finds in the visible box. Larger entities go through QPainter, tiny ones and
// small curves onto a pixel layer laid over the rest. entityAt uses the same Painter to find what
// lies under the cursor. The view is kept in the core: zooming and panning write it there and then
// repaint, and m_painted remembers the one last painted for followCore to compare.
const QColor kBackground(33, 40, 48);
// Below this many pixels a text is not drawn.
constexpr double kSmallestText = 1.5;
// An entity whose box is smaller than this many pixels each way is drawn as
// the pixels its box touches (one to four, mostly): its plain-pixel outline
// would not show more.
constexpr double kSmallestShape = 2.0;
// Below this many pixels each way a curve is plotted without smoothing on
// the pixel layer, which is drawn over the rest at the end: its outline,
// arcs within kSmallArcTolerance.
constexpr double kSmallShape = 4.0;
// A view meeting more entities than this draws all its curves so: at that
// density smoothing shows nothing but costs most of the paint.
constexpr std::size_t kDenseView = 20000;
// How far a flattened arc may stray from the true one, in pixels.
constexpr double kArcTolerance = 0.02;
constexpr double kSmallArcTolerance = 0.5;
// Blocks may hold references to further blocks. drawBlock gives up past this depth, which also
// ends a block that leads back to itself.
constexpr int kDeepestBlock = 16;

// How a layer draws its entities. The defaults, colour 7 and visible, serve for a layer the table
// does not have. drawEntity also uses the type to hand a reference's colour and highlight down to
// its block.
struct LayerLook {
    int colour = 7;
    bool hidden = false;
    bool lit = false; // drawn highlighted (a picked entity and what its block holds)
};

const QColor kHighlight(255, 160, 40);
// Half the pick box's side, in pixels.
constexpr int kPickBox = 4;

using Layers = std::unordered_map<std::wstring, LayerLook>;

// Reads the layer table once into a map by name. If the table cannot be opened the map stays empty
// and entities get the default look. The table and each record opened here must be closed again,
// and the iterator is the caller's to delete.
Layers layersOf(AcDbDatabase* db)
{
    Layers layers;
    AcDbLayerTable* table = nullptr;
    if (db->getSymbolTable(table, AcDb::kForRead) != Acad::eOk)
        return layers;
    AcDbSymbolTableIterator* it = nullptr;
    if (table->newIterator(it) == Acad::eOk) {
        for (; !it->done(); it->step()) {
            AcDbSymbolTableRecord* record = nullptr;
            if (it->getRecord(record, AcDb::kForRead) != Acad::eOk)
                continue;
            if (auto* layer = AcDbLayerTableRecord::cast(record))
                layers[layer->getName()] = {layer->colorIndex(), layer->isFrozen() || layer->isOff()};
            record->close();
        }
        delete it;
    }
    table->close();
    return layers;
}

QColor toQColor(int index)
{
    const Rgb c = aciColour(index);
    return {c.r, c.g, c.b};
}

// QTransform multiplies a point from the left, as a row, so the matrix goes in transposed: m(1, 0)
// becomes m12, and the fourth column becomes the shift. Z is dropped, which leaves the view from
// above.
QTransform toQTransform(const AcGeMatrix3d& m) { return {m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3)}; }

// How many chords an arc of `angle` (radians) and `radius` gets: `most`,
// or fewer where fewer keep it within kArcTolerance pixels at
// `pixelsPerUnit`, at least one.
int arcSteps(double angle, double radius, double pixelsPerUnit, int most)
{
    const double r = radius * pixelsPerUnit;
    // Keeps the acos argument below between 0 and 1; a much smaller radius would push it under -1.
    // Written with the negation so that a radius that is not a number also gives one chord.
    if (!(r > kArcTolerance))
        return 1;
    // A chord over the angle `per` strays from its arc by r * (1 - cos(per / 2)), here solved for
    // `per`. At a radius of 10 pixels `per` is about 0.1265, so a full circle needs 50 chords.
    const double per = 2.0 * std::acos(1.0 - kArcTolerance / r);
    const double needed = std::ceil(std::abs(angle) / per);
    // Compared as doubles before the cast, so a count too large for an int, or not a number,
    // becomes `most`.
    return needed < most ? std::max(1, static_cast<int>(needed)) : most;
}

// Points along the arc from `a` to `b` whose bulge is `bulge` (the tangent
// of a quarter of its angle, positive counter-clockwise), `b` excluded.
void addBulgeArc(QPolygonF& points, QPointF a, QPointF b, double bulge, double pixelsPerUnit)
{
    points << a;
    // A straight segment is its start alone. The next segment, or the caller after the last one,
    // supplies the end, so joined segments do not repeat a point.
    if (std::abs(bulge) < 1e-9)
        return;
    // With bulge 1 from (0, 0) to (2, 0) the angle is pi, the radius 1 and the centre (1, 0). The
    // points then run from angle pi to 2 pi, through (1, -1): counter-clockwise, below the chord.
    const double angle = 4.0 * std::atan(bulge);
    const QPointF chord = b - a;
    const double length = std::hypot(chord.x(), chord.y());
    // Equal ends give no direction to find the centre from, and the division by `length` below
    // would fail.
    if (length <= 0.0)
        return;
    const double radius = length / (2.0 * std::sin(std::abs(angle) / 2.0));
    const int steps = arcSteps(angle, radius, pixelsPerUnit,
                               std::max(4, static_cast<int>(std::abs(angle) / (std::numbers::pi / 32.0))));
    if (steps <= 1)
        return;
    // The centre is off the chord's middle: on its left for a positive
    // bulge (the arc turns counter-clockwise), on its right for a negative
    // one; past a half circle (|bulge| > 1) the cosine moves it across.
    const double toCentre = radius * std::cos(angle / 2.0) * (bulge > 0 ? 1.0 : -1.0);
    const QPointF middle = (a + b) / 2.0;
    const QPointF left(-chord.y() / length, chord.x() / length);
    const QPointF centre = middle + left * toCentre;
    const double start = std::atan2(a.y() - centre.y(), a.x() - centre.x());
    // Step 0 is `a`, already added, and the last step is `b`, which is left to the caller.
    for (int i = 1; i < steps; ++i) {
        const double t = start + angle * i / steps;
        points << centre + QPointF(std::cos(t), std::sin(t)) * radius;
    }
}

QPolygonF arcPoints(QPointF centre, double radius, double from, double to, double pixelsPerUnit)
{
    // An arc whose end angle is below its start runs through zero: from 350 to 10 degrees becomes
    // 350 to 370, a sweep of 20. Unlike addBulgeArc, both ends are among the points.
    while (to < from)
        to += 2.0 * std::numbers::pi;
    const double sweep = to - from;
    const int steps =
        arcSteps(sweep, radius, pixelsPerUnit, std::max(8, static_cast<int>(sweep / (std::numbers::pi / 48.0))));
    QPolygonF points;
    for (int i = 0; i <= steps; ++i) {
        const double t = from + sweep * i / steps;
        points << centre + QPointF(std::cos(t), std::sin(t)) * radius;
    }
    return points;
}

// Draws entities through one QPainter at one view. The layers are read when it is constructed, so
// a layer changed later shows only with a new Painter. The QPainter is held by reference and must
// outlive it.
class Painter {
public:
    Painter(QPainter& p, AcDbDatabase* db, const QTransform& world, std::unordered_set<std::uint64_t> lit = {})
        : m_p(p), m_layers(layersOf(db)), m_world(world), m_lit(std::move(lit))
    {
        m_font = drawingFont();
        // A fixed size to measure and draw with; drawLines scales it to the height of each text.
        m_font.setPixelSize(100);
    }

    // Draws what a block holds. `xform` takes the block's units to those of the drawing, and
    // `outer` is the look of the reference that shows it. A block or entity that cannot be opened
    // is passed over and the rest is still drawn.
    void drawBlock(AcDbObjectId blockId, const QTransform& xform, const LayerLook& outer, int depth)
    {
        if (depth > kDeepestBlock)
            return;
        AcDbBlockTableRecord* block = nullptr;
        if (acdbOpenObject(block, blockId, AcDb::kForRead) != Acad::eOk)
            return;
        AcDbBlockTableRecordIterator* it = nullptr;
        if (block->newIterator(it) == Acad::eOk) {
            for (; !it->done(); it->step()) {
                AcDbEntity* entity = nullptr;
                if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
                    continue;
                drawEntity(entity, xform, outer, depth);
                entity->close();
            }
            delete it;
        }
        block->close();
    }

    // Draws one entity of the space on its own.
    void drawTopLevel(AcDbEntity* e) { drawEntity(e, QTransform(), LayerLook{}, 0); }

    // Draws the entities of `space` whose box meets `visible` (in drawing
    // units) in drawing order. Texts below the readable size are left out
    // and shapes smaller than kSmallestShape are the pixels of their box,
    // both without opening the entity.
    void drawSpace(AcDbDatabase* db, AcDbObjectId space, const ViewBox& visible, PixelLayer& pixels)
    {
        // The layer is set only while this method runs. drawDot, drawSmall and plot use it without
        // a test, so they must not be called from outside it; plot inside drawEntity depends on
        // m_plain, which is set only below.
        m_pixels = &pixels;
        ViewIndex& index = ViewIndex::of(db);
        std::vector<const ViewItem*> items;
        index.meeting(space, visible, items);
        // Pixels per drawing unit. The y axis is flipped, so at a scale of 3 the determinant is -9
        // and the root of its absolute value 3.
        const double scale = std::sqrt(std::abs(m_world.determinant()));
        std::vector<LayerLook> looks;
        // An item names its layer by its position in layerNames, so `looks` must keep that order.
        // It saves a search by name for every item.
        looks.reserve(index.layerNames().size());
        for (const std::wstring& name : index.layerNames()) {
            const auto found = m_layers.find(name);
            looks.push_back(found == m_layers.end() ? LayerLook{} : found->second);
        }
        const bool dense = items.size() > kDenseView;
        for (const ViewItem* item : items) {
            const LayerLook& layer = looks[item->layer];
            if (layer.hidden)
                continue;
            // A little under the threshold: the exact test is drawLines'.
            if (item->text && item->textHeight * scale * 1.001 < kSmallestText)
                continue;
            if (item->boxed && !item->text && (item->maxX - item->minX) * scale < kSmallestShape
                && (item->maxY - item->minY) * scale < kSmallestShape) {
                drawDot(*item, layer);
                continue;
            }
            AcDbEntity* entity = nullptr;
            if (acdbOpenObject(entity, item->id, AcDb::kForRead) != Acad::eOk)
                continue;
            const bool small = dense
                               || (item->boxed && (item->maxX - item->minX) * scale < kSmallShape
                                   && (item->maxY - item->minY) * scale < kSmallShape);
            if (!small) {
                drawTopLevel(entity);
            } else if (!drawSmall(entity, layer)) {
                // A reference's curves are plotted too.
                m_plain = true;
                drawTopLevel(entity);
                // Reset before the next entity, or curves inside larger references would lose
                // their smoothing too.
                m_plain = false;
            }
            entity->close();
        }
        flushSmall();
        m_pixels = nullptr;
    }

private:
    // Finds the colour of a top-level entity: highlight first, then 256 for the layer's colour and
    // 0 for the default, as there is no reference around it to take one from.
    QRgb colourOf(int colour, const LayerLook& layer, std::uint64_t handle)
    {
        if (!m_lit.empty() && m_lit.count(handle) != 0)
            return kHighlight.rgb();
        if (colour == 256)
            colour = layer.colour;
        else if (colour == 0)
            colour = LayerLook{}.colour;
        // Guards the cache, which has 257 places. An index outside it goes straight to the table,
        // which answers with white.
        if (colour < 0 || colour >= static_cast<int>(m_rgb.size()))
            return toQColor(colour).rgb();
        if (m_rgb[colour] == 0)
            m_rgb[colour] = toQColor(colour).rgb(); // opaque, so never 0
        return m_rgb[colour];
    }

    // Plots the outline of a small or crowded top-level curve (its widths
    // left out) on the pixel layer; false for kinds drawn otherwise (texts,
    // references, 2-D and 3-D polylines).
    bool drawSmall(AcDbEntity* e, const LayerLook& layer)
    {
        return plot(e, colourOf(e->colorIndex(), layer, e->handle().value()), m_world);
    }

    // Plots the curve `e` in `colour` through `toScreen` on the pixel layer;
    // false for kinds it does not plot.
    bool plot(AcDbEntity* e, QRgb colour, const QTransform& toScreen)
    {
        // Arcs within kSmallArcTolerance rather than kArcTolerance.
        const double ppu = std::sqrt(std::abs(toScreen.determinant())) * kArcTolerance / kSmallArcTolerance;
        // Kept from call to call, so whatever the last curve left must be cleared.
        QPolygonF& points = m_points;
        points.clear();
        if (auto* line = AcDbLine::cast(e)) {
            points << QPointF(line->startPoint().x, line->startPoint().y)
                   << QPointF(line->endPoint().x, line->endPoint().y);
        } else if (auto* pl = AcDbPolyline::cast(e)) {
            const unsigned n = pl->numVerts();
            // Without vertices n - 1 wraps round to the largest unsigned number; the n > 0 in the
            // loop keeps it from being used.
            const unsigned segments = pl->isClosed() ? n : n - 1;
            for (unsigned i = 0; n > 0 && i < segments; ++i) {
                AcGePoint2d a, b;
                double bulge = 0.0;
                // The remainder joins the last vertex of a closed polyline to the first: with four
                // vertices, segment 3 runs from 3 to 0.
                if (pl->getPointAt(i, a) != Acad::eOk || pl->getPointAt((i + 1) % n, b) != Acad::eOk)
                    return false;
                (void)pl->getBulgeAt(i, bulge);
                // `ppu` is the true scale times 0.02 / 0.5, or 0.04. arcSteps, which allows 0.02
                // pixels, so lets the arc stray by half a real pixel and gives fewer chords.
                addBulgeArc(points, QPointF(a.x, a.y), QPointF(b.x, b.y), bulge, ppu);
            }
            // The segments leave out their ends, so the final point is still due: the first vertex
            // again when closed, the last one when open.
            AcGePoint2d last;
            if (n > 0 && pl->getPointAt(pl->isClosed() ? 0 : n - 1, last) == Acad::eOk)
                points << QPointF(last.x, last.y);
        } else if (auto* circle = AcDbCircle::cast(e)) {
            points = arcPoints(QPointF(circle->center().x, circle->center().y), circle->radius(), 0.0,
                               2.0 * std::numbers::pi, ppu);
        } else if (auto* arc = AcDbArc::cast(e)) {
            points = arcPoints(QPointF(arc->center().x, arc->center().y), arc->radius(), arc->startAngle(),
                               arc->endAngle(), ppu);
        } else {
            return false;
        }
        if (points.isEmpty())
            return true; // a polyline of no vertices draws nothing
        // Spelled out: QTransform::map is a call per point.
        const double m11 = toScreen.m11(), m12 = toScreen.m12(), m21 = toScreen.m21(), m22 = toScreen.m22();
        const double dx = toScreen.dx(), dy = toScreen.dy();
        auto map = [&](QPointF p) { return QPointF(m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy); };
        QPointF from = map(points.front());
        // A polyline of one vertex has no segment to plot, so it shows as a dot.
        if (points.size() == 1)
            m_pixels->dot(from, colour);
        for (qsizetype i = 1; i < points.size(); ++i) {
            const QPointF to = map(points[i]);
            m_pixels->line(from, to, colour);
            from = to;
        }
        return true;
    }

    void flushSmall()
    {
        if (m_pixels == nullptr || !m_pixels->used())
            return;
        // The layer is already in the widget's coordinates, so the transform left by the last
        // entity has to come off first.
        m_p.setTransform(QTransform());
        m_p.drawImage(QPointF(0.0, 0.0), m_pixels->image());
    }

    // The pixels a tiny entity's box touches, in its colour.
    void drawDot(const ViewItem& item, const LayerLook& layer)
    {
        // The handle matters only when something is highlighted; colourOf does not look at it
        // otherwise.
        const std::uint64_t handle = m_lit.empty() ? 0 : item.id.handle().value();
        m_pixels->box(m_world.map(QPointF(item.minX, item.minY)), m_world.map(QPointF(item.maxX, item.maxY)),
                      colourOf(item.colour, layer, handle));
    }

    // Works out layer and colour, sets transform and pen, and then draws by kind; a kind with no
    // branch below draws nothing. References call drawBlock, which comes back here one level
    // deeper.
    void drawEntity(AcDbEntity* e, const QTransform& xform, const LayerLook& outer, int depth)
    {
        // Handles are compared at the top level only. Inside a block the highlight comes down from
        // the reference, so a picked reference lights up as a whole.
        const bool lit = outer.lit || (depth == 0 && m_lit.count(e->handle().value()) != 0);
        LayerLook layer = outer;
        const std::wstring layerName = e->layer();
        // Inside a block, layer 0 takes the reference's layer.
        if (depth == 0 || layerName != L"0") {
            const auto found = m_layers.find(layerName);
            layer = found == m_layers.end() ? LayerLook{} : found->second;
        }
        // A reference on a hidden layer ends here too, so nothing of its block is drawn, whatever
        // layers its entities are on.
        if (layer.hidden)
            return;
        int colour = e->colorIndex();
        if (colour == 256)
            colour = layer.colour;
        else if (colour == 0)
            colour = outer.colour;
        const QColor qc = lit ? kHighlight : toQColor(colour);
        // The left factor applies first: block units to drawing units, then to pixels. Swapped,
        // the view's shift would be turned and scaled by the block.
        const QTransform toScreen = xform * m_world;
        // For kinds plot refuses, such as texts and nested references, the ordinary drawing below
        // goes on.
        if (m_plain && depth > 0 && plot(e, qc.rgb(), toScreen))
            return;
        m_p.setTransform(toScreen);
        m_pixelsPerUnit = std::sqrt(std::abs(toScreen.determinant()));
        QPen pen(qc, 0);
        // A cosmetic pen is measured in pixels, so thin lines stay thin at every zoom.
        pen.setCosmetic(true);
        m_p.setPen(pen);
        m_p.setBrush(Qt::NoBrush);

        if (auto* line = AcDbLine::cast(e)) {
            m_p.drawLine(QPointF(line->startPoint().x, line->startPoint().y),
                         QPointF(line->endPoint().x, line->endPoint().y));
        } else if (auto* pl = AcDbPolyline::cast(e)) {
            drawPolyline(*pl, qc);
        } else if (auto* pl2 = AcDb2dPolyline::cast(e)) {
            // The vertices are copied into a light polyline so that drawPolyline serves both
            // kinds. Each goes in at the current end, so one that cannot be read leaves no gap in
            // the numbering.
            AcDbPolyline light;
            for (unsigned i = 0; i < pl2->numVerts(); ++i) {
                AcDbPolylineVertexData v;
                if (pl2->vertexAt(i, v) == Acad::eOk)
                    (void)light.addVertexAt(light.numVerts(), AcGePoint2d(v.position.x, v.position.y), v.bulge,
                                            v.startWidth, v.endWidth);
            }
            light.setClosed(pl2->isClosed());
            drawPolyline(light, qc);
        } else if (auto* pl3 = AcDb3dPolyline::cast(e)) {
            QPolygonF points;
            for (unsigned i = 0; i < pl3->numVerts(); ++i) {
                AcGePoint3d p;
                if (pl3->getPointAt(i, p) == Acad::eOk)
                    points << QPointF(p.x, p.y);
            }
            if (pl3->isClosed() && !points.isEmpty())
                points << points.front();
            m_p.drawPolyline(points);
        } else if (auto* circle = AcDbCircle::cast(e)) {
            const QPointF c(circle->center().x, circle->center().y);
            m_p.drawEllipse(c, circle->radius(), circle->radius());
        } else if (auto* arc = AcDbArc::cast(e)) {
            m_p.drawPolyline(arcPoints(QPointF(arc->center().x, arc->center().y), arc->radius(), arc->startAngle(),
                                       arc->endAngle(), m_pixelsPerUnit));
        } else if (auto* text = AcDbText::cast(e)) {
            drawText(*text, qc);
        } else if (auto* mtext = AcDbMText::cast(e)) {
            drawMText(*mtext, qc);
        } else if (auto* ref = AcDbBlockReference::cast(e)) {
            // The block's own transform comes first, then that of whatever holds the reference.
            // The colour passed on is already resolved, so an entity of colour 0 in the block
            // takes the reference's.
            drawBlock(ref->blockTableRecord(), toQTransform(ref->blockTransform()) * xform, {colour, false, lit},
                      depth + 1);
        }
    }

    void drawPolyline(const AcDbPolyline& pl, const QColor& colour)
    {
        const unsigned n = pl.numVerts();
        if (n == 0)
            return;
        double constant = 0.0;
        // A constant width above zero wins over the widths of single segments: the whole path is
        // then one wide stroke.
        const bool hasConstant = pl.getConstantWidth(constant) == Acad::eOk && constant > 0.0;
        const unsigned segments = pl.isClosed() ? n : n - 1;
        QPolygonF path;
        bool widths = hasConstant;
        for (unsigned i = 0; i < segments; ++i) {
            AcGePoint2d a, b;
            double bulge = 0.0, w0 = 0.0, w1 = 0.0;
            if (pl.getPointAt(i, a) != Acad::eOk || pl.getPointAt((i + 1) % n, b) != Acad::eOk)
                return;
            (void)pl.getBulgeAt(i, bulge);
            if (pl.getWidthsAt(i, w0, w1) == Acad::eOk && (w0 > 0.0 || w1 > 0.0) && !hasConstant) {
                // A segment with a width of its own: drawn as a wide stroke.
                QPolygonF segment;
                addBulgeArc(segment, QPointF(a.x, a.y), QPointF(b.x, b.y), bulge, m_pixelsPerUnit);
                segment << QPointF(b.x, b.y);
                // A tapering segment gets the mean of its two widths: 1 at the start and 3 at the
                // end make a stroke of 2. The width is in drawing units, since this pen is not
                // cosmetic, and grows with the zoom.
                QPen wide(colour, (w0 + w1) / 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
                m_p.setPen(wide);
                m_p.drawPolyline(segment);
                widths = true;
            }
            addBulgeArc(path, QPointF(a.x, a.y), QPointF(b.x, b.y), bulge, m_pixelsPerUnit);
        }
        AcGePoint2d last;
        if (pl.getPointAt(pl.isClosed() ? 0 : n - 1, last) == Acad::eOk)
            path << QPointF(last.x, last.y);
        if (hasConstant) {
            m_p.setPen(QPen(colour, constant, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            m_p.drawPolyline(path);
            return;
        }
        if (!widths) {
            QPen pen(colour, 0);
            pen.setCosmetic(true);
            m_p.setPen(pen);
            m_p.drawPolyline(path);
        }
    }

    // Draws `lines` upright from `origin` (the first line's baseline start)
    // at `height` (capital height in drawing units) and `angle`.
    void drawLines(const std::vector<std::wstring>& lines, QPointF origin, double height, double angle,
                   double widthFactor, double alignX, const QColor& colour)
    {
        if (!(height > 0.0))
            return;
        const QTransform world = m_p.transform();
        // Judged by the height on screen: a text 2 units high at 0.5 pixels per unit is 1 pixel
        // high and is left out.
        if (height * std::sqrt(std::abs(world.determinant())) < kSmallestText)
            return;
        const QFontMetricsF metrics(m_font);
        // Scales the font so that its capital letters, rather than its full line, come out
        // `height` units high.
        const double k = height / metrics.capHeight();
        QTransform t;
        t.translate(origin.x(), origin.y());
        t.rotateRadians(angle);
        // The calls take effect in reverse order: scale, rotate, then move to the origin. The
        // minus turns the font's downward y into the drawing's upward one; without it the world
        // transform's flip would show the text upside down.
        t.scale(k * widthFactor, -k);
        m_p.setTransform(t * world);
        m_p.setFont(m_font);
        m_p.setPen(colour);
        // Baselines lie 5/3 of the capital height apart, so texts 3 units high are spaced 5 units.
        const double step = metrics.capHeight() * 5.0 / 3.0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QString s = QString::fromStdWString(lines[i]);
            const double w = metrics.horizontalAdvance(s);
            // Each line is shifted by its own width: 0 starts it at the origin, 0.5 centres it
            // there and 1 ends it there.
            m_p.drawText(QPointF(-w * alignX, step * static_cast<double>(i)), s);
        }
        // drawLines changed the painter's transform; the entity's own is put back.
        m_p.setTransform(world);
    }

    void drawText(const AcDbText& text, const QColor& colour)
    {
        double alignX = 0.0;
        switch (text.horizontalMode()) {
        case AcDb::kTextCenter:
        case AcDb::kTextMid: alignX = 0.5; break;
        case AcDb::kTextRight: alignX = 1.0; break;
        default: break;
        }
        // A text with default alignment is placed by its position, one aligned otherwise by its
        // alignment point.
        const AcGePoint3d at = text.isDefaultAlignment() ? text.position() : text.alignmentPoint();
        drawLines({text.textStringConst()}, QPointF(at.x, at.y), text.height(), text.rotation(), text.widthFactor(),
                  alignX, colour);
    }

    void drawMText(const AcDbMText& mtext, const QColor& colour)
    {
        // The first line's baseline lies a capital height below the top.
        const double h = mtext.textHeight();
        const double a = mtext.rotation();
        const AcGePoint3d at = mtext.location();
        // One capital height "down" as the text is turned: unrotated the origin is (x, y - h), and
        // at 90 degrees it is (x + h, y).
        const QPointF origin(at.x + h * std::sin(a), at.y - h * std::cos(a));
        std::vector<std::wstring> lines;
        const std::wstring all = mtext.text();
        // Splits at newlines and keeps empty lines, so the lines after them stay in place. A text
        // without a newline is one line, and an empty text one empty line.
        for (std::size_t start = 0;;) {
            const std::size_t nl = all.find(L'\n', start);
            lines.push_back(all.substr(start, nl == std::wstring::npos ? nl : nl - start));
            if (nl == std::wstring::npos)
                break;
            start = nl + 1;
        }
        drawLines(lines, origin, h, a, 1.0, 0.0, colour);
    }

    QPainter& m_p;
    Layers m_layers;
    QTransform m_world;
    std::unordered_set<std::uint64_t> m_lit;
    QFont m_font;
    double m_pixelsPerUnit = 1.0;   // of the entity being drawn
    PixelLayer* m_pixels = nullptr; // small shapes, drawn last over the rest
    QPolygonF m_points;             // scratch of plot
    bool m_plain = false;           // a small reference's curves are plotted
    std::array<QRgb, 257> m_rgb{};  // colour indexes met, 0 until then
};

AcDbDatabase* currentDatabase()
{
    AcApDocument* doc = acDocManagerPtr()->curDocument();
    return doc ? doc->database() : nullptr;
}

AcDbObjectId currentSpace(AcDbDatabase* db) { return db->tilemode() ? db->modelSpaceId() : db->paperSpaceId(); }

// Pixels beyond the widget's edge whose entities are drawn too (smoothed
// strokes reach a pixel past their line).
constexpr double kPaintMargin = 2.0;

// The drawing box shown by the widget rectangle (x0, y0)-(x1, y1), grown by
// `margin` pixels.
ViewBox visibleBox(const ViewTransform& t, double x0, double y0, double x1, double y1, double margin)
{
    // Screen y grows downwards, so the lower edge y1 gives the smaller drawing y. The margin is
    // added in pixels before converting and stays the same at every zoom.
    const DrawingPoint a = t.toDrawing({x0 - margin, y1 + margin});
    const DrawingPoint b = t.toDrawing({x1 + margin, y0 - margin});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace

QFont drawingFont()
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    return font;
}

std::optional<ViewRecord> DrawingView::coreView()
{
    AcDbViewTableRecord record;
    if (acedGetCurrentView(record) != Acad::eOk)
        return std::nullopt;
    return ViewRecord{{record.centerPoint().x, record.centerPoint().y}, record.height(), record.width()};
}

bool DrawingView::setCoreView(const ViewRecord& view)
{
    // The current record is read first and only its centre, height and width replaced, so the
    // view's other settings go back as they were. False means nothing was set, and callers then
    // skip the repaint.
    AcDbViewTableRecord record;
    if (!usable(view) || acedGetCurrentView(record) != Acad::eOk)
        return false;
    if (record.setCenterPoint(AcGePoint2d(view.centre.x, view.centre.y)) != Acad::eOk
        || record.setHeight(view.height) != Acad::eOk || record.setWidth(view.width) != Acad::eOk)
        return false;
    return acedSetCurrentView(&record, nullptr) == Acad::eOk;
}

bool spaceExtents(AcDbDatabase* db, DrawingPoint& min, DrawingPoint& max)
{
    if (db == nullptr)
        return false;
    ViewBox box;
    if (!ViewIndex::of(db).extents(currentSpace(db), box))
        return false;
    min = {box.minX, box.minY};
    max = {box.maxX, box.maxY};
    return true;
}

// Has the view index prepare a document's current space as soon as the document is created, rather
// than when the first paint or pick asks for it.
class DrawingView::IndexOnOpen final : public AcApDocManagerReactor {
public:
    void documentCreated(AcApDocument* doc) override
    {
        if (AcDbDatabase* db = doc != nullptr ? doc->database() : nullptr)
            ViewIndex::of(db).prepare(currentSpace(db));
    }
};

// The manager was given a plain pointer, so the reactor must be taken off its list before the
// member that owns it is freed.
DrawingView::~DrawingView() { acDocManagerPtr()->removeReactor(m_indexOnOpen.get()); }

DrawingView::DrawingView(QWidget* parent) : QWidget(parent), m_indexOnOpen(std::make_unique<IndexOnOpen>())
{
    acDocManagerPtr()->addReactor(m_indexOnOpen.get());
    // Without tracking Qt reports moves only while a button is down, and the pick box and
    // coordinates follow the bare cursor.
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint, so paintEvent has to fill the whole of it, as
    // its fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(200, 150);
}

ViewTransform DrawingView::transform() const { return {coreView().value_or(ViewRecord{}), width(), height()}; }

void DrawingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    // Stored even when there is no view, so that followCore notices when one appears.
    m_painted = coreView();
    AcDbDatabase* db = currentDatabase();
    if (db == nullptr || !m_painted)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ViewTransform t(*m_painted, width(), height());
    const DrawingPoint origin = t.toScreen({0.0, 0.0});
    // Scales and flips y about the place of the drawing's origin. With scale 2 and that origin at
    // pixel (100, 300), the point (10, 20) lands on (120, 260).
    const QTransform world(t.scale(), 0.0, 0.0, -t.scale(), origin.x, origin.y);
    std::unordered_set<std::uint64_t> lit;
    if (auto* selection = dynamic_cast<SelectionModal*>(topModal()))
        for (const std::uint64_t h : selection->pickedHandles())
            lit.insert(h);
    Painter painter(p, db, world, std::move(lit));
    // The layer is made ready for this paint's size and pixel ratio before drawSpace draws on it.
    m_pixels.begin(size(), devicePixelRatioF());
    painter.drawSpace(db, currentSpace(db), visibleBox(t, 0.0, 0.0, width(), height(), kPaintMargin), m_pixels);
    if (overlay) {
        // The overlay is a callback that may change pen, brush or transform; saving keeps that out
        // of what is drawn after it.
        p.save();
        p.setTransform(world);
        overlay(p, world);
        p.restore();
    }

    p.resetTransform();
    if (m_dragging) {
        // Left to right a window (solid), right to left a crossing (dashed).
        const bool crossing = m_dragTo.x() < m_dragFrom.x();
        QPen pen(crossing ? QColor(120, 255, 120) : QColor(120, 160, 255), 0, crossing ? Qt::DashLine : Qt::SolidLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(QColor(crossing ? 0 : 60, crossing ? 120 : 80, crossing ? 0 : 160, 50));
        p.setRenderHint(QPainter::Antialiasing, false);
        // Dragging left or up gives a rectangle of negative size, which is turned round before
        // drawing.
        p.drawRect(QRectF(m_dragFrom, m_dragTo).normalized());
    } else if (dynamic_cast<SelectionModal*>(topModal()) != nullptr && underMouse()) {
        const QPoint at = mapFromGlobal(QCursor::pos());
        p.setPen(QPen(Qt::white, 0));
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRect(at.x() - kPickBox, at.y() - kPickBox, 2 * kPickBox, 2 * kPickBox);
    }
}

std::uint64_t DrawingView::entityAt(double x, double y) const
{
    AcDbDatabase* db = currentDatabase();
    const std::optional<ViewRecord> view = coreView();
    if (db == nullptr || !view)
        return 0;
    // Each entity is drawn alone into the pick box; the last one drawn
    // there (the one on top) is picked.
    const ViewTransform t(*view, width(), height());
    const DrawingPoint origin = t.toScreen({0.0, 0.0});
    const int side = 2 * kPickBox + 1;
    QImage box(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&box);
    // The same view shifted so that (x, y) falls at (4, 4) in an image of 9 by 9 pixels, which is
    // the pick box around the cursor.
    const QTransform world(t.scale(), 0.0, 0.0, -t.scale(), origin.x - x + kPickBox, origin.y - y + kPickBox);
    Painter painter(p, db, world);
    std::uint64_t found = 0;
    std::vector<const ViewItem*> items;
    ViewIndex::of(db).meeting(currentSpace(db),
                              visibleBox(t, x - kPickBox, y - kPickBox, x + kPickBox, y + kPickBox, 1.0), items);
    for (const ViewItem* item : items) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenObject(entity, item->id, AcDb::kForRead) != Acad::eOk)
            continue;
        p.resetTransform();
        // Source mode replaces the pixels. Blending a transparent fill would change nothing, and
        // the previous entity would count as a hit for this one.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(box.rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Drawn as on screen, so an entity on a hidden layer leaves no pixel and cannot be picked,
        // and a reference is hit only where its block draws something.
        painter.drawTopLevel(entity);
        p.end();
        bool hit = false;
        for (int j = 0; j < side && !hit; ++j)
            for (int i = 0; i < side && !hit; ++i)
                hit = qAlpha(box.pixel(i, j)) != 0;
        if (hit)
            found = entity->handle().value();
        // Painter keeps its reference to `p`, so the same object is begun again after the pixels
        // have been read.
        p.begin(&box);
        entity->close();
    }
    return found;
}

void DrawingView::followCore()
{
    const std::optional<ViewRecord> now = coreView();
    // The views are compared only when both exist, so neither is read while empty; two missing
    // views count as the same.
    const bool same = now.has_value() == m_painted.has_value()
                      && (!now
                          || (now->centre.x == m_painted->centre.x && now->centre.y == m_painted->centre.y
                              && now->height == m_painted->height && now->width == m_painted->width));
    if (!same)
        update();
}

void DrawingView::zoomAbout(double x, double y, double factor)
{
    if (setCoreView(transform().zoomedAbout({x, y}, factor)))
        update();
}

void DrawingView::zoomExtents()
{
    DrawingPoint min, max;
    // With no database or no extents the view stays as it is.
    if (!spaceExtents(currentDatabase(), min, max))
        return;
    if (setCoreView(extentsView(min, max, width(), height())))
        update();
}

void DrawingView::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch is 120 units. One notch forward gives the factor 1.25 and two back give
    // 1.25 to the power -2, or 0.64. Finer wheels give fractions of a step.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0.0)
        zoomAbout(event->position().x(), event->position().y(), std::pow(1.25, steps));
    event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (enterPressed)
            enterPressed();
        return;
    }
    // A left press counts only while the core waits for a selection. It starts as a click and
    // turns into a drag once mouseMoveEvent sees it leave the pick box.
    if (event->button() == Qt::LeftButton && dynamic_cast<SelectionModal*>(topModal()) != nullptr) {
        m_pressed = true;
        m_dragFrom = m_dragTo = event->position();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        m_panning = true;
        m_panFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void DrawingView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panning) {
        const QPointF d = event->position() - m_panFrom;
        // Moved along on each event, so `d` is only the step since the last one. Measured from the
        // press, the earlier steps would be added again.
        m_panFrom = event->position();
        if (setCoreView(transform().panned(d.x(), d.y())))
            update();
    }
    if (m_pressed) {
        m_dragTo = event->position();
        const QPointF d = m_dragTo - m_dragFrom;
        // Once a drag, it stays one even if the cursor returns to its start. A shift of 4 pixels
        // is still a click.
        m_dragging = m_dragging || std::abs(d.x()) > kPickBox || std::abs(d.y()) > kPickBox;
    }
    if (dynamic_cast<SelectionModal*>(topModal()) != nullptr)
        update(); // the pick box or the rectangle follows the cursor
    // Without a view transform() falls back to a default record, whose coordinates would mean
    // nothing, so none are reported.
    if (cursorMoved && coreView())
        cursorMoved(transform().toDrawing({event->position().x(), event->position().y()}));
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // The flag is copied and the press ended before selectionInput is called, so whatever that
        // callback sets off finds no press still going on.
        const bool dragged = m_dragging;
        m_pressed = m_dragging = false;
        m_dragTo = event->position();
        update();
        if (!selectionInput)
            return;
        SelectionInput input;
        if (dragged) {
            const ViewTransform t = transform();
            const DrawingPoint a = t.toDrawing({m_dragFrom.x(), m_dragFrom.y()});
            const DrawingPoint b = t.toDrawing({m_dragTo.x(), m_dragTo.y()});
            // The same test as in paintEvent, so the kind sent is the one shown. A drag straight
            // up or down counts as a window.
            input.kind =
                m_dragTo.x() < m_dragFrom.x() ? SelectionInput::Kind::kCrossing : SelectionInput::Kind::kWindow;
            // The corners go in the order of the drag, start and then end, and are not sorted into
            // least and greatest.
            input.corners[0] = a.x;
            input.corners[1] = a.y;
            input.corners[2] = b.x;
            input.corners[3] = b.y;
        } else {
            const std::uint64_t handle = entityAt(m_dragTo.x(), m_dragTo.y());
            // A click that meets no entity sends nothing, and the selection goes on waiting.
            if (handle == 0)
                return;
            input.kind = SelectionInput::Kind::kPick;
            input.handles = {handle};
        }
        selectionInput(input);
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        m_panning = false;
        unsetCursor();
    }
}

void DrawingView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        zoomExtents();
}

} // namespace arx::desktop
