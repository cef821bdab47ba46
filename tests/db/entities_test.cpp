// Entity kinds: class names and DXF names, layers, the text box model, and
// extents and transforms of lines, circles, arcs, old-style polylines and
// multi-line text.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "helpers.h"

namespace {

constexpr double pi = std::numbers::pi;

TEST(Entities, ClassesKnowTheirNamesParentsAndDxfNames)
{
    struct Case {
        AcRxClass* cls;
        const wchar_t* name;
        const wchar_t* dxf;
        AcRxClass* parent;
    };
    // The DXF name alone does not tell the class: the 2d and the 3d polyline both answer POLYLINE.
    const Case cases[] = {
        {AcDbPolyline::desc(), L"AcDbPolyline", L"LWPOLYLINE", AcDbCurve::desc()},
        {AcDbText::desc(), L"AcDbText", L"TEXT", AcDbEntity::desc()},
        {AcDbBlockReference::desc(), L"AcDbBlockReference", L"INSERT", AcDbEntity::desc()},
        {AcDbLine::desc(), L"AcDbLine", L"LINE", AcDbCurve::desc()},
        {AcDbCircle::desc(), L"AcDbCircle", L"CIRCLE", AcDbCurve::desc()},
        {AcDbArc::desc(), L"AcDbArc", L"ARC", AcDbCurve::desc()},
        {AcDb2dPolyline::desc(), L"AcDb2dPolyline", L"POLYLINE", AcDbCurve::desc()},
        {AcDb3dPolyline::desc(), L"AcDb3dPolyline", L"POLYLINE", AcDbCurve::desc()},
        {AcDbMText::desc(), L"AcDbMText", L"MTEXT", AcDbEntity::desc()},
        {AcDbDictionary::desc(), L"AcDbDictionary", L"DICTIONARY", AcDbObject::desc()},
        {AcDbDataTable::desc(), L"AcDbDataTable", L"DATATABLE", AcDbObject::desc()},
        {AcDbLayerTableRecord::desc(), L"AcDbLayerTableRecord", L"LAYER", AcDbSymbolTableRecord::desc()},
        {AcDbBlockTableRecord::desc(), L"AcDbBlockTableRecord", L"BLOCK_RECORD", AcDbSymbolTableRecord::desc()},
        {AcDbViewportTableRecord::desc(), L"AcDbViewportTableRecord", L"VPORT", AcDbAbstractViewTableRecord::desc()},
    };
    for (const Case& c : cases) {
        // The trace needs narrow characters. The class names are plain ASCII, so copying them
        // character by character loses nothing.
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        EXPECT_EQ(std::wstring(c.cls->name()), c.name);
        EXPECT_EQ(std::wstring(c.cls->dxfName()), c.dxf);
        EXPECT_EQ(c.cls->myParent(), c.parent);
        EXPECT_TRUE(c.cls->isDerivedFrom(AcDbObject::desc()));
        // A class counts as derived from itself, so code testing for a kind also accepts that
        // exact class.
        EXPECT_TRUE(c.cls->isDerivedFrom(c.cls));
    }
    // The relation runs one way only: a parent is not derived from its child.
    EXPECT_FALSE(AcDbEntity::desc()->isDerivedFrom(AcDbPolyline::desc()));
    EXPECT_FALSE(AcDbText::desc()->isDerivedFrom(nullptr));

    AcDbText text;
    EXPECT_EQ(text.isA(), AcDbText::desc());
    EXPECT_EQ(AcDbText::cast(&text), &text);
    // A cast to a class the object does not have gives null, so the result must be tested before
    // use.
    EXPECT_EQ(AcDbPolyline::cast(&text), nullptr);
    EXPECT_EQ(AcDbPolyline::cast(nullptr), nullptr);
    EXPECT_EQ(std::wstring(arx::dxfNameOf(&text)), L"TEXT");
}

TEST(Entities, GenericKindsKeepTheirDxfName)
{
    AcDbGenericEntity hatch(L"HATCH");
    EXPECT_EQ(std::wstring(arx::dxfNameOf(&hatch)), L"HATCH");
    AcDbExtents ext;
    // The entity has no geometry of its own to measure; it has extents only after someone has told
    // it what they are.
    EXPECT_EQ(hatch.getGeomExtents(ext), Acad::eInvalidExtents);
    hatch.setKnownExtents(AcDbExtents({0, 0, 0}, {2, 3, 0}));
    ASSERT_EQ(hatch.getGeomExtents(ext), Acad::eOk);
    EXPECT_POINT_NEAR(ext.maxPoint(), 2, 3, 0, 0);
    // Refused even for the identity, so the answer depends on the kind of entity and not on the
    // matrix.
    EXPECT_EQ(hatch.transformBy(AcGeMatrix3d::kIdentity), Acad::eNotApplicable);
    // A clone belongs to the caller, hence the unique_ptr.
    std::unique_ptr<AcDbGenericEntity> copy(AcDbGenericEntity::cast(hatch.clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::wstring(copy->genericDxfName()), L"HATCH");

    AcDbGenericObject xrecord(L"XRECORD");
    EXPECT_EQ(std::wstring(arx::dxfNameOf(&xrecord)), L"XRECORD");
}

TEST(Entities, LayersOfADatabaseMustExist)
{
    AcDbDatabase db;
    AcDbObjectId id = addToModelSpace(db, new AcDbLine);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(std::wstring(e->layer()), L"0");
    EXPECT_EQ(e->layerId(), db.layerZero());
    // The new database has no layer of this name. The refusal must leave the entity on the layer
    // it had.
    EXPECT_EQ(e->setLayer(L"MNMRLINE"), Acad::eKeyNotFound);
    EXPECT_EQ(std::wstring(e->layer()), L"0");
    EXPECT_EQ(e->colorIndex(), 256);
    EXPECT_EQ(e->setColorIndex(3), Acad::eOk);
    e->close();

    // Without a database there is no layer table to check the name against, and so no layer id to
    // give either.
    AcDbText loose;
    EXPECT_EQ(loose.setLayer(L"ANY"), Acad::eOk) << "an entity of no database takes any name";
    EXPECT_TRUE(loose.layerId().isNull());
}

// The settings of one text and the corners of the extents expected for it.
struct TextCase {
    const char* name;
    const wchar_t* text;
    double height, widthFactor, rotation;
    AcDb::TextHorzMode horz;
    AcDb::TextVertMode vert;
    AcGePoint3d min, max;
};

// In these cases a narrow character is 0.6 of the height wide and a full-width one takes the whole
// height, both times the width factor. "AB" at height 2 is 2 * 0.6 * 2 = 2.4 wide; two full-width
// characters at height 3 and factor 0.8 take 2 * 3 * 0.8 = 4.8. The mixed text adds 0.6 and twice
// 1 to 2.6.
TEST(Entities, TextBoxModel)
{
    // position (10, 20), alignment point (30, 40) in every case.
    const TextCase cases[] = {
        {"narrow characters", L"AB", 2, 1, 0, AcDb::kTextLeft, AcDb::kTextBase, {10, 20, 0}, {12.4, 22, 0}},
        {"full-width characters", L"中文", 3, 0.8, 0, AcDb::kTextLeft, AcDb::kTextBase, {10, 20, 0}, {14.8, 23, 0}},
        {"mixed", L"1号楼", 1, 1, 0, AcDb::kTextLeft, AcDb::kTextBase, {10, 20, 0}, {12.6, 21, 0}},
        {"centre", L"ABCD", 1, 1, 0, AcDb::kTextCenter, AcDb::kTextBase, {28.8, 40, 0}, {31.2, 41, 0}},
        {"right", L"ABCD", 1, 1, 0, AcDb::kTextRight, AcDb::kTextBase, {27.6, 40, 0}, {30, 41, 0}},
        {"middle", L"ABCD", 1, 1, 0, AcDb::kTextMid, AcDb::kTextBase, {28.8, 39.5, 0}, {31.2, 40.5, 0}},
        {"top left", L"AB", 2, 1, 0, AcDb::kTextLeft, AcDb::kTextTop, {30, 38, 0}, {32.4, 40, 0}},
        {"middle left", L"AB", 2, 1, 0, AcDb::kTextLeft, AcDb::kTextVertMid, {30, 39, 0}, {32.4, 41, 0}},
        {"rotated a quarter turn", L"AB", 2, 1, pi / 2, AcDb::kTextLeft, AcDb::kTextBase, {8, 20, 0}, {10, 22.4, 0}},
        {"aligned spans the baseline",
         L"AB",
         1,
         1,
         0,
         AcDb::kTextAlign,
         AcDb::kTextBase,
         {10, 20, 0},
         {30, 40 + std::sqrt(0.5), 0}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbText text({10, 20, 0}, c.text, AcDbObjectId(), c.height, c.rotation);
        // Set in every case, also for left and baseline, whose box must start at the position and
        // ignore this point. The other modes hang the box on it: centred at x 30, a box 2.4 wide
        // runs from 28.8 to 31.2.
        text.setAlignmentPoint({30, 40, 0});
        text.setWidthFactor(c.widthFactor);
        text.setHorizontalMode(c.horz);
        text.setVerticalMode(c.vert);
        AcDbExtents ext;
        ASSERT_EQ(text.getGeomExtents(ext), Acad::eOk);
        if (c.horz == AcDb::kTextAlign) {
            // The box is the baseline (10,20)-(30,40) raised by the height
            // at right angles: check its corners instead of a formula.
            AcGePoint3d corners[4];
            // Corner 0 is the start of the baseline, corner 1 its end, and corner 3 lies above
            // corner 0.
            text.getBoundingPoints(corners);
            EXPECT_POINT_NEAR(corners[1], 30, 40, 0, 1e-9);
            EXPECT_NEAR(corners[3].distanceTo(corners[0]), 1.0, 1e-9);
            // The baseline rises at 45 degrees, so moving 1 at right angles to it shifts x by
            // -sqrt(0.5), from 10 to about 9.293.
            EXPECT_NEAR(corners[3].x, 10 - std::sqrt(0.5), 1e-9);
            continue;
        }
        EXPECT_POINT_NEAR(ext.minPoint(), c.min.x, c.min.y, 0, 1e-9);
        EXPECT_POINT_NEAR(ext.maxPoint(), c.max.x, c.max.y, 0, 1e-9);
    }
}

TEST(Entities, TextFollowsATransform)
{
    AcDbText text({1, 0, 0}, L"AB", AcDbObjectId(), 2, 0);
    // The point (1, 0) is scaled to (3, 0) and turned to (0, 3). The height grows from 2 to 6,
    // while the width factor stays 1 because the scaling is the same in all directions.
    ASSERT_EQ(text.transformBy(AcGeMatrix3d::rotation(pi / 2, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(3)),
              Acad::eOk);
    EXPECT_POINT_NEAR(text.position(), 0, 3, 0, 1e-12);
    EXPECT_NEAR(text.height(), 6, 1e-12);
    EXPECT_NEAR(text.rotation(), pi / 2, 1e-12);
    EXPECT_NEAR(text.widthFactor(), 1, 1e-12);
}

// "Standard" is the style of a new text; any other name is kept as set,
// and a copy keeps it.
TEST(Entities, TextsKeepTheirStyleName)
{
    AcDbText text;
    AcDbMText mtext;
    EXPECT_STREQ(text.textStyleName(), L"Standard");
    EXPECT_STREQ(mtext.textStyleName(), L"Standard");
    // "standard" and "Standard2" come close to the default and must still be kept exactly as
    // given. The last name goes back to the default after another one has been stored.
    for (const wchar_t* name : {L"Romans", L"Standard", L"standard", L"Standard2", L"Standard"}) {
        ASSERT_EQ(text.setTextStyleName(name), Acad::eOk);
        ASSERT_EQ(mtext.setTextStyleName(name), Acad::eOk);
        EXPECT_STREQ(text.textStyleName(), name);
        EXPECT_STREQ(mtext.textStyleName(), name);
    }
    ASSERT_EQ(text.setTextStyleName(L"Romans"), Acad::eOk);
    EXPECT_EQ(text.setTextStyleName(L""), Acad::eInvalidInput);
    // A refused name leaves the one set before.
    EXPECT_STREQ(text.textStyleName(), L"Romans");
    std::unique_ptr<AcDbText> copy(AcDbText::cast(text.clone()));
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->textStyleName(), L"Romans");
    // Texts naming the same style do not share a change of it.
    ASSERT_EQ(copy->setTextStyleName(L"Italic"), Acad::eOk);
    EXPECT_STREQ(text.textStyleName(), L"Romans");
    EXPECT_STREQ(copy->textStyleName(), L"Italic");
}

// A text's string whatever its length, short or long after the other,
// set from the text's own string, and a copy keeps its own.
TEST(Entities, TextsKeepTheirStringsWhateverTheirLength)
{
    // Long and short strings alternate, so each one replaces a string of another length, the empty
    // one included.
    const std::wstring strings[] = {L"",          L"1",          L"号楼", L"100.00",
                                    L"22500号楼", L"22500号楼A", L"",     std::wstring(200, L'x'),
                                    L"地块9",     L"abcdefgh"};
    AcDbText text;
    EXPECT_STREQ(text.textStringConst(), L"");
    std::vector<std::unique_ptr<AcDbText>> copies;
    for (const std::wstring& string : strings) {
        ASSERT_EQ(text.setTextString(string.c_str()), Acad::eOk);
        EXPECT_EQ(text.textStringConst(), string);
        // The argument points into the text's own storage, so the setter must not release or
        // overwrite that before it has copied the string.
        ASSERT_EQ(text.setTextString(text.textStringConst()), Acad::eOk);
        EXPECT_EQ(text.textStringConst(), string);
        copies.emplace_back(AcDbText::cast(text.clone()));
        ASSERT_TRUE(copies.back());
    }
    // Compared only after the text has gone through all the later strings, so a copy that shared
    // storage with it would show the wrong one.
    for (std::size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(copies[i]->textStringConst(), strings[i]) << i;
    // Null is accepted and means the empty string.
    ASSERT_EQ(text.setTextString(nullptr), Acad::eOk);
    EXPECT_STREQ(text.textStringConst(), L"");
    // The constructor has to store the string as the setter does, so it is checked too.
    const AcDbText made({0, 0, 0}, L"1234567890");
    EXPECT_STREQ(made.textStringConst(), L"1234567890");
}

// The normal, oblique angle and thickness, which most texts (and lines and
// lightweight polylines, which have no oblique angle) leave at their defaults: each keeps what was
// set, a negative zero too (it is written back as read), back to the
// default again, and a copy keeps its own.
TEST(Entities, TextsLinesAndPolylinesKeepTheirSeldomSetFields)
{
    struct Fields {
        AcGeVector3d normal;
        double oblique, thickness;
    };
    const struct {
        const char* what;
        Fields set;
    } steps[] = {
        {"defaults", {{0, 0, 1}, 0, 0}},
        {"negative zeros", {{-0.0, -0.0, 1}, -0.0, -0.0}},
        {"a tilted plane", {{0, 0.6, 0.8}, 0.25, 3}},
        {"defaults again", {{0, 0, 1}, 0, 0}},
        {"a downward normal", {{0, 0, -1}, 0, 0}},
        {"only a thickness", {{0, 0, 1}, 0, -2}},
    };
    // In C++ -0.0 == 0.0 is true, so equality alone would miss a lost sign; signbit tells the two
    // apart.
    auto same = [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); };
    AcDbText text({1, 2, 0}, L"A", AcDbObjectId(), 2, 0);
    AcDbLine line({0, 0, 0}, {1, 0, 0});
    std::vector<std::unique_ptr<AcDbText>> copies;
    std::vector<std::unique_ptr<AcDbLine>> lineCopies;
    AcDbPolyline pline;
    std::vector<std::unique_ptr<AcDbPolyline>> plineCopies;
    // The same three objects go through all the steps, so each step has to overwrite what the one
    // before left, including going back to the defaults. The clones record the state after each
    // step.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(text.setNormal(step.set.normal), Acad::eOk);
        ASSERT_EQ(text.setOblique(step.set.oblique), Acad::eOk);
        ASSERT_EQ(text.setThickness(step.set.thickness), Acad::eOk);
        copies.emplace_back(AcDbText::cast(text.clone()));
        ASSERT_TRUE(copies.back());
        ASSERT_EQ(line.setNormal(step.set.normal), Acad::eOk);
        ASSERT_EQ(line.setThickness(step.set.thickness), Acad::eOk);
        lineCopies.emplace_back(AcDbLine::cast(line.clone()));
        ASSERT_TRUE(lineCopies.back());
        ASSERT_EQ(pline.setNormal(step.set.normal), Acad::eOk);
        ASSERT_EQ(pline.setThickness(step.set.thickness), Acad::eOk);
        plineCopies.emplace_back(AcDbPolyline::cast(pline.clone()));
        ASSERT_TRUE(plineCopies.back());
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        // Read from the clones after the last step, so a clone that shared its fields with the
        // original would show later values.
        const AcGeVector3d ln = lineCopies[i]->normal();
        EXPECT_TRUE(same(ln.x, steps[i].set.normal.x) && same(ln.y, steps[i].set.normal.y)
                    && same(ln.z, steps[i].set.normal.z))
            << "line: " << ln.x << " " << ln.y << " " << ln.z;
        EXPECT_TRUE(same(lineCopies[i]->thickness(), steps[i].set.thickness)) << lineCopies[i]->thickness();
        const AcGeVector3d pn = plineCopies[i]->normal();
        EXPECT_TRUE(same(pn.x, steps[i].set.normal.x) && same(pn.y, steps[i].set.normal.y)
                    && same(pn.z, steps[i].set.normal.z))
            << "polyline: " << pn.x << " " << pn.y << " " << pn.z;
        EXPECT_TRUE(same(plineCopies[i]->thickness(), steps[i].set.thickness)) << plineCopies[i]->thickness();
        const Fields& want = steps[i].set;
        const AcGeVector3d n = copies[i]->normal();
        EXPECT_TRUE(same(n.x, want.normal.x) && same(n.y, want.normal.y) && same(n.z, want.normal.z))
            << n.x << " " << n.y << " " << n.z;
        EXPECT_TRUE(same(copies[i]->oblique(), want.oblique)) << copies[i]->oblique();
        EXPECT_TRUE(same(copies[i]->thickness(), want.thickness)) << copies[i]->thickness();
    }
    // A zero vector has no direction. The refusal must keep the normal of the last step, which is
    // (0, 0, 1).
    EXPECT_EQ(text.setNormal({0, 0, 0}), Acad::eInvalidInput);
    EXPECT_EQ(text.normal().z, 1.0);
    EXPECT_EQ(line.setNormal({0, 0, 0}), Acad::eInvalidInput);
    EXPECT_EQ(line.normal().z, 1.0);
}

TEST(Entities, MTextMeasuresLinesWithoutFormatting)
{
    AcDbMText mt;
    mt.setLocation({0, 10, 0});
    mt.setTextHeight(1);
    // With C++ escaping undone the contents are {\fSimSun|b0;AB}\PCD\\. The font code and the
    // braces vanish, \P breaks the line, and the doubled backslash stands for one.
    mt.setContents(L"{\\fSimSun|b0;AB}\\PCD\\\\");
    EXPECT_EQ(mt.text(), L"AB\nCD\\");
    AcDbExtents ext;
    ASSERT_EQ(mt.getGeomExtents(ext), Acad::eOk);
    // Two lines of height 1 set 5/3 apart reach 1 + 5/3 down from the location at y 10. The wider
    // line, "CD\", has three characters of 0.6, which gives 1.8.
    EXPECT_POINT_NEAR(ext.minPoint(), 0, 10 - (1 + 5.0 / 3), 0, 1e-12);
    EXPECT_POINT_NEAR(ext.maxPoint(), 1.8, 10, 0, 1e-12);

    // The location is now the lower right corner, so the same box lies to the left of it and above
    // it.
    mt.setAttachment(AcDbMText::kBottomRight);
    mt.getGeomExtents(ext);
    EXPECT_POINT_NEAR(ext.minPoint(), -1.8, 10, 0, 1e-12);

    // Wrapping at the reference width: "AAA BBB" at 0.6 per character.
    mt.setContents(L"AAA BBB");
    // Seven characters need 4.2, more than the 2.5 allowed, so the text breaks at the space. The
    // actual width is that of the longest line, 3 * 0.6 = 1.8, and not the reference width.
    mt.setWidth(2.5);
    mt.setAttachment(AcDbMText::kTopLeft);
    EXPECT_NEAR(mt.actualWidth(), 1.8, 1e-12);
    EXPECT_NEAR(mt.actualHeight(), 1 + 5.0 / 3, 1e-12);
}

TEST(Entities, LinesCirclesAndArcsHaveTightExtents)
{
    AcDbExtents ext;
    // The line falls in y while it rises in x and z, so neither end point is a corner of the box.
    AcDbLine line({1, 5, 0}, {4, 2, 1});
    line.getGeomExtents(ext);
    EXPECT_POINT_NEAR(ext.minPoint(), 1, 2, 0, 0);
    EXPECT_POINT_NEAR(ext.maxPoint(), 4, 5, 1, 0);

    AcDbCircle circle({1, 1, 0}, AcGeVector3d::kZAxis, 2);
    circle.getGeomExtents(ext);
    EXPECT_POINT_NEAR(ext.minPoint(), -1, -1, 0, 1e-12);
    EXPECT_POINT_NEAR(ext.maxPoint(), 3, 3, 0, 1e-12);

    // The box must cover only the quarter drawn; the full circle would start at -1.
    AcDbArc quarter({0, 0, 0}, AcGeVector3d::kZAxis, 1, 0, pi / 2);
    quarter.getGeomExtents(ext);
    EXPECT_POINT_NEAR(ext.minPoint(), 0, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(ext.maxPoint(), 1, 1, 0, 1e-12);

    // From 350 to 10 degrees: passes angle 0.
    AcDbArc wrap({0, 0, 0}, AcGeVector3d::kZAxis, 1, 350 * pi / 180, 10 * pi / 180);
    // The top of the circle lies outside this arc, so the largest y is that of the end at 10
    // degrees, while the largest x is the full radius.
    wrap.getGeomExtents(ext);
    EXPECT_NEAR(ext.maxPoint().x, 1, 1e-12);
    EXPECT_NEAR(ext.maxPoint().y, std::sin(10 * pi / 180), 1e-12);
    double len = 0, end = 0;
    wrap.getEndParam(end);
    wrap.getDistAtParam(end, len);
    // The end angle is smaller than the start angle, so the sweep has to be taken across 0: 20
    // degrees, and with radius 1 the length equals the angle in radians.
    EXPECT_NEAR(len, 20 * pi / 180, 1e-12);
}

TEST(Entities, ArcsStayCounterClockwiseUnderAMirror)
{
    AcDbArc arc({0, 0, 0}, AcGeVector3d::kZAxis, 1, 0, pi / 2);
    AcGeMatrix3d mirrorX;
    // Turns the matrix into a mirror that sends x to -x.
    mirrorX.entry[0][0] = -1;
    // A mirror reverses the direction of travel, so start and end have to change places: the
    // quarter from 0 to 90 degrees becomes the one from 90 to 180. Without that the arc would be
    // the other three quarters, and its box would reach beyond 0 in x.
    ASSERT_EQ(arc.transformBy(mirrorX), Acad::eOk);
    AcDbExtents ext;
    arc.getGeomExtents(ext);
    EXPECT_POINT_NEAR(ext.minPoint(), -1, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(ext.maxPoint(), 0, 1, 0, 1e-12);
    // Stretching in one direction would make an ellipse, which an arc cannot hold.
    EXPECT_EQ(arc.transformBy(AcGeMatrix3d::scaling(AcGeScale3d(2, 1, 1))), Acad::eCannotScaleNonUniformly);
}

TEST(Entities, OldStylePolylinesShareTheLightweightGeometry)
{
    AcDb2dPolyline p2;
    // A square of side 10 whose first edge has bulge 1, which is a half circle of radius 5 bowing
    // outwards.
    for (auto [x, y, b] : {std::tuple{0.0, 0.0, 1.0}, {10.0, 0.0, 0.0}, {10.0, 10.0, 0.0}, {0.0, 10.0, 0.0}}) {
        AcDbPolylineVertexData v;
        v.position = {x, y, 0};
        v.bulge = b;
        p2.appendVertex(v);
    }
    p2.makeClosed();
    p2.setElevation(4);
    double area = 0;
    p2.getArea(area);
    // The square gives 100 and the half circle adds pi * 25 / 2. It hangs below the first edge,
    // which is why the extents start at y -5.
    EXPECT_NEAR(area, 100 + pi * 25 / 2, 1e-9);
    AcDbExtents ext;
    p2.getGeomExtents(ext);
    EXPECT_POINT_NEAR(ext.minPoint(), 0, -5, 4, 1e-12);
    // The z part of the move goes into the elevation, from 4 to 5, since the vertices themselves
    // are flat. Vertex 2 moves from (10, 10) to (11, 11).
    ASSERT_EQ(p2.transformBy(AcGeMatrix3d::translation({1, 1, 1})), Acad::eOk);
    AcGePoint3d p;
    p2.getPointAt(2, p);
    EXPECT_POINT_NEAR(p, 11, 11, 5, 1e-12);

    AcDb3dPolyline p3;
    p3.appendVertex(AcGePoint3d(0, 0, 0));
    p3.appendVertex(AcGePoint3d(3, 4, 0));
    p3.appendVertex(AcGePoint3d(3, 4, 12));
    double end = 0, len = 0;
    p3.getEndParam(end);
    p3.getDistAtParam(end, len);
    // The segments are 5 long (3 and 4 at a right angle) and 12 long (straight up), together 17.
    EXPECT_NEAR(len, 17, 1e-12);
    // Distance 11 uses up the 5 of the first segment and goes 6 up the second.
    p3.getPointAtDist(11, p);
    EXPECT_POINT_NEAR(p, 3, 4, 6, 1e-12);
}

} // namespace
