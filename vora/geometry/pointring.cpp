// Point rings: vertices in order, arcs replaced by equally spaced samples.
#include "geometry/pointring.h"

#include <cmath>
#include <vector>

#include "arx/ge.h"

namespace {

// A bulge of smaller magnitude than this is a straight segment.
constexpr double kStraightBulge = 1e-4;
// Chooses the second formula of the step-count measure (bulges past a half
// circle, and the band just above 1 where asin would have no answer).
constexpr double kSemicircleBranch = 1.0001;
// The measure's pi is written with five decimals on purpose: the counts of
// existing exports were made with it.
constexpr double kMeasurePi = 3.14159;
constexpr double kUnitsPerStep = 5.0;
constexpr int kMinSteps = 10;

AcGePoint3d flat(const AcGePoint3d& p) { return AcGePoint3d(p.x, p.y, 0.0); }

bool containsPoint(const AcGePoint3dArray& points, const AcGePoint3d& p)
{
    // Points within the tolerance's distance are within it in x and y too:
    // the cheap test turns most points away before the distance is taken.
    const double tol = AcGeContext::gTol.equalPoint();
    for (int i = 0; i < points.length(); ++i) {
        const AcGePoint3d& q = points[i];
        if (std::fabs(q.x - p.x) > tol || std::fabs(q.y - p.y) > tol)
            continue;
        if (q == p)
            return true;
    }
    return false;
}

} // namespace

int arcStepCount(const AcGePoint3d& start, const AcGePoint3d& end, double bulge)
{
    const double b = std::fabs(bulge);
    const double h = 0.5 * acutDistance(asDblArray(start), asDblArray(end));
    const double s = h * b;
    const double r = (s * s + h * h) / (2.0 * s);
    double measure;
    if (b < kSemicircleBranch)
        measure = 2.0 * r * std::asin(s / r);
    else
        measure = 2.0 * r * (kMeasurePi - 2.0 * std::atan(b));
    if (std::isnan(measure))
        return kMinSteps;
    const double steps = std::trunc(measure / kUnitsPerStep);
    if (!(steps >= kMinSteps))
        return kMinSteps;
    // A chord of astronomic length cannot give a usable count; keep it finite.
    if (steps > 1e6)
        return 1000000;
    return static_cast<int>(steps);
}

void sampleArc(AcGePoint3dArray& points, const AcGePoint3d& start, const AcGePoint3d& end, double bulge, int steps)
{
    // Equal angles about the centre are equal arc lengths. Turning the start
    // about the centre keeps the samples on one circle to the last bit, and
    // the first sample is the start itself rather than a point recomputed
    // from it (a round trip through sine and cosine would move it by 1e-15).
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double offset = (1.0 - bulge * bulge) / (4.0 * bulge);
    const double cx = start.x + 0.5 * dx - offset * dy;
    const double cy = start.y + 0.5 * dy + offset * dx;
    const double vx = start.x - cx;
    const double vy = start.y - cy;
    const double sweep = 4.0 * std::atan(bulge);
    points.append(AcGePoint3d(start.x, start.y, 0.0));
    for (int i = 1; i < steps; ++i) {
        const double angle = sweep * i / steps;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        points.append(AcGePoint3d(cx + c * vx - s * vy, cy + s * vx + c * vy, 0.0));
    }
    points.append(AcGePoint3d(end.x, end.y, 0.0));
}

int polylineToRing(const AcDbPolyline& polyline, AcGePoint3dArray& points)
{
    std::vector<AcGePoint3d> vertices;
    std::vector<double> bulges;
    const unsigned int count = polyline.numVerts();
    vertices.reserve(count + 1);
    bulges.reserve(count + 1);
    for (unsigned int i = 0; i < count; ++i) {
        AcGePoint3d p;
        double b = 0.0;
        polyline.getPointAt(i, p);
        polyline.getBulgeAt(i, b);
        vertices.push_back(p);
        bulges.push_back(b);
    }
    const bool closed = polyline.isClosed();
    if (closed && count > 0) {
        vertices.push_back(vertices.front());
        bulges.push_back(0.0);
    }

    const size_t n = vertices.size();
    if (n < 2)
        return 0;

    AcGePoint3dArray samples;
    for (size_t k = 0; k + 1 < n; ++k) {
        const double b = bulges[k];
        if (std::fabs(b) < kStraightBulge) {
            points.append(flat(vertices[k]));
            continue;
        }
        const AcGePoint3d a = flat(vertices[k]);
        const AcGePoint3d e = flat(vertices[k + 1]);
        const int steps = arcStepCount(a, e, b);
        samples.setLogicalLength(0);
        sampleArc(samples, vertices[k], vertices[k + 1], b, steps);
        // The arc's end is not taken from the samples: it enters as the start
        // of the next segment or as the final vertex.
        for (int i = 0; i < steps; ++i) {
            const AcGePoint3d p = flat(samples[i]);
            if (!containsPoint(points, p))
                points.append(p);
        }
    }

    const AcGePoint3d last = flat(vertices[n - 1]);
    if (!containsPoint(points, last))
        points.append(last);
    if (closed)
        points.append(AcGePoint3d(points.first()));
    return points.length();
}
