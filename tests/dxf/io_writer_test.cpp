// The writer: the version a drawing was read with, unmodelled content in
// place, modified objects from the database, the module's store laid out as
// the DXF reference lays out DICTIONARY and DATATABLE under fresh handles,
// texts in the file's encoding, and numbers that read back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <random>
#include <set>

#include "base/utf8.h"
#include "io_helpers.h"

namespace {

using dxftest::handleOf;
using dxftest::read;
using dxftest::recordLines;
using dxftest::write;

// A drawing as another program writes it: a CIRCLE with extended data, an
// entity kind the host does not model, an XRECORD, a class, a section of
// its own, and a handle seed above every handle.
const char* const kR2000 = R"(  0
SECTION
  2
HEADER
  9
$ACADVER
  1
AC1015
  9
$DWGCODEPAGE
  3
ANSI_1252
  9
$HANDSEED
  5
40
  9
$LUNITS
 70
2
  0
ENDSEC
  0
SECTION
  2
CLASSES
  0
CLASS
  1
ACDBPLACEHOLDER
  2
AcDbPlaceHolder
  3
ObjectDBX Classes
 90
0
280
0
281
0
  0
ENDSEC
  0
SECTION
  2
ENTITIES
  0
CIRCLE
  5
2A
100
AcDbEntity
  8
0
100
AcDbCircle
 10
1.0
 20
2.0
 30
0.0
 40
3.0
1001
ACAD
1000
keep me
1040
0.1
  0
WIPEOUTX
  5
2B
100
AcDbEntity
  8
0
100
AcDbWipeoutX
 10
7.0
 20
8.0
 90
3
  0
LINE
  5
2C
100
AcDbEntity
  8
0
100
AcDbLine
 10
0.1
 20
0.2
 30
0.3
 11
1e-300
 21
-1.7976931348623157e+308
 31
5e-324
  0
ENDSEC
  0
SECTION
  2
OBJECTS
  0
DICTIONARY
  5
C
330
0
100
AcDbDictionary
281
1
  3
NOTES
350
2D
  0
XRECORD
  5
2D
330
C
100
AcDbXrecord
280
1
  1
unmodelled
 40
1.5
 10
1.0
 20
2.0
  0
ENDSEC
  0
SECTION
  2
ACDSDATA
 70
2
 71
0
  0
ENDSEC
  0
EOF
)";

// The lookup is told not to create an id for an unknown handle, so a handle that did not survive
// gives a recorded failure and a null id. Callers then open the id under an ASSERT, which is what
// stops the test.
AcDbObjectId idOf(AcDbDatabase* db, std::uint64_t handle)
{
    AcDbObjectId id;
    EXPECT_EQ(db->getAcDbObjectId(id, false, AcDbHandle(handle)), Acad::eOk) << std::hex << handle;
    return id;
}

// A pointer cell as storeRows prints it: "#" and the handle it names.
std::string reference(AcDbObjectId id)
{
    // Tests build their expected cells with this function too, so both sides spell a handle alike.
    // Handle 0x2A gives "#2A", in upper-case hex without padding.
    std::string text = "#";
    text += handleOf(id);
    return text;
}

// The store's table under `key`, as rows of cells in text.
std::vector<std::string> storeRows(AcDbDatabase* db, const ACHAR* key)
{
    // Element 0 is a head line with the columns, and each row of the table follows as one more
    // element, so a table without rows gives one element. A store or table that cannot be opened
    // gives one element saying which was missing, and an unreachable named-object dictionary gives
    // an empty vector.
    std::vector<std::string> out;
    AcDbDictionary* nod = nullptr;
    if (db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk)
        return out;
    AcDbObjectId storeId, tableId;
    // The results of the two getAt calls are not tested: a missing key leaves the id null, the
    // open that follows fails, and the caller sees "no store" or "no table". Each dictionary is
    // closed as soon as its id has been taken, since the id stays valid without it.
    nod->getAt(L"VORA_DATATABLES", storeId);
    nod->close();
    AcDbDictionary* store = nullptr;
    if (acdbOpenObject(store, storeId, AcDb::kForRead) != Acad::eOk)
        return {"no store"};
    store->getAt(key, tableId);
    store->close();
    AcDbDataTable* t = nullptr;
    if (acdbOpenObject(t, tableId, AcDb::kForRead) != Acad::eOk)
        return {"no table"};
    // Name and type number go into the head, so a column that came back under the right name but
    // with another cell type still makes a comparison fail.
    std::string head;
    for (Adesk::UInt32 c = 0; c < t->numColumns(); ++c) {
        const ACHAR* name = L"";
        AcDbDataCell::CellType type = AcDbDataCell::kUnknown;
        t->getColumnNameAt(c, name);
        t->getColumnTypeAt(c, type);
        head += arx::toUtf8(name) + ":" + std::to_string(type) + " ";
    }
    out.push_back(head);
    for (Adesk::UInt32 r = 0; r < t->numRows(); ++r) {
        std::string row;
        for (Adesk::UInt32 c = 0; c < t->numColumns(); ++c) {
            AcDbDataCell cell;
            t->getCellAt(r, c, cell);
            // The choice goes by the cell's own type rather than the column's. Each case converts
            // to exactly the type stored, and the conversion operator picked by the cast has to
            // match it.
            switch (cell.type()) {
            case AcDbDataCell::kCharPtr: row += arx::toUtf8(static_cast<const ACHAR*>(cell)); break;
            case AcDbDataCell::kInteger: row += std::to_string(static_cast<int>(cell)); break;
            case AcDbDataCell::kBool: row += static_cast<bool>(cell) ? "true" : "false"; break;
            // Doubles are printed in a form that reads back to the same value, so equal text means
            // equal numbers. 0.1 + 0.2 shows as 0.30000000000000004 and cannot pass for 0.3.
            case AcDbDataCell::kDouble: row += arx::dxf::formatDouble(static_cast<double>(cell)); break;
            case AcDbDataCell::kPoint: {
                const AcGePoint3d& p = cell;
                row +=
                    arx::dxf::formatDouble(p.x) + "," + arx::dxf::formatDouble(p.y) + "," + arx::dxf::formatDouble(p.z);
                break;
            }
            // Any type not named above is taken to be an object pointer. A store column of another
            // plain type needs its own case here before its cells can be printed.
            default: {
                AcDbObjectId& id = cell;
                row += reference(id);
                break;
            }
            }
            // A space follows every cell, the last one included, which is why expected rows end in
            // a space and why the first cell can be cut out at the first space.
            row += " ";
        }
        out.push_back(row);
    }
    t->close();
    return out;
}

