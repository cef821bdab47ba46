// Damaged drawings: each kind of damage is a clear error naming the line
// (or byte offset of a binary file), or loads with a warning naming what
// was repaired; nothing crashes, hangs or allocates without bound, and what
// loads can be saved and read back.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "io_helpers.h"

namespace {

using dxftest::entitiesFile;

std::string objectsFile(std::string_view records)
{
    return "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n"
           + std::string(records) + "  0\nENDSEC\n  0\nEOF\n";
}

// A small R2000 drawing with a bit of everything the reader models.
std::string smallDrawing()
{
    AcDbObjectId outline;
    auto db = dxftest::newDrawing(&outline);
    dxftest::addStore(db.get(), outline);
    auto* m = new AcDbMText();
    // DXF splits MTEXT contents of more than 250 characters into group 3 chunks before the last
    // group 1, so 300 characters put long, chunked text among the bytes that CutAtEveryByte cuts
    // through.
    m->setContents(std::wstring(300, L'x').c_str());
    dxftest::appendEntity(db.get(), m);
    arx::DxfWriteOptions o;
    o.version = L"AC1015";
    return dxftest::write(db.get(), o);
}

// What reading a damaged file must give: a drawing (then `says` is in a
// warning, which begins with `where`) or an error whose text begins with
// `where` and holds `says`.
struct Case {
    const char* name;
    // A std::string and not a C string, because the binary inputs hold zero bytes.
    std::string input;
    bool loads;
    // The prefix names where the trouble is: a line in a text file, a byte offset in a binary one.
    // For a bad value in a text file it is the line of the group code, although the value itself
    // stands on the next line.
    const char* where;
    // Empty means that loading is enough: check() then asks for no matching warning and ignores
    // the prefix.
    const char* says;
    Acad::ErrorStatus status = Acad::eOk;
    bool repaired = false; // the saved drawing has the damage no more
};

bool contains(const std::wstring& text, const char* part) { return arx::toUtf8(text).find(part) != std::string::npos; }

// Runs one case. For damage that must fail it compares status, prefix and message; otherwise it
// looks for the expected warning, then saves the drawing and reads it again. ASSERT macros return
// from this function alone, so a failed case does not stop the ones after it.
void check(const Case& k)
{
    SCOPED_TRACE(k.name);
    arx::DxfReadResult r = arx::readDxfBytes(k.input);
    std::string all;
    for (const auto& w : r.warnings)
        all += "\n  " + arx::toUtf8(w.text);
    if (!k.loads) {
        ASSERT_FALSE(r.database) << "loaded; warnings:" << all;
        EXPECT_EQ(r.status, k.status) << arx::toUtf8(r.errorText);
        EXPECT_EQ(arx::toUtf8(r.errorText).rfind(k.where, 0), 0u) << arx::toUtf8(r.errorText);
        EXPECT_TRUE(contains(r.errorText, k.says)) << arx::toUtf8(r.errorText);
        return;
    }
    ASSERT_TRUE(r.database) << arx::toUtf8(r.errorText);
    bool found = *k.says == 0;
    // Prefix and message have to be in the same warning, but other warnings may stand beside it,
    // since a small file can have more than one thing to repair.
    for (const auto& w : r.warnings)
        if (arx::toUtf8(w.text).rfind(k.where, 0) == 0 && contains(w.text, k.says))
            found = true;
    EXPECT_TRUE(found) << "warnings:" << all;
    // The repaired drawing saves, and what is saved loads with no more
    // warnings: a repair holds, damage kept as read warns again.
    std::string out;
    std::wstring error;
    ASSERT_EQ(arx::writeDxfBytes(r.database.get(), out, {}, &error), Acad::eOk) << arx::toUtf8(error);
    arx::DxfReadResult again = arx::readDxfBytes(out);
    ASSERT_TRUE(again.database) << arx::toUtf8(again.errorText);
    // The second count may be lower, not higher: saving must not bring in damage of its own. For
    // repaired cases even one warning is a failure, and each is printed.
    EXPECT_LE(again.warnings.size(), r.warnings.size());
    if (k.repaired) {
        for (const auto& w : again.warnings)
            ADD_FAILURE() << "after saving: " << arx::toUtf8(w.text);
    }
}

// The sentinel, 0/SECTION, and 2/ENT cut before the string's end.
constexpr char kCutBinary[] = "AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\x02\0ENT";

TEST(DxfBadInput, EachKindOfDamage)
{
    const std::string blockA = "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nA\n 70\n0\n 10\n0\n 20\n0\n"
                               "  0\nINSERT\n  8\n0\n  2\nA\n 10\n1\n 20\n1\n"
                               "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDBLK\n  8\n0\n  0\nENDSEC\n";
    const Case cases[] = {
        {"a group code that is no number", entitiesFile("AC1015", "  0\nLINE\n  8\n0\nx10\n1.0\n"), false,
         "line 19:", "group code expected, found 'x10'", Acad::eInvalidDxfCode},
        {"a group code out of range", entitiesFile("AC1015", "  0\nLINE\n  8\n0\n99999\n1.0\n"), false,
         "line 19:", "group code expected, found '99999'", Acad::eInvalidDxfCode},
        {"a coordinate that is no number", entitiesFile("AC1015", "  0\nLINE\n  8\n0\n 10\nabc\n"), false,
         "line 19:", "value 'abc' of group code 10 is not a number", Acad::eInvalidFieldValue},
        {"a coordinate out of range", entitiesFile("AC1015", "  0\nLINE\n  8\n0\n 10\n1e999\n"), false,
         "line 19:", "value '1e999' of group code 10", Acad::eInvalidFieldValue},
        {"an integer out of range", entitiesFile("AC1015", "  0\nLINE\n  8\n0\n 62\n99999999\n"), false,
         "line 19:", "of group code 62 is not an integer", Acad::eInvalidFieldValue},
        {"a huge vertex count",
         entitiesFile("AC1015",
                      "  0\nLWPOLYLINE\n  5\n2A\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2000000000\n"
                      " 70\n1\n 10\n0\n 20\n0\n 10\n1\n 20\n1\n"),
         true, "line 15:", "says it has 2000000000 vertices and has 2", Acad::eOk, true},
        {"huge column and row counts",
         objectsFile("  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nT\n350\n31\n"
                     "  0\nDATATABLE\n  5\n31\n330\nC\n100\nAcDbDataTable\n 70\n2\n 90\n2000000000\n 91\n2000000000\n"
                     "  1\nx\n 92\n1\n  2\na\n 93\n1\n"),
         true, "line ", "column count 2000000000 and row count 2000000000 do not fit"},
        {"an alignment no TEXT has",
         entitiesFile("AC1015", "  0\nTEXT\n  5\n2A\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n  1\nx\n 72\n48\n"), true,
         "line 15:", "TEXT holds a value the drawing cannot model"},
        {"a duplicate handle",
         entitiesFile("AC1015", "  0\nLINE\n  5\n2A\n  8\n0\n  0\nCIRCLE\n  5\n2A\n  8\n0\n 40\n1\n"), true,
         "line 21:", "CIRCLE has handle 2A, which another object has already; given handle", Acad::eOk, true},
        {"a missing handle", entitiesFile("AC1015", "  0\nLINE\n  8\n0\n"), true,
         "line 15:", "LINE has no valid handle; given handle", Acad::eOk, true},
        {"a handle that is no number", entitiesFile("AC1015", "  0\nLINE\n  5\nXYZ\n  8\n0\n"), true,
         "line 15:", "LINE has no valid handle", Acad::eOk, true},
        {"no ENDSEC", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  0\nEOF\n", true,
         "line 9:", "section ENTITIES (begun at line 1) has no ENDSEC", Acad::eOk, true},
        {"no EOF", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  0\nENDSEC\n", true,
         "line 11:", "the file ends without 0/EOF", Acad::eOk, true},
        {"no HEADER: read as R12", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  0\nENDSEC\n  0\nEOF\n", true,
         "line ", ""},
        {"no SECTION at all", "  0\nLINE\n  8\n0\n  0\nEOF\n", false, "line 1:", "0/SECTION expected",
         Acad::eBadDxfSequence},
        {"no DXF at all", "hello world\n", false, "line 1:", "group code expected", Acad::eInvalidDxfCode},
        {"an empty file", "", false, "line 1:", "no SECTION found", Acad::eBadDxfSequence},
        {"a dictionary entry pointing nowhere",
         objectsFile("  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nX\n350\n99\n"), true,
         "line 25:", "dictionary entry 'X' points to handle 99, which is not in the drawing", Acad::eOk, true},
        {"a data table cell pointing nowhere",
         objectsFile("  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nT\n350\n31\n"
                     "  0\nDATATABLE\n  5\n31\n330\nC\n100\nAcDbDataTable\n 70\n2\n 90\n1\n 91\n1\n  1\nx\n"
                     " 92\n9\n  2\nobjId\n330\n77\n"),
         true, "line 47:", "pointer to handle 77, which is not in the drawing"},
        {"a data table cell whose handle is no number",
         objectsFile("  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nT\n350\n31\n"
                     "  0\nDATATABLE\n  5\n31\n330\nC\n100\nAcDbDataTable\n 70\n2\n 90\n1\n 91\n1\n  1\nx\n"
                     " 92\n9\n  2\nobjId\n330\nXYZ\n"),
         true, "line 47:", "pointer to handle XYZ, which is not in the drawing"},
        {"an INSERT of a missing block", entitiesFile("AC1015", "  0\nINSERT\n  5\n2A\n  8\n0\n  2\nNOPE\n"), true,
         "line 15:", "refers to block 'NOPE', which the drawing does not define"},
        {"a block that inserts itself",
         blockA + "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\n0\n  2\nA\n 10\n5\n 20\n5\n  0\nENDSEC\n  0\nEOF\n",
         true, "line 17:", "places block 'A' inside itself"},
        {"an unknown version", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC9999\n  0\nENDSEC\n  0\nEOF\n", true,
         "line 5:", "$ACADVER 'AC9999' is no version this program knows; read and saved as AC1032", Acad::eOk, true},
        {"a header variable twice",
         "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$ACADVER\n  1\nAC1018\n  0\nENDSEC\n  0\nEOF\n",
         true, "line 9:", "header variable $ACADVER appears twice", Acad::eOk, true},
        {"an unknown code page",
         "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_9999\n  0\nENDSEC\n"
         "  0\nEOF\n",
         true, "line 9:", "unknown code page 'ANSI_9999'"},
        {"a POLYLINE without SEQEND",
         entitiesFile("AC1015",
                      "  0\nPOLYLINE\n  5\n2A\n  8\n0\n 66\n1\n  0\nVERTEX\n  5\n2B\n  8\n0\n 10\n1\n 20\n1\n"),
         true, "line 15:", "POLYLINE without SEQEND", Acad::eOk, true},
        {"a binary file cut in a string", std::string(kCutBinary, sizeof kCutBinary - 1), false,
         "byte offset 32:", "unexpected end of file in a string value", Acad::eEndOfFile},
    };
    // The offset in the binary entry just above: the sentinel takes bytes 0 to 21, the code 0
    // bytes 22 and 23, SECTION with its zero 24 to 31, so the code 2 whose string is cut begins at
    // 32. That offset is reported, not 34, where the string starts. Its sizeof minus 1 drops the
    // zero at the end of the literal, which would otherwise end the string.
    for (const Case& k : cases)
        check(k);
}

// Each error and each repair carries its code; a failure's status follows
// from its code.
TEST(DxfBadInput, ProblemsCarryTheirCodes)
{
    using arx::DxfErrorCode;
    struct Error {
        const char* name;
        std::string input;
        DxfErrorCode code;
        Acad::ErrorStatus status;
        std::uint64_t where;
    };
    const Error errors[] = {
        {"a group code that is no number", entitiesFile("AC1015", "  0\nLINE\n  8\n0\nx10\n1.0\n"),
         DxfErrorCode::GroupCodeExpected, Acad::eInvalidDxfCode, 19},
        {"a coordinate that is no number", entitiesFile("AC1015", "  0\nLINE\n  8\n0\n 10\nabc\n"),
         DxfErrorCode::NotANumber, Acad::eInvalidFieldValue, 19},
        {"a file cut inside a section", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n", DxfErrorCode::CutInSection,
         Acad::eEndOfFile, 9},
        {"a record outside a TABLE", "  0\nSECTION\n  2\nTABLES\n  0\nLAYER\n  0\nENDSEC\n  0\nEOF\n",
         DxfErrorCode::RecordOutsideTable, Acad::eBadDxfSequence, 5},
        {"an empty file", "", DxfErrorCode::NoSection, Acad::eBadDxfSequence, 1},
        {"a binary file cut in a string", std::string(kCutBinary, sizeof kCutBinary - 1), DxfErrorCode::CutInString,
         Acad::eEndOfFile, 32},
    };
    for (const Error& k : errors) {
        SCOPED_TRACE(k.name);
        const arx::DxfReadResult r = arx::readDxfBytes(k.input);
        EXPECT_FALSE(r.database);
        EXPECT_EQ(r.errorCode, k.code) << arx::toUtf8(r.errorText);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.errorWhere, k.where);
    }
    // Failures outside the contents have codes too. A folder is told apart from a missing file,
    // and an unknown code page in the options fails although the file passed with it has no entity
    // that could be damaged.
    const arx::DxfReadResult missing = arx::readDxfFile("/nonexistent/drawing.dxf");
    EXPECT_EQ(missing.errorCode, DxfErrorCode::NoSuchFile);
    EXPECT_EQ(missing.status, Acad::eFileNotFound);
    const arx::DxfReadResult folder = arx::readDxfFile("/");
    EXPECT_EQ(folder.errorCode, DxfErrorCode::IsAFolder);
    EXPECT_EQ(folder.status, Acad::eFileAccessErr);
    arx::DxfReadOptions klingon;
    klingon.codePage = "KLINGON";
    EXPECT_EQ(arx::readDxfBytes(entitiesFile("AC1015", ""), klingon).errorCode, DxfErrorCode::UnknownCodePageOption);

