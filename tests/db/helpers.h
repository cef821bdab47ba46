// Small builders shared by the database tests: polylines from literals and a
// database with a few entities in model space.
#pragma once

#include <initializer_list>

#include "arx/db.h"
#include "support/dbaccess.h"
#include "support/entities.h"

struct Vtx {
    double x, y, bulge = 0.0;
};

// A polyline of no database from (x, y, bulge) literals.
inline AcDbPolyline* makePolyline(std::initializer_list<Vtx> vertices, bool closed = false)
{
    auto* pl = new AcDbPolyline;
    unsigned int i = 0;
    for (const Vtx& v : vertices)
        pl->addVertexAt(i++, AcGePoint2d(v.x, v.y), v.bulge);
    pl->setClosed(closed);
    return pl;
}

// Appends an entity to model space and closes it; answers its id.
inline AcDbObjectId addToModelSpace(AcDbDatabase& db, AcDbEntity* e) { return arx::test::appendEntity(&db, e); }

#define EXPECT_POINT_NEAR(p, ex, ey, ez, tol)                                                                          \
    do {                                                                                                               \
        EXPECT_NEAR((p).x, (ex), (tol));                                                                               \
        EXPECT_NEAR((p).y, (ey), (tol));                                                                               \
        EXPECT_NEAR((p).z, (ez), (tol));                                                                               \
    } while (0)