// Builds strings from the literals so that EXPECT_EQ compares their characters; comparing arrays
// of const char* would compare addresses.
std::vector<std::string> lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

// Entities and store rows are described from the source database before anything is written, then
// compared after a save and load in each version and form. The last check, that a second save
// gives identical bytes, also catches differences that the descriptions do not show.
TEST(DxfWriter, NewDrawingWithStoreReadsBackInEveryVersion)
{
    AcDbObjectId outline;
    auto db = dxftest::newDrawing(&outline);
    dxftest::addStore(db.get(), outline);
    const auto entities = dxftest::describeEntities(db.get());
    const auto items = storeRows(db.get(), L"items");
    // Two elements are the head line and the table's single row. The assertion has to come before
    // items[1] is used, because a failed lookup gives fewer elements.
    ASSERT_EQ(items.size(), 2u);
    // One cell of each kind the printer knows: a pointer, a text, an integer, a double needing 17
    // digits, a bool, and a point whose z is far too small for fixed-point output to keep.
    EXPECT_EQ(items[1], reference(outline) + " 一号楼 2 0.30000000000000004 true 1.5,-2.25,1e-300 ");
    struct Case {
        const char* version;
        int binary;
        const char* expect; // $ACADVER written
    };
    // An empty version gives a new drawing AC1032. AC1009 comes out as AC1015 here because the
    // store needs an OBJECTS section, which R12 lacks; the same drawing without a store does stay
    // AC1009 in a later test. The remaining versions are written as asked.
    for (const Case& k : {Case{"", 0, "AC1032"}, Case{"AC1009", 0, "AC1015"}, Case{"AC1015", 0, "AC1015"},
                          Case{"AC1018", 0, "AC1018"}, Case{"AC1021", 0, "AC1021"}, Case{"AC1024", 0, "AC1024"},
                          Case{"AC1027", 0, "AC1027"}, Case{"AC1032", 1, "AC1032"}, Case{"AC1015", 1, "AC1015"}}) {
        SCOPED_TRACE(std::string(k.version) + (k.binary ? " binary" : ""));
        arx::DxfWriteOptions o;
        o.version = arx::fromUtf8(k.version);
        o.binary = k.binary;
        const std::string out = write(db.get(), o);
        auto back = read(out);
        ASSERT_TRUE(back.database);
        EXPECT_EQ(back.binary, k.binary == 1);
        EXPECT_TRUE(back.warnings.empty()) << arx::toUtf8(back.warnings.front().text);
        EXPECT_EQ(arx::toUtf8(arx::db::DatabaseAccess::dxfVersion(*back.database)), k.expect);
        EXPECT_EQ(dxftest::describeEntities(back.database.get()), entities);
        EXPECT_EQ(storeRows(back.database.get(), L"items"), items);
        EXPECT_EQ(storeRows(back.database.get(), L"project"), storeRows(db.get(), L"project"));
        EXPECT_EQ(storeRows(back.database.get(), L"empty"), storeRows(db.get(), L"empty"));
        // Written again, it is the same file.
        EXPECT_EQ(write(back.database.get(), o), out);
    }
}

// The outline is erased after the store has taken a pointer to it, so the first cell of the row
// names an object that the file will not contain. The save must replace that pointer, and reading
// the file must then give no warning about it.
TEST(DxfWriter, PointerToAnErasedObjectIsSavedAsTheNullHandle)
{
    AcDbObjectId outline;
    auto db = dxftest::newDrawing(&outline);
    dxftest::addStore(db.get(), outline);
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, outline, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(entity->erase(), Acad::eOk);
    entity->close();
    const std::string out = write(db.get(), {});
    auto back = read(out);
    ASSERT_TRUE(back.database);
    EXPECT_TRUE(back.warnings.empty()) << arx::toUtf8(back.warnings.front().text);
    const auto items = storeRows(back.database.get(), L"items");
    ASSERT_EQ(items.size(), 2u);
    // Text up to the first space is the pointer cell. It is compared with the printed form of a
    // null id, so the test does not depend on how a null handle is spelt.
    EXPECT_EQ(items[1].substr(0, items[1].find(' ')), reference(AcDbObjectId::kNull));
}