    using arx::DxfWarningCode;
    struct Warning {
        const char* name;
        std::string input;
        DxfWarningCode code;
        std::uint64_t where;
        // The handle the warning is about, or 0 when it concerns the file as a whole. For a
        // dangling entry it is the handle pointed to, 0x99, and not that of the dictionary, 0xC.
        // File handles are hexadecimal, so 2A is 0x2A.
        std::uint64_t handle;
    };
    const Warning warnings[] = {
        {"an INSERT of a missing block", entitiesFile("AC1015", "  0\nINSERT\n  5\n2A\n  8\n0\n  2\nNOPE\n"),
         DxfWarningCode::BlockMissing, 15, 0x2A},
        {"a dictionary entry pointing nowhere",
         objectsFile("  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nX\n350\n99\n"),
         DxfWarningCode::EntryDangling, 25, 0x99},
        {"a vertex count that is wrong",
         entitiesFile("AC1015", "  0\nLWPOLYLINE\n  5\n2A\n  8\n0\n 90\n3\n 10\n0\n 20\n0\n"),
         DxfWarningCode::VertexCount, 15, 0x2A},
        {"a POLYLINE without an extrusion direction",
         entitiesFile("AC1015", "  0\nPOLYLINE\n  5\n2A\n  8\n0\n 66\n1\n210\n0\n220\n0\n230\n0\n"
                                "  0\nSEQEND\n  5\n2B\n  8\n0\n"),
         DxfWarningCode::ValueNotModelled, 15, 0x2A},
        {"a POLYLINE of a colour out of range",
         entitiesFile("AC1015", "  0\nPOLYLINE\n  5\n2A\n  8\n0\n 62\n999\n 66\n1\n"
                                "  0\nSEQEND\n  5\n2B\n  8\n0\n"),
         DxfWarningCode::ValueNotModelled, 15, 0x2A},
        {"no EOF", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  0\nENDSEC\n", DxfWarningCode::NoEof, 11, 0},
        {"an unknown version", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC9999\n  0\nENDSEC\n  0\nEOF\n",
         DxfWarningCode::UnknownVersion, 5, 0},
    };
    for (const Warning& k : warnings) {
        SCOPED_TRACE(k.name);
        const arx::DxfReadResult r = arx::readDxfBytes(k.input);
        ASSERT_TRUE(r.database) << arx::toUtf8(r.errorText);
        // Exactly one warning: an input must hold its one piece of damage and nothing else the
        // reader would report. The size is asserted because the lines below index the first
        // element.
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0].code, k.code) << arx::toUtf8(r.warnings[0].text);
        EXPECT_EQ(r.warnings[0].where, k.where);
        EXPECT_EQ(r.warnings[0].handle, k.handle);
        EXPECT_EQ(arx::toUtf8(r.warnings[0].text).rfind("line " + std::to_string(k.where) + ": ", 0), 0u);
    }
}

