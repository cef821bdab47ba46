// Points the DXF reference gives in the object coordinate system of an
// entity's extrusion: read into world coordinates (values worked by hand
// with the arbitrary-axis rule), written back through the extrusion, and
// written as read while the entity is unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "io_helpers.h"

namespace {

using dxftest::read;
using dxftest::recordLines;
using dxftest::write;

// An AC1015 file with a block B (base 0,0 holding a line from its origin to
// (1,0)) around ENTITIES records.
std::string drawing(std::string_view entities)
{
    // Block B's records use handles 20 to 22, so the entities appended later can take 2A and up
    // without a clash. BLOCKS stands before ENTITIES, so B is defined before an INSERT names it.
    std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
                    "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n20\n  8\n0\n  2\nB\n 70\n0\n 10\n0\n 20\n0\n 30\n0\n"
                    "  0\nLINE\n  5\n21\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
                    "  0\nENDBLK\n  5\n22\n  8\n0\n  0\nENDSEC\n"
                    "  0\nSECTION\n  2\nENTITIES\n";
    // The records go in verbatim: each must be whole code and value lines ending in a newline, or
    // the ENDSEC below would be taken as a value.
    s += entities;
    s += "  0\nENDSEC\n  0\nEOF\n";
    return s;
}

// The extrusion's group codes.
std::string extrusion(std::string_view x, std::string_view y, std::string_view z)
{
    // A three-digit code fills its field, so it has no leading blank, unlike " 10" or "  0". The
    // groups belong to whichever record was begun last, so they are appended directly after that
    // record's own groups.
    return "210\n" + std::string(x) + "\n220\n" + std::string(y) + "\n230\n" + std::string(z) + "\n";
}
// The rule gives plane axes x = (-1,0,0) and y = (0,1,0) for this normal, so x, y, z -> -x, y, -z.
const std::string kMirrored = extrusion("0", "0", "-1");
const std::string kSideways = extrusion("1", "0", "0");   // x, y, z -> z, x, y
const std::string kSouthward = extrusion("0", "-1", "0"); // x, y, z -> x, -z, y

// Opens the object with this handle for reading and leaves it open: the caller closes it. Null
// means that the handle does not parse, that the drawing has no such object, that it would not
// open, or that it is of another kind.
template <class T>
T* openAs(AcDbDatabase* db, std::string_view handle)
{
    std::uint64_t h = 0;
    if (!arx::dxf::parseHandle(handle, h))
        return nullptr;
    // The false below asks for an existing object only, so an unknown handle fails and no new id
    // is made for it.
    AcDbObjectId id;
    AcDbObject* obj = nullptr;
    if (db->getAcDbObjectId(id, false, AcDbHandle(h)) != Acad::eOk
        || acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk)
        return nullptr;
    if (T* t = T::cast(obj))
        return t;
    // The object did open and is merely of the wrong kind. The caller gets null and could not
    // close it, so it is closed here.
    obj->close();
    return nullptr;
}

// A failed getter is reported as a test failure but does not stop the test; the point returned is
// then the default one.
AcGePoint3d start(const AcDbCurve* c)
{
    AcGePoint3d p;
    EXPECT_EQ(c->getStartPoint(p), Acad::eOk);
    return p;
}

// The 3-D argument selects the getter that answers in world coordinates; planeVertex takes the 2-D
// one of the same name.
AcGePoint3d vertex(const AcDbPolyline* p, unsigned i)
{
    AcGePoint3d q;
    EXPECT_EQ(p->getPointAt(i, q), Acad::eOk);
    return q;
}

// The stored vertex in the polyline's own plane, with the elevation as its z. For the mirrored
// LWPOLYLINE below this is (1, 2, 3), where vertex gives (-1, 2, -3).
AcGePoint3d planeVertex(const AcDbPolyline* p, unsigned i)
{
    AcGePoint2d q;
    EXPECT_EQ(p->getPointAt(i, q), Acad::eOk);
    return {q.x, q.y, p->elevation()};
}

AcGePoint3d vertex(const AcDb2dPolyline* p, unsigned i)
{
    AcGePoint3d q;
    EXPECT_EQ(p->getPointAt(i, q), Acad::eOk);
    return q;
}

// The vertex data is in object coordinates too, and its z is ignored in favour of the polyline's
// elevation, so both polyline kinds can be compared in the same way.
AcGePoint3d planeVertex(const AcDb2dPolyline* p, unsigned i)
{
    AcDbPolylineVertexData v;
    EXPECT_EQ(p->vertexAt(i, v), Acad::eOk);
    return {v.position.x, v.position.y, p->elevation()};
}

// Takes a point in the block's coordinates to the world. As B's base is 0,0, the block's origin
// must land on the insertion point.
AcGePoint3d block(const AcDbBlockReference* b, const AcGePoint3d& p) { return b->blockTransform() * p; }

// A point of an entity of kind T, NaN for an entity of another kind.
template <class T, class F>
std::function<AcGePoint3d(const AcDbEntity*)> of(F f)
{
    // The getter is captured by value because the function returned outlives this call. NaN equals
    // nothing, not even itself, so an entity read as the wrong kind fails the comparison in the
    // test instead of dereferencing null.
    return [f](const AcDbEntity* e) {
        const T* t = T::cast(e);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return t ? f(t) : AcGePoint3d(nan, nan, nan);
    };
}

// One file to read and one point to check in it. The record must give its entity handle 2A, as the
// loop looks for nothing else.
struct Case {
    const char* what;
    std::string record; // handle 2A
    // Called while the entity is open for reading.
    std::function<AcGePoint3d(const AcDbEntity*)> get;
    // Compared exactly, so the inputs are small integers and the extrusions lie along the axes.
    AcGePoint3d world;
};

// Each case is read from its own file, so all of them can reuse handle 2A. The same record is
// paired with several extrusions or several getters.
TEST(DxfOcs, PointsInTheEntitysCoordinateSystemAreReadAsWorldPoints)
{
    // Three different coordinates, so that an exchange of axes shows: sideways, (3, 4, 5) becomes
    // (5, 3, 4).
    const std::string circle = "  0\nCIRCLE\n  5\n2A\n  8\n0\n 10\n3\n 20\n4\n 30\n5\n 40\n1\n";
    // With radius 1 and start angle 0 the arc begins at (4, 4, 5) in its plane, which mirrored is
    // (-4, 4, -5).
    const std::string arc = "  0\nARC\n  5\n2A\n  8\n0\n 10\n3\n 20\n4\n 30\n5\n 40\n1\n 50\n0\n 51\n90\n";
    // Right-aligned: the alignment point places it.
    const std::string text = "  0\nTEXT\n  5\n2A\n  8\n0\n 10\n10\n 20\n20\n 30\n3\n 40\n2\n  1\nT\n 72\n2\n"
                             " 11\n30\n 21\n25\n 31\n3\n";
    const std::string insert = "  0\nINSERT\n  5\n2A\n  8\n0\n  2\nB\n 10\n100\n 20\n200\n 30\n0\n";
    // The same reference with a rotation of 90 degrees in group 50.
    const std::string turned = "  0\nINSERT\n  5\n2A\n  8\n0\n  2\nB\n 10\n100\n 20\n200\n 30\n0\n 50\n90\n";
    const std::string line = "  0\nLINE\n  5\n2A\n  8\n0\n 10\n1\n 20\n2\n 30\n3\n 11\n4\n 21\n5\n 31\n6\n";
    const std::string mtext = "  0\nMTEXT\n  5\n2A\n  8\n0\n 10\n1\n 20\n2\n 30\n3\n 40\n2\n  1\nM\n";
    // Group 38 is the elevation, shared by both vertices, which have only x and y.
    const std::string lw = "  0\nLWPOLYLINE\n  5\n2A\n  8\n0\n 90\n2\n 38\n3\n 10\n1\n 20\n2\n 10\n4\n 20\n2\n";
    // Kept apart from its vertices because the extrusion belongs to the POLYLINE record and has to
    // come before the first VERTEX. Group 30 here is the elevation.
    const std::string old2d = "  0\nPOLYLINE\n  5\n2A\n  8\n0\n 66\n1\n 10\n0\n 20\n0\n 30\n3\n";
    // The vertices' own z is 0, so the 3 expected in the results can come only from the elevation
    // in the header.
    const std::string vertices = "  0\nVERTEX\n  5\n2B\n  8\n0\n 10\n1\n 20\n2\n 30\n0\n"
                                 "  0\nVERTEX\n  5\n2C\n  8\n0\n 10\n4\n 20\n2\n 30\n0\n  0\nSEQEND\n  5\n2D\n  8\n0\n";
    const std::string old3d =
        "  0\nPOLYLINE\n  5\n2A\n  8\n0\n 66\n1\n 10\n0\n 20\n0\n 30\n0\n 70\n8\n"
        "  0\nVERTEX\n  5\n2B\n  8\n0\n 10\n1\n 20\n2\n 30\n3\n 70\n32\n  0\nSEQEND\n  5\n2D\n  8\n0\n";
    const Case cases[] = {
        {"a mirrored INSERT's insertion point",
         insert + kMirrored,
         of<AcDbBlockReference>([](const AcDbBlockReference* b) { return b->position(); }),
         {-100, 200, 0}},
        {"a mirrored INSERT's block origin",
         insert + kMirrored,
         of<AcDbBlockReference>([](const AcDbBlockReference* b) {
             // The block's origin goes to (100, 200, 0) in the plane and from there to (-100, 200,
             // 0), the same point as position() gives.
             return block(b, {0, 0, 0});
         }),
         {-100, 200, 0}},
        {"a mirrored INSERT's block x axis",
         insert + kMirrored,
         of<AcDbBlockReference>([](const AcDbBlockReference* b) {
             // One unit along the block's x gives (101, 200, 0) in the plane, so mirrored it lies
             // further out, at -101.
             return block(b, {1, 0, 0});
         }),
         {-101, 200, 0}},
        // Turned by 90 degrees in its own plane: the block's x axis along
        // the plane's y axis, which is the world's.
        {"a mirrored INSERT turned by 90 degrees",
         turned + kMirrored,
         of<AcDbBlockReference>([](const AcDbBlockReference* b) {
             // The turn takes (1, 0, 0) to (0, 1, 0), the insertion makes it (100, 201, 0), and
             // the mirroring then changes only the sign of x.
             return block(b, {1, 0, 0});
         }),
         {-100, 201, 0}},
        {"a sideways INSERT's insertion point",
         insert + kSideways,
         of<AcDbBlockReference>([](const AcDbBlockReference* b) { return b->position(); }),
         {0, 100, 200}},
        {"a mirrored CIRCLE's centre",
         circle + kMirrored,
         of<AcDbCircle>([](const AcDbCircle* c) { return c->center(); }),
         {-3, 4, -5}},
        {"a sideways CIRCLE's centre",
         circle + kSideways,
         of<AcDbCircle>([](const AcDbCircle* c) { return c->center(); }),
         {5, 3, 4}},
        {"a mirrored ARC's centre",
         arc + kMirrored,
         of<AcDbArc>([](const AcDbArc* a) { return a->center(); }),
         {-3, 4, -5}},
        // Its start at angle 0 along the plane's x axis, world -x.
        {"a mirrored ARC's start",
         arc + kMirrored,
         of<AcDbArc>([](const AcDbArc* a) { return start(a); }),
         {-4, 4, -5}},
        {"a southward ARC's centre",
         arc + kSouthward,
         of<AcDbArc>([](const AcDbArc* a) { return a->center(); }),
         {3, -5, 4}},
        {"a mirrored TEXT's insertion point",
         text + kMirrored,
         of<AcDbText>([](const AcDbText* t) { return t->position(); }),
         {-10, 20, -3}},
        {"a mirrored TEXT's alignment point",
         text + kMirrored,
         of<AcDbText>([](const AcDbText* t) { return t->alignmentPoint(); }),
         {-30, 25, -3}},
        {"a southward TEXT's insertion point",
         text + kSouthward,
         of<AcDbText>([](const AcDbText* t) { return t->position(); }),
         {10, -3, 20}},
        {"a southward TEXT's alignment point",
         text + kSouthward,
         of<AcDbText>([](const AcDbText* t) { return t->alignmentPoint(); }),
         {30, -3, 25}},
        // World coordinates in the file whatever the extrusion.
        {"a mirrored LINE's start",
         line + kMirrored,
         of<AcDbLine>([](const AcDbLine* l) { return l->startPoint(); }),
         {1, 2, 3}},
        {"a mirrored MTEXT's insertion point",
         mtext + kMirrored,
         of<AcDbMText>([](const AcDbMText* m) { return m->location(); }),
         {1, 2, 3}},
        {"a 3-D polyline's vertex",
         old3d,
         of<AcDb3dPolyline>([](const AcDb3dPolyline* p) {
             AcGePoint3d q;
             EXPECT_EQ(p->getPointAt(0, q), Acad::eOk);
             return q;
         }),
         {1, 2, 3}},
        // Object coordinates in the file and from their accessors; world
        // coordinates from the 3-D getters.
        {"a mirrored LWPOLYLINE's vertex in its plane",
         lw + kMirrored,
         of<AcDbPolyline>([](const AcDbPolyline* p) { return planeVertex(p, 0); }),
         {1, 2, 3}},
        {"a mirrored LWPOLYLINE's vertex in the world",
         lw + kMirrored,
         of<AcDbPolyline>([](const AcDbPolyline* p) { return vertex(p, 0); }),
         {-1, 2, -3}},
        {"a mirrored 2-D POLYLINE's vertex in its plane",
         old2d + kMirrored + vertices,
         of<AcDb2dPolyline>([](const AcDb2dPolyline* p) { return planeVertex(p, 0); }),
         {1, 2, 3}},
        {"a mirrored 2-D POLYLINE's vertex in the world",
         old2d + kMirrored + vertices,
         of<AcDb2dPolyline>([](const AcDb2dPolyline* p) { return vertex(p, 0); }),
         {-1, 2, -3}},
    };
    // The trace names the case in failures, including those raised inside the getters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = read(drawing(c.record));
        ASSERT_TRUE(r.database);
        AcDbEntity* e = openAs<AcDbEntity>(r.database.get(), "2A");
        ASSERT_NE(e, nullptr);
        // The point is copied out before the entity is closed, since the pointer must not be used
        // afterwards.
        const AcGePoint3d p = c.get(e);
        e->close();
        // Exact, but 0 and -0 compare equal, so a mirrored zero passes with either sign. The plan
        // view test below checks the sign.
        EXPECT_TRUE(p.x == c.world.x && p.y == c.world.y && p.z == c.world.z)
            << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    }
}