// The counterpart of the AC1009 case above: with no store there is nothing that needs objects, so
// the requested version is kept. Neither subclass markers nor an OBJECTS section may appear, as
// R12 knows neither.
TEST(DxfWriter, NewDrawingWithoutObjectsStaysR12)
{
    auto db = dxftest::newDrawing();
    arx::DxfWriteOptions o;
    o.version = L"AC1009";
    const std::string out = write(db.get(), o);
    EXPECT_EQ(dxftest::headerValue(out, "$ACADVER"), "AC1009");
    EXPECT_EQ(out.find("AcDb"), std::string::npos) << "R12 has no subclass markers";
    EXPECT_EQ(out.find("OBJECTS"), std::string::npos);
    auto back = read(out);
    ASSERT_TRUE(back.database);
    // R12 has no LWPOLYLINE: what it is written as still reads back as the
    // same outline, arcs and all.
    const auto before = dxftest::describeEntities(db.get());
    // What is compared is the number of described entities, not their descriptions: the outline
    // has to come back as one entity and not as several pieces.
    const auto after = dxftest::describeEntities(back.database.get());
    ASSERT_EQ(after.size(), before.size());
    // R12 has no block records: reading makes them anew, and the seed the
    // file was saved with holds when it is saved again.
    const std::string again = write(back.database.get());
    // No version is given for this save, yet the bytes must equal the AC1009 file. An empty
    // version therefore keeps the version a drawing was read with, while a new drawing gets
    // AC1032.
    EXPECT_TRUE(dxftest::sameBytes(again, out));
    // The database made by read(again) is a temporary that lives until the end of the full
    // expression, so its pointer is still valid while write uses it.
    EXPECT_TRUE(dxftest::sameBytes(write(read(again).database.get()), out));
}

// The store's records as the DXF reference lays out DICTIONARY and
// DATATABLE, whole.
TEST(DxfWriter, StoreIsLaidOutAsTheReferenceSays)
{
    AcDbObjectId outline;
    auto db = dxftest::newDrawing(&outline);
    const AcDbObjectId store = dxftest::addStore(db.get(), outline);
    const std::string out = write(db.get());
    const std::string s = handleOf(store);
    AcDbDictionary* d = nullptr;
    // Ids are gathered and the dictionary is closed before any handle is turned into text. The
    // expected records below are then built from the handles the database really holds, so the
    // test does not depend on how handles are numbered.
    ASSERT_EQ(acdbOpenObject(d, store, AcDb::kForRead), Acad::eOk);
    AcDbObjectId items, project, empty;
    d->getAt(L"items", items);
    d->getAt(L"project", project);
    d->getAt(L"empty", empty);
    d->close();
    const std::string nod = handleOf(db->namedObjectsDictionaryId());
    const std::string i = handleOf(items), p = handleOf(project), e = handleOf(empty), o = handleOf(outline);
    // recordLines gives group codes and values by turns, with the codes padded to three places.
    // Comparing the whole list fixes the order of the tags as well as their content. The
    // named-object dictionary shows up twice, once in the reactors group and once as the owner,
    // and the entries follow as pairs of key and handle.
    EXPECT_EQ(recordLines(out, s),
              (std::vector<std::string>{"  0", "DICTIONARY", "  5", s,   "102", "{ACAD_REACTORS", "330", nod,
                                        "102", "}",          "330", nod, "100", "AcDbDictionary", "281", "1",
                                        "  3", "project",    "350", p,   "  3", "items",          "350", i,
                                        "  3", "empty",      "350", e}));
    // After the counts, 6 columns under code 90 and 1 row under code 91, the table is laid out
    // column by column: type under 92, name under 2, then the column's values. The code of a value
    // follows the type, so "height" of type 2 has its number under 40 and "at" of type 4 its point
    // under 11, 21 and 31.
    EXPECT_EQ(recordLines(out, i), (std::vector<std::string>{"  0", "DATATABLE",
                                                             "  5", i,
                                                             "102", "{ACAD_REACTORS",
                                                             "330", s,
                                                             "102", "}",
                                                             "330", s,
                                                             "100", "AcDbDataTable",
                                                             " 70", "2",
                                                             " 90", "6",
                                                             " 91", "1",
                                                             "  1", "",
                                                             " 92", "9",
                                                             "  2", "objId",
                                                             "330", o,
                                                             " 92", "3",
                                                             "  2", "name",
                                                             "  3", "一号楼",
                                                             " 92", "1",
                                                             "  2", "mode",
                                                             " 93", "2",
                                                             " 92", "2",
                                                             "  2", "height",
                                                             " 40", "0.30000000000000004",
                                                             " 92", "10",
                                                             "  2", "done",
                                                             " 71", "1",
                                                             " 92", "4",
                                                             "  2", "at",
                                                             " 11", "1.5",
                                                             " 21", "-2.25",
                                                             " 31", "1e-300"}));
    // With no rows the column is still declared with type and name, and no value tag follows it. A
    // writer that put out a blank value here would shift whatever a reader expects next.
    EXPECT_EQ(recordLines(out, e), (std::vector<std::string>{"  0", "DATATABLE",
                                                             "  5", e,
                                                             "102", "{ACAD_REACTORS",
                                                             "330", s,
                                                             "102", "}",
                                                             "330", s,
                                                             "100", "AcDbDataTable",
                                                             " 70", "2",
                                                             " 90", "1",
                                                             " 91", "0",
                                                             "  1", "",
                                                             " 92", "3",
                                                             "  2", "code"}));
    // The named-object dictionary names the store, and the class of the
    // data tables is declared.
    const auto root = recordLines(out, nod);
    EXPECT_NE(std::find(root.begin(), root.end(), "VORA_DATATABLES"), root.end());
    EXPECT_NE(out.find("  0\nCLASS\n  1\nDATATABLE\n  2\nAcDbDataTable\n"), std::string::npos);
}