// The structure's repairs and the entities' come out together in the order
// of the file.
TEST(DxfBadInput, WarningsComeInFileOrder)
{
    const std::string file = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
                             "  0\nSECTION\n  2\nENTITIES\n"
                             "  0\nLINE\n  8\n0\n"                      // 15: no handle
                             "  0\nPOLYLINE\n  5\n2A\n  8\n0\n 66\n1\n" // 19: no SEQEND
                             "  0\nVERTEX\n  5\n2B\n  8\n0\n 10\n1\n 20\n1\n"
                             "  0\nLINE\n  8\n0\n" // 37: no handle
                             "  0\nEOF\n";         // 41: no ENDSEC
    const arx::DxfReadResult r = arx::readDxfBytes(file);
    ASSERT_TRUE(r.database) << arx::toUtf8(r.errorText);
    std::vector<std::pair<arx::DxfWarningCode, std::uint64_t>> got;
    for (const arx::DxfReadWarning& w : r.warnings)
        got.emplace_back(w.code, w.where);
    using arx::DxfWarningCode;
    const std::vector<std::pair<DxfWarningCode, std::uint64_t>> expected = {
        {DxfWarningCode::NoValidHandle, 15},
        {DxfWarningCode::FollowersWithoutSeqend, 19},
        {DxfWarningCode::PolylineWithoutSeqend, 19},
        {DxfWarningCode::NoValidHandle, 37},
        {DxfWarningCode::NoEndsec, 41},
    };
    EXPECT_EQ(got, expected);
}