// The value of group `code` in a written record's lines, as text.
std::string valueOf(const std::vector<std::string>& lines, std::string_view code)
{
    // Steps by pairs, so a value is not mistaken for a code. The code must carry its padding, as
    // in " 10"; the first match wins, and an absent group gives an empty string.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
        if (lines[i] == code)
            return lines[i + 1];
    return {};
}

// Unchanged, an entity goes out with the values read, even where the world
// point would not give back the bits read; changed, through its extrusion.
// The second save equals the first.
TEST(DxfOcs, UnchangedEntitiesAreWrittenAsReadChangedOnesThroughTheirExtrusion)
{
    // A unit vector, as 0.1296 + 0.2304 + 0.64 = 1, with no zero component: each world coordinate
    // mixes several plane coordinates, and rounding can show on the way back.
    const std::string tilted = extrusion("0.36", "-0.48", "0.8");
    const std::string file =
        drawing("  0\nINSERT\n  5\n2A\n  8\n0\n  2\nB\n 10\n100\n 20\n200\n 30\n0\n" + kMirrored
                + "  0\nCIRCLE\n  5\n2B\n  8\n0\n 10\n0.1\n 20\n0.7\n 30\n1e-3\n 40\n1\n" + tilted
                + "  0\nTEXT\n  5\n2C\n  8\n0\n 10\n1.1\n 20\n2.3\n 30\n0.3\n 40\n2\n  1\nT\n 72\n2\n 11\n3.7\n "
                  "21\n-4.9\n 31\n0.3\n"
                + tilted + "  0\nARC\n  5\n2D\n  8\n0\n 10\n1234.5678\n 20\n-0.3\n 30\n7.1\n 40\n1\n 50\n0\n 51\n90\n"
                + tilted);
    auto r = read(file);
    ASSERT_TRUE(r.database);
    const std::string first = write(r.database.get());
    // Compares text, not numbers, so the expected values are in the writer's spelling: 100 was
    // read but "100.0" is written, and 1e-3 becomes "0.001".
    const auto expectAsRead = [&](std::string_view handle,
                                  std::initializer_list<std::pair<const char*, const char*>> v) {
        const auto lines = recordLines(first, handle);
        for (const auto& [code, text] : v)
            EXPECT_EQ(valueOf(lines, code), text) << handle << " group " << code;
    };
    expectAsRead("2A", {{" 10", "100.0"}, {" 20", "200.0"}, {" 30", "0.0"}});
    expectAsRead("2B", {{" 10", "0.1"}, {" 20", "0.7"}, {" 30", "0.001"}});
    expectAsRead("2C",
                 {{" 10", "1.1"}, {" 20", "2.3"}, {" 30", "0.3"}, {" 11", "3.7"}, {" 21", "-4.9"}, {" 31", "0.3"}});
    expectAsRead("2D", {{" 10", "1234.5678"}, {" 20", "-0.3"}, {" 30", "7.1"}});
    // Reading the first save and writing it again must give the same bytes for the whole file, not
    // only for the groups checked above.
    auto again = read(first);
    ASSERT_TRUE(again.database);
    EXPECT_TRUE(dxftest::sameBytes(write(again.database.get()), first));

    // Moved in the world: the mirrored reference to world (-150, 250) stands
    // at (150, 250) in its own coordinates; the tilted circle, turned and
    // moved, reads back at its new world centre.
    AcDbDatabase* db = r.database.get();
    // Declared outside the block because it is compared after the changed drawing has been written
    // and read back.
    AcGePoint3d centre;
    {
        auto* ref = openAs<AcDbBlockReference>(db, "2A");
        ASSERT_NE(ref, nullptr);
        // openAs opens for reading only, so the object is upgraded before it is changed.
        ASSERT_EQ(ref->upgradeOpen(), Acad::eOk);
        // setPosition takes world coordinates; the mirrored plane has its x axis along world -x,
        // hence 150 in the file.
        ASSERT_EQ(ref->setPosition(AcGePoint3d(-150, 250, 0)), Acad::eOk);
        ref->close();
        auto* circle = openAs<AcDbCircle>(db, "2B");
        ASSERT_NE(circle, nullptr);
        ASSERT_EQ(circle->upgradeOpen(), Acad::eOk);
        // The turn is about a slanted axis away from the centre, so both the centre and the normal
        // change, and the file must carry a matching pair of them.
        ASSERT_EQ(circle->transformBy(AcGeMatrix3d::rotation(0.3, AcGeVector3d(1, 2, 3), AcGePoint3d(5, 6, 7))),
                  Acad::eOk);
        // Taken after the transformation: this is the world point the file has to reproduce.
        centre = circle->center();
        circle->close();
    }
    const std::string changed = write(db);
    const auto ref = recordLines(changed, "2A");
    EXPECT_EQ(valueOf(ref, " 10"), "150.0");
    EXPECT_EQ(valueOf(ref, " 20"), "250.0");
    auto back = read(changed);
    ASSERT_TRUE(back.database);
    auto* circle = openAs<AcDbCircle>(back.database.get(), "2B");
    ASSERT_NE(circle, nullptr);
    // A tolerance is needed here, as the centre goes into the tilted plane and back with rounding
    // at each step.
    EXPECT_TRUE(circle->center().distanceTo(centre) < 1e-12) << circle->center().distanceTo(centre);
    circle->close();
    auto* moved = openAs<AcDbBlockReference>(back.database.get(), "2A");
    ASSERT_NE(moved, nullptr);
    // Exact this time: the mirrored axes consist of 0, 1 and -1, so going through them loses no
    // digits.
    EXPECT_TRUE(moved->position().x == -150 && moved->position().y == 250 && moved->position().z == 0);
    moved->close();
    // The changed values must be stable as well: a further read and write gives the same file.
    EXPECT_TRUE(dxftest::sameBytes(write(back.database.get()), changed));
}