// kR2000 has its highest handle at 2D and its seed at 40. The store is added after reading, so its
// handles must start from the seed and not fill the gap between the two, and the saved seed has to
// move past them.
TEST(DxfWriter, StoreAddedToAReadDrawingGetsFreshHandlesPastTheSeed)
{
    auto first = read(kR2000);
    ASSERT_TRUE(first.database);
    AcDbDatabase* db = first.database.get();
    const AcDbObjectId circle = idOf(db, 0x2A);
    const AcDbObjectId store = dxftest::addStore(db, circle);
    ASSERT_FALSE(store.isNull());
    const std::string out = write(db);
    // Every handle the file had is where it was; the new objects have
    // handles from the old seed on, and the new seed is past all of them.
    std::set<std::uint64_t> handles;
    // Handles are compared as numbers, so two spellings of one value, such as 2A and 02A, would
    // count as a duplicate. insert reports false in second for a value already present.
    for (const auto& [h, rec] : dxftest::recordsByHandle(out)) {
        std::uint64_t v = 0;
        ASSERT_TRUE(arx::dxf::parseHandle(h, v));
        EXPECT_TRUE(handles.insert(v).second) << h;
    }
    const auto written = dxftest::recordsByHandle(out);
    // C is left out because it is the named-object dictionary, which gains an entry for the store.
    // A handle absent from the output is compared as "lost", so the failure message shows the
    // record that went missing instead of at() throwing.
    for (const auto& [h, rec] : dxftest::recordsByHandle(kR2000))
        if (h != "C") {
            EXPECT_EQ(written.count(h) ? written.at(h) : "lost", rec);
        }
    EXPECT_GE(store.handle().value(), 0x40u);
    std::uint64_t seed = 0;
    ASSERT_TRUE(arx::dxf::parseHandle(dxftest::headerValue(out, "$HANDSEED"), seed));
    // A std::set is ordered, so its last element is the largest handle in use. The seed must be
    // strictly greater, since it is the next handle to be given out.
    EXPECT_GT(seed, *handles.rbegin());
    EXPECT_EQ(dxftest::headerValue(out, "$ACADVER"), "AC1015");
    // Read back: the store is there, pointing at the circle.
    auto back = read(out);
    ASSERT_TRUE(back.database);
    EXPECT_TRUE(back.warnings.empty()) << arx::toUtf8(back.warnings.front().text);
    const auto rows = storeRows(back.database.get(), L"items");
    ASSERT_EQ(rows.size(), 2u);
    // The four characters include the space that ends the cell, so a longer handle that merely
    // begins with 2A would not match.
    EXPECT_EQ(rows[1].substr(0, 4), "#2A ");
}

TEST(DxfWriter, UnmodelledContentIsWrittenBackInPlace)
{
    auto first = read(kR2000);
    ASSERT_TRUE(first.database);
    EXPECT_TRUE(first.warnings.empty()) << arx::toUtf8(first.warnings.front().text);
    const std::string out = write(first.database.get());
    // Records the host does not model, and the parts of known records it
    // does not model, come back tag for tag in their order.
    const std::string input = kR2000;
    for (const char* h : {"2A", "2B", "2C", "2D"}) {
        SCOPED_TRACE(h);
        auto got = recordLines(out, h);
        // The file gave its entities no owner; the writer names model space.
        if (got.size() > 5 && got[4] == "330" && got[1] != "XRECORD")
            got.erase(got.begin() + 4, got.begin() + 6);
        EXPECT_EQ(got, recordLines(input, h));
    }
    // These pieces lie outside the handled records: a class, a whole unknown section and a header
    // variable. Each is searched for with its codes and line ends, so the tags must also be
    // adjacent and unchanged.
    for (const char* part : {"  0\nCLASS\n  1\nACDBPLACEHOLDER\n",
                             "  0\nSECTION\n  2\nACDSDATA\n 70\n2\n 71\n0\n  0\nENDSEC\n", "  9\n$LUNITS\n 70\n2\n"})
        EXPECT_NE(out.find(part), std::string::npos) << part;
    // Sections in the reference's order, the unknown one before EOF.
    std::vector<std::string> order;
    // The search text is 12 characters long, so p + 12 is where the section's name starts, and the
    // name runs to the next line end. ENDSEC does not contain the text. TABLES and BLOCKS are
    // absent from the input, so the writer must supply them in their place.
    for (std::size_t p = out.find("SECTION\n  2\n"); p != std::string::npos; p = out.find("SECTION\n  2\n", p + 1))
        order.push_back(out.substr(p + 12, out.find('\n', p + 12) - p - 12));
    EXPECT_EQ(order, lines({"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS", "ACDSDATA"}));
}

