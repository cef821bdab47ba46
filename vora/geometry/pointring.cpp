// Point rings: vertices in order, arcs replaced by equally spaced samples.
#include "geometry/pointring.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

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

static_assert(std::is_trivially_copyable_v<AcGePoint3d>, "ring points are moved as bytes");

// Memory asked for without exceptions: null when there is none (or the byte
// count itself would not fit).
template <class T>
T* allocateArray(size_t count)
{
    if (count > std::numeric_limits<size_t>::max() / sizeof(T))
        return nullptr;
    return static_cast<T*>(std::malloc(count * sizeof(T)));
}

// The points of one arc at equal angles about its centre, which are equal
// arc lengths. Turning the start about the centre keeps the samples on one
// circle to the last bit, and the first sample is the start itself rather
// than a point recomputed from it (a round trip through sine and cosine would
// move it by 1e-15).
struct ArcSampler {
    ArcSampler(const AcGePoint3d& start, double bulge, const AcGePoint3d& end, int steps)
        : m_start(start), m_steps(steps), m_sweep(4.0 * std::atan(bulge))
    {
        const double dx = end.x - start.x;
        const double dy = end.y - start.y;
        const double offset = (1.0 - bulge * bulge) / (4.0 * bulge);
        m_cx = start.x + 0.5 * dx - offset * dy;
        m_cy = start.y + 0.5 * dy + offset * dx;
        m_vx = start.x - m_cx;
        m_vy = start.y - m_cy;
    }
    // Sample i of 0 .. steps - 1 (the end is not among them).
    AcGePoint3d at(int i) const
    {
        if (i == 0)
            return AcGePoint3d(m_start.x, m_start.y, 0.0);
        const double angle = m_sweep * i / m_steps;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        return AcGePoint3d(m_cx + c * m_vx - s * m_vy, m_cy + s * m_vx + c * m_vy, 0.0);
    }

    AcGePoint3d m_start;
    int m_steps;
    double m_sweep;
    double m_cx = 0.0, m_cy = 0.0, m_vx = 0.0, m_vy = 0.0;
};

// The points of the ring so far, found by where they are: a hash of square
// cells whose side is a power of two between 512 and 1024 tolerances. Two
// points within the tolerance of each other lie in the same or in
// neighbouring cells, so a point is looked for in its own cell and in those
// of the eight around it whose edge it is near, and compared there with the
// host's own equality: the answer is that of comparing with every point of
// the ring. Dividing by a power of two is exact, so the cells are exact too; a coordinate so large that its cell
// number is infinite shares that cell with all others as large (slow, but
// right). A point that is not finite equals no point and is not indexed.
// A tolerance that is not a positive number makes the index compare with
// every point.
class PointIndex {
public:
    PointIndex(const RingPoints& points) : m_points(points) {}
    PointIndex(const PointIndex&) = delete;
    PointIndex& operator=(const PointIndex&) = delete;
    ~PointIndex()
    {
        if (m_slots != m_inlineSlots)
            std::free(m_slots);
        if (m_next != m_inlineNext)
            std::free(m_next);
    }

    // Room for `count` points in all; false when memory runs out.
    bool reserve(size_t count)
    {
        const double tol = AcGeContext::gTol.equalPoint();
        if (!(tol > 0.0) || !std::isfinite(tol) || count > static_cast<size_t>(std::numeric_limits<int>::max()))
            return true; // every point is compared, nothing to index
        // tol = f * 2^exponent with f in [0.5, 1): cells of side
        // 2^(exponent + 10) are more than 512 tolerances wide, so a point is
        // rarely near enough to an edge for a neighbouring cell to matter.
        int exponent = 0;
        std::frexp(tol, &exponent);
        if (exponent + 10 > 1000)
            return true;
        m_scale = std::ldexp(1.0, -exponent - 10);
        // Twice the tolerance in cell units: a margin that no rounding of a
        // difference or a distance can cross.
        m_reach = 2.0 * tol * m_scale;
        size_t slots = 16;
        while (slots < 2 * count) {
            if (slots > std::numeric_limits<size_t>::max() / 4)
                return false;
            slots *= 2;
        }
        // The rings of most outlines are short: their index stays in the
        // index itself, and only longer rings ask for memory.
        m_slots = slots <= kInlineSlots ? m_inlineSlots : allocateArray<Slot>(slots);
        m_next = count <= kInlinePoints ? m_inlineNext : allocateArray<int>(count);
        if (m_slots == nullptr || m_next == nullptr)
            return false;
        for (size_t i = 0; i < slots; ++i)
            m_slots[i].head = -1;
        m_mask = slots - 1;
        return true;
    }