// A block that inserts itself, directly or through another block, is kept
// but never followed: extents and saving end.
TEST(DxfBadInput, CyclesOfBlocksAreNotFollowed)
{
    // A places B and B places A, and model space places A. The three references have different
    // insertion points, (1,1), (2,2) and (5,5), which lets the search in the saved text tell them
    // apart. A names B before the file defines B, so a forward reference is covered as well.
    const std::string file =
        "  0\nSECTION\n  2\nBLOCKS\n"
        "  0\nBLOCK\n  8\n0\n  2\nA\n 70\n0\n 10\n0\n 20\n0\n  0\nINSERT\n  8\n0\n  2\nB\n 10\n1\n 20\n1\n"
        "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDBLK\n  8\n0\n"
        "  0\nBLOCK\n  8\n0\n  2\nB\n 70\n0\n 10\n0\n 20\n0\n  0\nINSERT\n  8\n0\n  2\nA\n 10\n2\n 20\n2\n"
        "  0\nENDBLK\n  8\n0\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  8\n0\n  2\nA\n 10\n5\n 20\n5\n  0\nENDSEC\n  0\nEOF\n";
    auto r = dxftest::read(file);
    ASSERT_TRUE(r.database);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_TRUE(contains(r.warnings.back().text, "inside itself")) << arx::toUtf8(r.warnings.back().text);
    // Computing extents descends into the blocks that references place, so without a stop at the
    // cycle this call would not return.
    EXPECT_EQ(r.database->updateExt(), Acad::eOk);
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, r.database->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    const auto ids = arx::db::SymbolTableAccess::entityIds(*ms);
    ms->close();
    ASSERT_EQ(ids.size(), 1u);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, ids[0], AcDb::kForRead), Acad::eOk);
    AcDbExtents box;
    (void)e->getGeomExtents(box); // ends, whatever it answers
    e->close();
    // Saved, both references keep their block's name.
    const std::string out = dxftest::write(r.database.get());
    EXPECT_NE(out.find("  2\nB\n 10\n1.0\n 20\n1.0\n"), std::string::npos);
    EXPECT_NE(out.find("  2\nA\n 10\n2.0\n 20\n2.0\n"), std::string::npos);
    EXPECT_NE(out.find("  2\nA\n 10\n5.0\n 20\n5.0\n"), std::string::npos);
}