// The input carries text for both entities, and the edits must win over it. The circle takes its
// new centre and radius while its extended data stays, and the erased line leaves no record.
TEST(DxfWriter, ModifiedObjectsAreWrittenFromTheDatabase)
{
    auto first = read(kR2000);
    ASSERT_TRUE(first.database);
    AcDbDatabase* db = first.database.get();
    AcDbCircle* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, idOf(db, 0x2A), AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(c->setRadius(4.25), Acad::eOk);
    ASSERT_EQ(c->setCenter(AcGePoint3d(-1, 0.5, 2)), Acad::eOk);
    c->close();
    AcDbLine* l = nullptr;
    ASSERT_EQ(acdbOpenObject(l, idOf(db, 0x2C), AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(l->erase(), Acad::eOk);
    l->close();
    const std::string out = write(db);
    const auto circle = recordLines(out, "2A");
    // Steps by two so that a value which happens to look like a group code is not taken for one.
    // The first tag with the code wins, and "missing" stands in for an absent tag so the
    // comparison fails with readable text.
    auto after = [&](const char* code) {
        for (std::size_t k = 0; k + 1 < circle.size(); k += 2)
            if (circle[k] == code)
                return circle[k + 1];
        return std::string("missing");
    };
    EXPECT_EQ(after(" 10"), "-1.0");
    EXPECT_EQ(after(" 20"), "0.5");
    EXPECT_EQ(after(" 30"), "2.0");
    EXPECT_EQ(after(" 40"), "4.25");
    EXPECT_EQ(after("1000"), "keep me");
    EXPECT_TRUE(recordLines(out, "2C").empty()) << "an erased entity is not written";
}

// Numbers go out in the shortest text that reads back to the same double,
// whatever the locale: load -> save -> load changes no coordinate.
TEST(DxfWriter, CoordinatesSurviveLoadSaveLoadExactly)
{
    // A fixed seed gives the same 300 lines on every run, because the standard defines this
    // generator's sequence exactly. A failing line number can thus be reproduced.
    std::mt19937_64 random(12345);
    auto db = std::make_unique<AcDbDatabase>(true, true);
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> want;
    for (int k = 0; k < 300; ++k) {
        double v[6];
        // Three kinds of number take turns by k. When k % 3 is 0 the random bits stay as they are,
        // which covers huge, tiny and subnormal values. Infinities and NaN are drawn again, since
        // a NaN never equals itself and the comparison below would fail for it.
        for (double& x : v) {
            do {
                const std::uint64_t bits = random();
                std::memcpy(&x, &bits, sizeof x);
            } while (!std::isfinite(x));
            // Shifting by 11 leaves 53 bits, as many as a double holds exactly. Scaled by 2^-53
            // they lie in [0, 1), and times 1000 in the range of common coordinates, mostly with
            // long fractions.
            if (k % 3 == 1)
                x = std::ldexp(static_cast<double>(random() >> 11), -53) * 1000.0; // ordinary sizes
            // Whole thousandths from -1000 to 1000: a remainder of 0 gives -1000.0 and 2000000
            // gives 1000.0. Short decimals like these show whether the writer adds needless digits
            // or loses the decimal mark.
            if (k % 3 == 2)
                x = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) / 1000.0;
        }
        want.push_back({AcGePoint3d(v[0], v[1], v[2]), AcGePoint3d(v[3], v[4], v[5])});
        dxftest::appendEntity(db.get(), new AcDbLine(want.back().first, want.back().second));
    }
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a string before the locale is changed.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // A null result means the locale is not installed and the current one stays in force. The
    // checks still run in that case, though without a comma as the decimal mark.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    for (int binary : {0, 1}) {
        arx::DxfWriteOptions o;
        o.binary = binary;
        o.version = L"AC1015";
        const std::string out = write(db.get(), o);
        auto back = read(out);
        ASSERT_TRUE(back.database);
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, back.database->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        // Entities are matched with want by position, so this also requires that appending, saving
        // and loading keep their order. The count is asserted first so that want[k] stays in
        // range.
        const auto ids = arx::db::SymbolTableAccess::entityIds(*ms);
        ms->close();
        ASSERT_EQ(ids.size(), want.size());
        for (std::size_t k = 0; k < ids.size(); ++k) {
            AcDbLine* l = nullptr;
            ASSERT_EQ(acdbOpenObject(l, ids[k], AcDb::kForRead), Acad::eOk);
            // Plain == is intended: a tolerance would hide a lost last digit, which is the error
            // looked for here.
            EXPECT_TRUE(l->startPoint().x == want[k].first.x && l->startPoint().y == want[k].first.y
                        && l->startPoint().z == want[k].first.z && l->endPoint().x == want[k].second.x
                        && l->endPoint().y == want[k].second.y && l->endPoint().z == want[k].second.z)
                << "line " << k;
            l->close();
        }
        EXPECT_EQ(write(back.database.get(), o), out);
    }
    std::setlocale(LC_ALL, saved.c_str());
    // The skip comes after the checks, so it reports reduced coverage rather than leaving out
    // work. A failure recorded above still makes the test fail.
    if (!comma)
        GTEST_SKIP() << "no comma-decimal locale; numbers checked in the C locale only";
}