    // True when a point equal to `p` stands anywhere among the points.
    bool contains(const AcGePoint3d& p) const
    {
        if (m_slots == nullptr)
            return containsByScan(p);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        const double fx = p.x * m_scale;
        const double fy = p.y * m_scale;
        const double kx = std::floor(fx) + 0.0;
        const double ky = std::floor(fy) + 0.0;
        // Where the point lies in its cell (exact: the fraction of a double
        // is a double). The cells beside it are looked at only when the
        // point is within the margin of their edge. Past 2^53 cells are no
        // wider than a double's spacing and two coordinates within the
        // tolerance are one double; an infinite cell number (a coordinate
        // near the largest doubles) has a fraction that is no number, and
        // such points are all in the one cell.
        const double ox = fx - kx;
        const double oy = fy - ky;
        const double x0 = ox < m_reach ? -1.0 : 0.0;
        const double x1 = ox > 1.0 - m_reach ? 1.0 : 0.0;
        const double y0 = oy < m_reach ? -1.0 : 0.0;
        const double y1 = oy > 1.0 - m_reach ? 1.0 : 0.0;
        for (double dx = x0; dx <= x1; dx += 1.0)
            for (double dy = y0; dy <= y1; dy += 1.0)
                for (int i = m_slots[find(kx + dx, ky + dy)].head; i >= 0; i = m_next[i])
                    if (m_points[i] == p)
                        return true;
        return false;
    }

    // Indexes point `i` of the points (appended last).
    void add(int i)
    {
        if (m_slots == nullptr)
            return;
        const AcGePoint3d& p = m_points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        Slot& slot = m_slots[find(cell(p.x), cell(p.y))];
        slot.kx = cell(p.x);
        slot.ky = cell(p.y);
        m_next[i] = slot.head;
        slot.head = i;
    }

private:
    struct Slot {
        double kx;
        double ky;
        int head; // the latest point of the cell, -1 for an empty slot
    };

    // The cell number of a coordinate; minus zero made plus zero, so that
    // equal cells have equal bits.
    double cell(double v) const { return std::floor(v * m_scale) + 0.0; }

    static std::uint64_t mix(std::uint64_t h)
    {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }

    // The slot of a cell, or the empty one where it would go.
    size_t find(double kx, double ky) const
    {
        std::uint64_t bx = 0, by = 0;
        std::memcpy(&bx, &kx, sizeof bx);
        std::memcpy(&by, &ky, sizeof by);
        size_t i = static_cast<size_t>(mix(bx ^ mix(by))) & m_mask;
        while (m_slots[i].head >= 0 && !(m_slots[i].kx == kx && m_slots[i].ky == ky))
            i = (i + 1) & m_mask;
        return i;
    }

    bool containsByScan(const AcGePoint3d& p) const
    {
        for (int i = 0; i < m_points.length(); ++i)
            if (m_points[i] == p)
                return true;
        return false;
    }

    static constexpr size_t kInlinePoints = 128;
    static constexpr size_t kInlineSlots = 2 * kInlinePoints;

    const RingPoints& m_points;
    Slot m_inlineSlots[kInlineSlots];
    int m_inlineNext[kInlinePoints];
    Slot* m_slots = nullptr;
    int* m_next = nullptr;
    size_t m_mask = 0;
    double m_scale = 1.0;
    double m_reach = 0.0;
};

} // namespace

RingPoints::~RingPoints() { std::free(m_points); }

bool RingPoints::reserve(size_t count)
{
    if (count <= m_capacity)
        return true;
    if (count > std::numeric_limits<size_t>::max() / sizeof(AcGePoint3d))
        return false;
    void* grown = std::realloc(m_points, count * sizeof(AcGePoint3d));
    if (grown == nullptr)
        return false;
    m_points = static_cast<AcGePoint3d*>(grown);
    m_capacity = count;
    return true;
}

