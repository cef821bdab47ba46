// Axis-aligned boxes.
#include "arx/extents.h"

#include <algorithm>

namespace {
// Keeps an axis-aligned box as two corners that grow by minimum and maximum. An empty box starts
// inverted, its lower corner at 1e20 and its upper at -1e20, so the first point within that range
// replaces both corners. isValid() tells an empty box from a used one by this inversion alone, and
// addExt() and transformBy() ask it first so that the starting values never enter their results.
constexpr double kBig = 1e20;
}

AcDbExtents::AcDbExtents() : m_min(kBig, kBig, kBig), m_max(-kBig, -kBig, -kBig) {}

// Going through addPoint() lets the two corners come in any order, unlike set(), which refuses a
// swapped pair.
AcDbExtents::AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max) : AcDbExtents()
{
    addPoint(min);
    addPoint(max);
}

Acad::ErrorStatus AcDbExtents::set(const AcGePoint3d& min, const AcGePoint3d& max)
{
    // Equal coordinates pass, so a single point or a flat box is valid. On refusal the old box is
    // kept.
    if (min.x > max.x || min.y > max.y || min.z > max.z)
        return Acad::eInvalidExtents;
    m_min = min;
    m_max = max;
    return Acad::eOk;
}

void AcDbExtents::addPoint(const AcGePoint3d& p)
{
    m_min.x = std::min(m_min.x, p.x);
    m_min.y = std::min(m_min.y, p.y);
    m_min.z = std::min(m_min.z, p.z);
    m_max.x = std::max(m_max.x, p.x);
    m_max.y = std::max(m_max.y, p.y);
    m_max.z = std::max(m_max.z, p.z);
}

void AcDbExtents::addExt(const AcDbExtents& other)
{
    if (!other.isValid())
        return;
    addPoint(other.m_min);
    addPoint(other.m_max);
}

void AcDbExtents::transformBy(const AcGeMatrix3d& m)
{
    if (!isValid())
        return;
    AcDbExtents box;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 takes the largest x, smallest y and largest z. All
        // eight are needed, since a rotation can make any of them the outermost.
        AcGePoint3d p((i & 1) ? m_max.x : m_min.x, (i & 2) ? m_max.y : m_min.y, (i & 4) ? m_max.z : m_min.z);
        box.addPoint(m * p);
    }
    *this = box;
}

void AcDbExtents::expandBy(const AcGeVector3d& v)
{
    if (!isValid())
        return;
    addPoint(m_min + v);
    addPoint(m_max + v);
}

bool AcDbExtents::isValid() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }

bool AcDbExtents::contains(const AcGePoint3d& p, double tol) const
{
    return isValid() && p.x >= m_min.x - tol && p.x <= m_max.x + tol && p.y >= m_min.y - tol && p.y <= m_max.y + tol
           && p.z >= m_min.z - tol && p.z <= m_max.z + tol;
}

bool AcDbExtents::contains(const AcDbExtents& box, double tol) const
{
    // An axis-aligned box lies inside another when its two extreme corners do; an empty box is
    // inside none.
    return box.isValid() && contains(box.m_min, tol) && contains(box.m_max, tol);
}