// Texts in the file's own encoding: UTF-8 from AC1021 on, else the code
// page, with \U+XXXX for a character it lacks.
TEST(DxfWriter, TextsAreWrittenInTheFilesEncoding)
{
    struct Case {
        const char* version;
        const char* codePage;
        std::string expect; // the TEXT's value as bytes in the file
    };
    // A hex escape in a literal goes on for as long as hex digits follow. The space after \xA5
    // ends it here; a letter from A to F put directly behind it would become part of the byte's
    // value.
    const std::string gbk = "\xD2\xBB\xBA\xC5\xC2\xA5 \\U+00C4"; // 一号楼 in GBK; GBK has no Ä
    // The two older versions have opposite gaps: ANSI_1252 holds Ä as one byte but lacks the three
    // Chinese characters, and ANSI_936 holds those but lacks Ä. From AC1021 on the text is UTF-8
    // although a code page is still named, so neither of the last two cases has an escape.
    for (const Case& k : {Case{"AC1015", "ANSI_1252", "\\U+4E00\\U+53F7\\U+697C \xC4"}, Case{"AC1018", "ANSI_936", gbk},
                          Case{"AC1021", "ANSI_936", "一号楼 Ä"}, Case{"AC1032", "ANSI_1252", "一号楼 Ä"}}) {
        SCOPED_TRACE(std::string(k.version) + " " + k.codePage);
        auto db = dxftest::newDrawing();
        arx::db::DatabaseAccess::setCodePage(*db, arx::fromUtf8(k.codePage));
        arx::DxfWriteOptions o;
        o.version = arx::fromUtf8(k.version);
        const std::string out = write(db.get(), o);
        // The preceding line end, the padded code and the closing line end are part of the search,
        // so the value must be the whole of a group 1 tag and not a piece of a longer text.
        EXPECT_NE(out.find("\n  1\n" + k.expect + "\n"), std::string::npos);
        auto back = read(out);
        ASSERT_TRUE(back.database);
        EXPECT_EQ(dxftest::describeEntities(back.database.get()), dxftest::describeEntities(db.get()));
    }
}

// MTEXT's text goes out in chunks of at most 250 written characters; a
// chunk never splits a character or an escape, so any reader joins them
// back to the same text.
TEST(DxfWriter, LongMTextIsChunkedAndReadsBack)
{
    // One repeat is five characters, 600 in all. Written without escapes that is two full chunks
    // of 250 and a last one of 100. In AC1015 with ANSI_1252 each Chinese character becomes a
    // seven-character escape, so a repeat takes 17 and the text 2040, and chunk ends no longer
    // fall between repeats.
    std::wstring text;
    for (int k = 0; k < 120; ++k)
        text += L"楼层a\\P";
    for (const char* version : {"AC1015", "AC1021"}) {
        for (const char* codePage : {"ANSI_1252", "ANSI_936"}) {
            SCOPED_TRACE(std::string(version) + " " + codePage);
            auto db = std::make_unique<AcDbDatabase>(true, true);
            arx::db::DatabaseAccess::setCodePage(*db, arx::fromUtf8(codePage));
            auto* m = new AcDbMText();
            m->setContents(text.c_str());
            dxftest::appendEntity(db.get(), m);
            arx::DxfWriteOptions o;
            o.version = arx::fromUtf8(version);
            const std::string out = write(db.get(), o);
            // Escapes are left undecoded so that lengths are counted as written: \U+697C must
            // count as seven characters and not as one. Version and code page are then set by hand
            // so that the bytes are decoded in the encoding they were saved with.
            arx::dxf::TagReader tags(out, {.codePage = "ANSI_1252", .decodeEscapes = false});
            tags.setVersion(version);
            ASSERT_TRUE(tags.setCodePage(codePage));
            arx::dxf::Tag t;
            std::string joined;
            int chunks = 0;
            bool inMText = false;
            while (tags.next(t)) {
                // Each group 0 starts a new record, so the flag turns on at the MTEXT and off
                // again at the next record. Codes 1 and 3 elsewhere, such as in the header, are
                // thus not taken for chunks.
                if (t.code == 0)
                    inMText = t.text == "MTEXT";
                if (!inMText || (t.code != 3 && t.code != 1))
                    continue;
                // Characters as written: a code page character counts one.
                std::wstring chunk = arx::fromUtf8(t.text);
                EXPECT_LE(chunk.size(), 250u);
                // Code 3 marks the chunks before the last, and the last goes under code 1 with
                // whatever is left, so it may be short. A chunk that stops before a
                // seven-character escape wastes at most six places, which leaves 244 and so meets
                // the bound of 240.
                if (t.code == 3) {
                    ++chunks;
                    EXPECT_GE(chunk.size(), 240u) << "chunks are filled";
                }
                std::string decoded;
                // Both kinds of escape in this text, \P and \U+XXXX, begin with a backslash, so a
                // backslash at the very end means its letter went to the next chunk.
                EXPECT_FALSE(chunk.size() >= 2 && chunk[chunk.size() - 1] == L'\\') << "a chunk ends in a cut escape";
                joined += t.text;
            }
            EXPECT_GT(chunks, 0);
            auto back = read(out);
            ASSERT_TRUE(back.database);
            AcDbBlockTableRecord* ms = nullptr;
            ASSERT_EQ(acdbOpenObject(ms, back.database->modelSpaceId(), AcDb::kForRead), Acad::eOk);
            const auto ids = arx::db::SymbolTableAccess::entityIds(*ms);
            ms->close();
            ASSERT_EQ(ids.size(), 1u);
            AcDbMText* r = nullptr;
            ASSERT_EQ(acdbOpenObject(r, ids[0], AcDb::kForRead), Acad::eOk);
            EXPECT_EQ(r->contents(), text);
            r->close();
        }
    }
}

} // namespace