// LibreCAD writes flat block references with a z scale of 0, which the
// database refuses: read as 1, written back as 0 while unchanged.
TEST(DxfBadInput, AZeroZScaleIsReadAsOne)
{
    const std::string file = entitiesFile(
        "AC1015", "  0\nINSERT\n  5\n2A\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\n*Model_Space\n"
                  " 10\n1.0\n 20\n2.0\n 30\n0.0\n 41\n2.0\n 42\n3.0\n 43\n0.0\n");
    auto r = dxftest::read(file);
    ASSERT_TRUE(r.database);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_TRUE(contains(r.warnings[0].text, "line 15: INSERT has a z scale of 0; read as 1"))
        << arx::toUtf8(r.warnings[0].text);
    AcDbObjectId id;
    ASSERT_EQ(r.database->getAcDbObjectId(id, false, AcDbHandle(0x2A)), Acad::eOk);
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ref->scaleFactors().sz, 1.0);
    ref->close();
    // This write has to come before the edit below: it shows that the file's 0 is given back for
    // an untouched reference, although the object itself says 1.
    EXPECT_NE(dxftest::write(r.database.get()).find(" 42\n3.0\n 43\n0.0\n"), std::string::npos);
    // Opening for write and moving the reference makes it a changed object, so from here on the
    // value in the database is saved and the z scale comes out as 1.0.
    ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForWrite), Acad::eOk);
    ref->setPosition(AcGePoint3d(5, 5, 0));
    ref->close();
    EXPECT_NE(dxftest::write(r.database.get()).find(" 42\n3.0\n 43\n1.0\n"), std::string::npos);
}