// In the plan view (no extrusion, or the world z axis) the points are world
// points as read, a negative zero made positive as the plane's product makes
// it (and so written as a zero).
TEST(DxfOcs, PlanViewPointsAreReadAsTheyStandNegativeZerosMadePositive)
{
    // Hides the Case above inside this test. It holds the expected text of written groups, in
    // place of a getter and a world point.
    struct Case {
        const char* what;
        std::string record; // handle 2A
        std::vector<std::pair<const char*, const char*>> written;
    };
    // The world z axis given outright; the other two cases leave the extrusion out, so both forms
    // are covered.
    const std::string plan = extrusion("0", "0", "1");
    const Case cases[] = {
        {"circle",
         "  0\nCIRCLE\n  5\n2A\n  8\n0\n 10\n-0.0\n 20\n2.5\n 30\n-0\n 40\n1\n",
         {{" 10", "0.0"}, {" 20", "2.5"}, {" 30", "0.0"}}},
        {"text, plan extrusion",
         "  0\nTEXT\n  5\n2A\n  8\n0\n 10\n1.5\n 20\n-0.0\n 30\n0\n 40\n2\n  1\nT\n 72\n2\n 11\n-0.0\n 21\n-7.25\n "
         "31\n0\n"
             + plan,
         {{" 10", "1.5"}, {" 20", "0.0"}, {" 30", "0.0"}, {" 11", "0.0"}, {" 21", "-7.25"}, {" 31", "0.0"}}},
        {"insert",
         "  0\nINSERT\n  5\n2A\n  8\n0\n  2\nB\n 10\n-0.0\n 20\n-0.0\n 30\n-0.0\n",
         {{" 10", "0.0"}, {" 20", "0.0"}, {" 30", "0.0"}}},
    };
    for (const Case& c : cases) {
        auto r = read(drawing(c.record));
        ASSERT_TRUE(r.database) << c.what;
        AcGePoint3d p;
        if (auto* e = openAs<AcDbEntity>(r.database.get(), "2A")) {
            // Only the first point is taken here; the text's alignment point is checked through
            // groups 11 to 31 in the written record.
            if (const auto* circle = AcDbCircle::cast(e))
                p = circle->center();
            else if (const auto* text = AcDbText::cast(e))
                p = text->position();
            else if (const auto* ref = AcDbBlockReference::cast(e))
                p = ref->position();
            e->close();
        } else {
            // Reported without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no entity 2A";
            continue;
        }
        // signbit is needed because -0.0 == 0.0 holds, so an ordinary comparison would not notice
        // a negative zero.
        EXPECT_FALSE(std::signbit(p.x) || std::signbit(p.y) || std::signbit(p.z)) << c.what;
        // recordLines copies the lines into strings of its own, so they outlast the temporary text
        // that write returns.
        const auto lines = recordLines(write(r.database.get()), "2A");
        for (const auto& [code, text] : c.written)
            EXPECT_EQ(valueOf(lines, code), text) << c.what << " group " << code;
    }
}

} // namespace