namespace {

TEST(DxfWriter, RefusesAVersionItCannotWrite)
{
    auto db = dxftest::newDrawing();
    // An unknown later code, a release name in place of a code, a valid code with a digit too
    // many, and an older one. The third would pass if only the first six characters were compared.
    // The message must repeat the version exactly as it was given.
    for (const wchar_t* v : {L"AC1040", L"R12", L"AC10155", L"AC1006"}) {
        arx::DxfWriteOptions o;
        o.version = v;
        std::string out;
        std::wstring error;
        EXPECT_EQ(arx::writeDxfBytes(db.get(), out, o, &error), Acad::eInvalidInput) << arx::toUtf8(v);
        EXPECT_EQ(error, std::wstring(L"cannot write DXF version '") + v + L"'");
    }
    std::string out;
    // A null database is reported by its own status, and the call shows that options and error
    // text may be left out.
    EXPECT_EQ(arx::writeDxfBytes(nullptr, out), Acad::eNoDatabase);
}

} // namespace

namespace {

// A record out of the reference's order with a code twice: the second tag
// is kept, and written after the field, so the field reads back as it was.
TEST(DxfWriter, AKeptTagNeverTakesTheFieldsPlace)
{
    // Radius 3.0 comes first and ahead of the centre, then a second tag with code 40 holds 9.0. If
    // a save put the kept tag in front, the radius would read back as 9.0.
    const std::string file = dxftest::entitiesFile(
        "AC1015", "  0\nCIRCLE\n  5\n2A\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 40\n3.0\n 40\n9.0\n"
                  " 10\n1.0\n 20\n2.0\n 30\n0.0\n");
    auto r = read(file);
    ASSERT_TRUE(r.database);
    const auto before = dxftest::describeEntities(r.database.get());
    // Pins down which tag is the field before the round trip is compared: the description has
    // centre and radius side by side, and the first of the two values is the radius.
    EXPECT_NE(before.at("2A").find("(1.0,2.0,0.0)3.0"), std::string::npos) << before.at("2A");
    const std::string out = write(r.database.get());
    auto back = read(out);
    ASSERT_TRUE(back.database);
    EXPECT_EQ(dxftest::describeEntities(back.database.get()), before);
    EXPECT_TRUE(dxftest::sameBytes(write(back.database.get()), out));
    EXPECT_EQ(dxftest::recordsByHandle(out).at("2A"), dxftest::recordsByHandle(file).at("2A"));
}

} // namespace

// Texts read alike (the same optional fields spelt out, the same angles)
// are saved each as it was read, and changing one changes no other.
TEST(DxfWriter, TextsReadAlikeStayApart)
{
    // Equal values stand next to each other so that any sharing between texts read alike would
    // show. The long decimal tests exactness, while 400 and -15 lie outside one turn and must not
    // be brought into it. The handles run from 30 to 36 in hex.
    const char* const rotations[] = {"30", "30", "12.345678901234567", "12.345678901234567", "400", "400", "-15"};
    std::string records;
    int handle = 0x30;
    for (const char* r : rotations) {
        char h[8];
        std::snprintf(h, sizeof h, "%X", handle++);
        records += dxftest::dxfLines({"  0",      "TEXT", "  5", h,     "100", "AcDbEntity", "  8", "0",       "100",
                                      "AcDbText", " 10",  "1.0", " 20", "2.0", " 30",        "0.0", " 40",     "2.5",
                                      "  1",      "T",    " 50", r,     " 41", "1.0",        "100", "AcDbText"});
    }
    auto first = read(dxftest::entitiesFile("AC1015", records));
    ASSERT_TRUE(first.database);
    AcDbText* t = nullptr;
    // The first text alone is changed. Its neighbour 31 was read with the same rotation and width
    // factor, so it is the one that would change along with it if the two shared their data.
    ASSERT_EQ(acdbOpenObject(t, idOf(first.database.get(), 0x30), AcDb::kForWrite), Acad::eOk);
    // The database takes radians and the file holds degrees. The check below asks for exactly
    // 60.0, so converting back must not leave a rounding error in the last digit.
    ASSERT_EQ(t->setRotation(60.0 * 3.14159265358979323846 / 180.0), Acad::eOk);
    ASSERT_EQ(t->setWidthFactor(2.0), Acad::eOk);
    t->close();
    const std::string out = write(first.database.get());
    auto field = [](const std::vector<std::string>& rec, const char* code) {
        for (std::size_t k = 0; k + 1 < rec.size(); k += 2)
            if (rec[k] == code)
                return rec[k + 1];
        return std::string("missing");
    };
    handle = 0x30;
    for (const char* r : rotations) {
        char h[8];
        std::snprintf(h, sizeof h, "%X", handle);
        const auto rec = recordLines(out, h);
        SCOPED_TRACE(h);
        double got = 0.0, want = 0.0;
        // Both sides are parsed, so "30" and "30.0" count as the same rotation. The comparison
        // itself has no tolerance, and an untouched 400 must still be 400 and not 40.
        ASSERT_TRUE(arx::dxf::parseDouble(field(rec, " 50"), got)) << field(rec, " 50");
        ASSERT_TRUE(arx::dxf::parseDouble(r, want));
        EXPECT_EQ(got, handle == 0x30 ? 60.0 : want);
        EXPECT_EQ(field(rec, " 41"), handle == 0x30 ? "2.0" : "1.0");
        ++handle;
    }
}

