// The export preview's overlay: an export's features painted over the
// drawing view in colours of their own kind, with their names and a legend.
//
// Planning boundaries are green dashed outlines, buildings orange and
// translucent, basements blue and hatched, outlines of another type grey and
// dotted; the rings of a feature with a finding are outlined in red over its
// own colours. The rings are placed through the view's transform; pens,
// hatching, names and the legend keep their size in pixels at any zoom.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <set>
#include <utility>
#include <vector>

#include "batch/preview.h"

class QPainter;
class QRect;
class QTransform;

namespace arx::desktop {

// A feature kind as the window names it, in the host's language.
QString kindLabel(batch::PreviewFeature::Kind kind);
// The colour a feature of `kind` is painted in.
QColor overlayColour(batch::PreviewFeature::Kind kind);
// The colour of the outlines of features with findings.
QColor findingColour();

// Where a ring's name goes: the centroid of its area, or the middle of its
// positions' bounding box for a ring of no area; (0, 0) for no positions.
QPointF ringCentre(const std::vector<std::pair<double, double>>& ring);

// Paints `preview`'s features with `world` taking drawing coordinates to
// the painter's device: `flagged` holds the indexes of the features with
// findings, `chosen` the one to stand out (-1 for none); the legend goes in
// the top left corner of `area`. The painter's transform is the identity
// when it returns.
void paintPreviewOverlay(QPainter& p, const QTransform& world, const batch::Preview& preview,
                         const std::set<int>& flagged, int chosen, const QRect& area);

} // namespace arx::desktop