// An object under the last handle there is: the handles of what the reader
// adds after it start again from the lowest free one, so the drawing still
// gets everything a drawing has (here its named-object dictionary).
TEST(DxfBadInput, TheLastHandleLeavesRoomForTheDefaults)
{
    // Sixteen F digits are the largest 64-bit value; counting on from it would wrap round to 0,
    // the null handle. The isNull test on the dictionary below would catch that.
    const std::string file = entitiesFile("AC1015", "  0\nLINE\n  5\nFFFFFFFFFFFFFFFF\n100\nAcDbEntity\n  8\n0\n"
                                                    "100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n");
    auto r = dxftest::read(file);
    ASSERT_TRUE(r.database) << arx::toUtf8(r.errorText);
    // The streamed part runs only if the expectation fails, so the first element is not touched
    // while the list is empty.
    EXPECT_TRUE(r.warnings.empty()) << arx::toUtf8(r.warnings[0].text);
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(r.database->getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(nod->objectId().handle().isNull());
    nod->close();
    EXPECT_EQ(arx::readDxfBytes(dxftest::write(r.database.get())).status, Acad::eOk);
}

// A handseed at the top of the range: the objects the reader adds take
// handles the file does not use, and the file's own objects keep theirs.
TEST(DxfBadInput, AHandseedAtTheTopRenamesNothingOfTheFile)
{
    std::string file = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\n"
                       "FFFFFFFFFFFFFFFF\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    // Handles 1 to 3 are the lowest there are, the first ones a search for free handles from the
    // bottom would try, so a clash with the reader's own objects would show up here.
    for (const char* handle : {"1", "2", "3"})
        file += std::string("  0\nLINE\n  5\n") + handle + "\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";
    file += "  0\nENDSEC\n  0\nEOF\n";
    auto first = dxftest::read(file);
    ASSERT_TRUE(first.database) << arx::toUtf8(first.errorText);
    EXPECT_TRUE(first.warnings.empty()) << arx::toUtf8(first.warnings[0].text);
    auto back = dxftest::read(dxftest::write(first.database.get()));
    ASSERT_TRUE(back.database) << arx::toUtf8(back.errorText);
    EXPECT_TRUE(back.warnings.empty()) << arx::toUtf8(back.warnings[0].text);
    // The same test runs on the drawing as first read and on the one saved and read again, so a
    // handle changed by the writer shows as well.
    for (auto* r : {&first, &back}) {
        std::vector<std::uint64_t> lines;
        AcDbBlockTableRecord* ms = nullptr;
        ASSERT_EQ(acdbOpenObject(ms, r->database->modelSpaceId(), AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecordIterator* it = nullptr;
        ASSERT_EQ(ms->newIterator(it), Acad::eOk);
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            ASSERT_EQ(it->getEntityId(id), Acad::eOk);
            lines.push_back(id.handle().value());
        }
        // newIterator hands ownership to the caller, and the iterator goes before the block it
        // walks is closed.
        delete it;
        ms->close();
        EXPECT_EQ(lines, (std::vector<std::uint64_t>{1, 2, 3}));
    }
}

// A file cut at any byte: an error naming a line within the file, or (cut
// after the last section) a drawing; never a crash or a hang.
TEST(DxfBadInput, CutAtEveryByte)
{
    for (int binary : {0, 1}) {
        std::string whole = smallDrawing();
        if (binary) {
            auto r = dxftest::read(whole);
            ASSERT_TRUE(r.database);
            arx::DxfWriteOptions o;
            o.binary = 1;
            whole = dxftest::write(r.database.get(), o);
        }
        const std::uint64_t lines = static_cast<std::uint64_t>(std::count(whole.begin(), whole.end(), '\n')) + 1;
        // Counts the cuts that load. The limit at the end makes the test fail if the reader began
        // to accept files cut in the middle of a section.
        int loaded = 0;
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            auto r = arx::readDxfBytes(std::string_view(whole).substr(0, cut));
            if (r.database) {
                ++loaded;
                std::string out;
                EXPECT_EQ(arx::writeDxfBytes(r.database.get(), out), Acad::eOk) << "cut at " << cut;
                continue;
            }
            const std::string text = arx::toUtf8(r.errorText);
            // The file counts as binary once all 22 bytes of the sentinel are there. A cut at 21
            // is read as text and its error names a line; an error for a cut at 22 names a byte
            // offset.
            EXPECT_EQ(r.binary, binary == 1 && cut >= 22) << "cut at " << cut << ": " << text;
            EXPECT_EQ(text.rfind(r.binary ? "byte offset " : "line ", 0), 0u) << "cut at " << cut << ": " << text;
            EXPECT_LE(r.errorWhere, r.binary ? cut : lines) << "cut at " << cut << ": " << text;
        }
        // Only cuts after the last ENDSEC load (missing EOF is repaired).
        EXPECT_LT(loaded, 30) << (binary ? "binary" : "ASCII");
    }
}

} // namespace