bool RingPoints::append(const AcGePoint3d& p)
{
    if (m_length == m_capacity && !reserve(m_capacity < 8 ? 16 : 2 * m_capacity))
        return false;
    m_points[m_length++] = p;
    return true;
}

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
    if (steps > static_cast<double>(std::numeric_limits<int>::max()))
        return kRingFailed;
    return static_cast<int>(steps);
}

void sampleArc(AcGePoint3dArray& points, const AcGePoint3d& start, const AcGePoint3d& end, double bulge, int steps)
{
    const ArcSampler arc(start, bulge, end, steps);
    for (int i = 0; i < steps; ++i)
        points.append(arc.at(i));
    points.append(AcGePoint3d(end.x, end.y, 0.0));
}

int buildPointRing(const AcDbPolyline& polyline, RingPoints& points)
{
    points.clear();
    // Vertices and bulges in memory of their own, like the ring: one entry
    // per vertex, and one more for the closing segment.
    struct Segment {
        AcGePoint3d start;
        double bulge;
        int steps; // 0 for a straight segment
    };
    const unsigned int count = polyline.numVerts();
    const bool closed = polyline.isClosed();
    const size_t n = count + (closed && count > 0 ? 1 : 0);
    if (n < 2)
        return 0;
    // A short polyline's segments stay on the stack.
    constexpr size_t kInlineSegments = 32;
    Segment inlineSegments[kInlineSegments];
    Segment* segments = n <= kInlineSegments ? inlineSegments : allocateArray<Segment>(n);
    if (segments == nullptr)
        return kRingFailed;
    auto freeSegments = [&] {
        if (segments != inlineSegments)
            std::free(segments);
    };
    // Seen from above, a polyline whose normal points down is its own
    // coordinate system mirrored: its arcs turn against their bulges' sign.
    const bool mirrored = polyline.normal().z < 0.0;
    for (unsigned int i = 0; i < count; ++i) {
        AcGePoint3d p;
        double b = 0.0;
        polyline.getPointAt(i, p);
        polyline.getBulgeAt(i, b);
        segments[i] = {p, mirrored ? -b : b, 0};
    }
    if (closed)
        segments[count] = {segments[0].start, 0.0, 0};

    // Every step count first: the ring's length is known before any point
    // is made, and a ring too long for an int is refused before it is.
    long long total = 2; // the final vertex and the closing point
    bool fits = true;
    for (size_t k = 0; k + 1 < n && fits; ++k) {
        Segment& segment = segments[k];
        if (std::fabs(segment.bulge) < kStraightBulge) {
            total += 1;
            continue;
        }
        segment.steps = arcStepCount(flat(segment.start), flat(segments[k + 1].start), segment.bulge);
        fits = segment.steps != kRingFailed;
        total += segment.steps;
        fits = fits && total <= std::numeric_limits<int>::max();
    }
    PointIndex index(points);
    if (!fits || !points.reserve(static_cast<size_t>(total)) || !index.reserve(static_cast<size_t>(total))) {
        freeSegments();
        return kRingFailed;
    }

    // The room is there: no append below fails.
    auto appendIndexed = [&](const AcGePoint3d& p) {
        points.append(p);
        index.add(points.length() - 1);
    };
    for (size_t k = 0; k + 1 < n; ++k) {
        const Segment& segment = segments[k];
        if (segment.steps == 0) {
            appendIndexed(flat(segment.start));
            continue;
        }
        // The arc's end is not taken from the samples: it enters as the start
        // of the next segment or as the final vertex.
        const ArcSampler arc(segment.start, segment.bulge, segments[k + 1].start, segment.steps);
        for (int i = 0; i < segment.steps; ++i) {
            const AcGePoint3d p = arc.at(i);
            if (!index.contains(p))
                appendIndexed(p);
        }
    }

    const AcGePoint3d last = flat(segments[n - 1].start);
    freeSegments();
    if (!index.contains(last))
        appendIndexed(last);
    if (closed)
        points.append(AcGePoint3d(points[0]));
    return points.length();
}

int polylineToRing(const AcDbPolyline& polyline, AcGePoint3dArray& points)
{
    RingPoints ring;
    const int n = buildPointRing(polyline, ring);
    for (int i = 0; i < n; ++i)
        points.append(ring[i]);
    return n;
}
