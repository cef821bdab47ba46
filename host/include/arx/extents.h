// AcDbExtents: an axis-aligned box in world coordinates.
//
// A default box is empty: its minimum lies above its maximum, so that the
// first point added makes both corners that point. transformBy moves the
// eight corners and takes their box, which may grow under a rotation.
#pragma once

#include "arx/ge.h"
#include "arx/status.h"

class AcDbExtents {
public:
    AcDbExtents();
    AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max);

    const AcGePoint3d& minPoint() const { return m_min; }
    const AcGePoint3d& maxPoint() const { return m_max; }
    // Sets both corners; answers eInvalidExtents (and changes nothing) when
    // min lies above max in any coordinate.
    Acad::ErrorStatus set(const AcGePoint3d& min, const AcGePoint3d& max);

    void addPoint(const AcGePoint3d& p);
    void addExt(const AcDbExtents& other);
    // Transforms the box; an empty box stays empty.
    void transformBy(const AcGeMatrix3d& m);
    void expandBy(const AcGeVector3d& v);

    // True once a point has been added (min <= max in every coordinate).
    bool isValid() const;
    // True when the point lies in the box, borders included.
    bool contains(const AcGePoint3d& p, double tol = 0.0) const;
    bool contains(const AcDbExtents& box, double tol = 0.0) const;

private:
    AcGePoint3d m_min;
    AcGePoint3d m_max;
};