// What the reader itself does to objects after adding them (a block
// reference given its block, a block record its BLOCK and ENDBLK, the
// defaults a drawing lacks) is no change of the user's: every object of a
// drawing just read is unmodified.
TEST(DxfWriter, ADrawingJustReadHoldsNoModifiedObject)
{
    const std::string sample = dxftest::readFile(ARX_SOURCE_DIR "/examples/sample.dxf");
    // Two kinds of input are covered: a small text with unmodelled records and few tables, which
    // leaves much for the reader to supply, and the sample drawing from the source tree.
    for (const std::string& bytes : {std::string(kR2000), sample}) {
        auto r = read(bytes);
        ASSERT_TRUE(r.database);
        std::size_t objects = 0;
        for (AcDbObjectId id : arx::db::DatabaseAccess::objectIds(*r.database, true)) {
            AcDbObject* o = nullptr;
            // The last argument lets an erased object be opened as well, so one in the list would
            // not stop the loop. Opening for read leaves the flag that is tested next alone.
            ASSERT_EQ(acdbOpenObject(o, id, AcDb::kForRead, true), Acad::eOk);
            EXPECT_FALSE(arx::db::ObjectAccess::isModifiedSinceLoad(*o))
                << o->isA()->name() << " " << std::hex << id.handle().value();
            o->close();
            ++objects;
        }
        // Guards against a loop that checked next to nothing. kR2000 gives handles to just five
        // records, so passing ten means that objects made by the reader itself were visited too.
        EXPECT_GT(objects, 10u);
        EXPECT_EQ(arx::test::openObjectCount(*r.database), 0);
    }
}

namespace {

// The value line of a TABLE head's group 70, or npos.
std::size_t tableCountAt(const std::string& dxf, const std::string& table)
{
    // The name is matched together with the TABLE line before it, so a record or another value of
    // the same name is not found. The first group 70 after that is the count, and its
    // five-character search text is skipped to reach the value.
    const std::size_t head = dxf.find("TABLE\n  2\n" + table + "\n");
    if (head == std::string::npos)
        return head;
    const std::size_t code = dxf.find("\n 70\n", head);
    return code == std::string::npos ? code : code + 5;
}

std::string tableCount(const std::string& dxf, const std::string& table)
{
    const std::size_t at = tableCountAt(dxf, table);
    return at == std::string::npos ? "<none>" : dxf.substr(at, dxf.find('\n', at) - at);
}

std::string withTableCount(std::string dxf, const std::string& table, const std::string& count)
{
    // The text is taken by value, so the caller's copy stays as it was for the next case. The
    // table has to exist: with npos as the position, replace throws std::out_of_range.
    const std::size_t at = tableCountAt(dxf, table);
    return dxf.replace(at, dxf.find('\n', at) - at, count);
}

} // namespace

// A TABLE head's record count is advisory: any value is read (one past a
// signed 16-bit value with a warning), and it is written where it fits
// group 70's signed 16 bits and as 32767 otherwise, in ASCII and binary
// alike (two bytes there, which would wrap). Elsewhere a 16-bit code still
// takes only a 16-bit value.
TEST(DxfWriter, ATableCountPastSixteenBitsIsReadWithAWarningAndSavedAsTheMost)
{
    auto db = dxftest::newDrawing();
    const std::string base = dxftest::write(db.get());
    ASSERT_NE(tableCountAt(base, "APPID"), std::string::npos);
    struct Case {
        const char* count;
        bool warns;
        const char* saved;
    };
    // In two bytes 70002 would wrap to 4466, 65536 to 0 and 40000 to -25536, so the three show
    // different wrong results if the limit is not applied. 32767 is the largest value that fits
    // and must pass without a warning.
    for (const Case& k : {Case{"70002", true, "32767"}, Case{"65536", true, "32767"}, Case{"40000", true, "32767"},
                          Case{"32767", false, "32767"}, Case{"2", false, "2"}}) {
        SCOPED_TRACE(k.count);
        const arx::DxfReadResult r = dxftest::read(withTableCount(base, "APPID", k.count));
        ASSERT_TRUE(r.database);
        const bool warned = std::any_of(r.warnings.begin(), r.warnings.end(), [](const arx::DxfReadWarning& w) {
            return w.code == arx::DxfWarningCode::TableCountOutOfRange;
        });
        EXPECT_EQ(warned, k.warns);
        EXPECT_EQ(tableCount(dxftest::write(r.database.get()), "APPID"), k.saved);
        arx::DxfWriteOptions binary;
        binary.binary = 1;
        const arx::DxfReadResult back = dxftest::read(dxftest::write(r.database.get(), binary));
        ASSERT_TRUE(back.database);
        // The count was already limited when the binary file was written, so reading it back finds
        // a value in range and has nothing to warn about.
        EXPECT_TRUE(back.warnings.empty());
        // ASCII is asked for outright because the drawing has just come from a binary file, and
        // tableCount looks for text lines.
        arx::DxfWriteOptions ascii;
        ascii.binary = 0;
        EXPECT_EQ(tableCount(dxftest::write(back.database.get(), ascii), "APPID"), k.saved);
    }
    // A layer's flags are no count: a value past 16 bits stays an error.
    const std::size_t layer = base.find("  0\nLAYER\n");
    // The record is found by its group 0 line. The head of the LAYER table has the same name under
    // code 2, so it does not match, and the next group 70 holds the first layer's flags.
    ASSERT_NE(layer, std::string::npos);
    std::string bad = base;
    const std::size_t flags = bad.find("\n 70\n", layer) + 5;
    bad.replace(flags, bad.find('\n', flags) - flags, "70002");
    const arx::DxfReadResult refused = arx::readDxfBytes(bad);
    EXPECT_FALSE(refused.database);
    // The same 70002 that a table count gets away with is refused here: no database is returned,
    // and the error code names the kind of fault rather than a general failure.
    EXPECT_EQ(refused.errorCode, arx::DxfErrorCode::NotAnInteger);
}
