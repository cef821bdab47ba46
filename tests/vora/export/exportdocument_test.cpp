// The export document of small drawings, compared as whole exact strings.
#include "export/exportdocument.h"

#include <sys/resource.h>

#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "fixtures.h"
#include "store/projectstore.h"
#include "support/dbaccess.h"

namespace fs = std::filesystem;
using namespace fixture;

namespace {

// A drawing with a store, the project record and the building list.
struct Project {
    AcDbDatabase db;
    ProjectInfo info;
    BoundaryItemArray buildings;

    Project()
    {
        info.code = L"2101-330106-04-01-123456";
        info.name = L"西溪花园";
    }
    void save()
    {
        ASSERT_TRUE(createStore(&db));
        ASSERT_EQ(writeProjectInfo(&db, info), Acad::eOk);
        ASSERT_EQ(writeBuildingItems(&db, buildings), Acad::eOk);
    }
    // The document as the export action builds it, read back from the store.
    std::string document()
    {
        ProjectInfo stored;
        EXPECT_TRUE(readProjectInfo(&db, stored));
        cJSON* root = cJSON_Parse("{}");
        cJSON_AddItemToObject(root, "PrjInfo", buildPrjInfo(stored));
        EXPECT_TRUE(buildRedLineInfo(stored, root));
        buildSubPrjInfo(&db, root);
        char* text = cJSON_PrintUnformatted(root);
        std::string result = text;
        cJSON_free(text);
        cJSON_Delete(root);
        EXPECT_EQ(arx::test::openObjectCount(db), 0);
        return result;
    }
};

const char kPrjInfo[] = "{\"PrjInfo\":{\"reviewnum\":\"2101-330106-04-01-123456\",\"CensorPrjName\":\"西溪花园\"},";

TEST(ExportDocument, RectanglesAtIntegralCoordinatesPrintAsIntegers)
{
    Project p;
    p.info.boundaries.append(item(addPolyline(p.db, {{0, 0}, {200, 0}, {200, 100}, {0, 100}}, true), L"红线一"));
    p.buildings.append(item(addPolyline(p.db, {{10, 10}, {50, 10}, {50, 40}, {10, 40}}, true), L"1号楼", L"JZDT"));
    p.buildings.append(
        item(addPolyline(p.db, {{-5, -5}, {-1, -5}, {-1, -2}}, true), L"地下室", L"DXS", kItemModeManual));
    p.save();
    EXPECT_EQ(p.document(),
              std::string(kPrjInfo)
                  + "\"RedLineInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"Name\":\"红线一\"},\"geometry\":{\"type\":\"Polygon\","
                    "\"coordinates\":[[[0,0],[200,0],[200,100],[0,100],[0,0]]]}}]},"
                    "\"SubPrjInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"MonomerName\":\"1号楼\",\"MonomerType\":\"JZDT\"},"
                    "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[10,10],[50,10],[50,40],[10,40],[10,10]]]}},"
                    "{\"type\":\"Feature\",\"properties\":{\"MonomerName\":\"地下室\",\"MonomerType\":\"DXS\"},"
                    "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[-5,-5],[-1,-5],[-1,-2],[-5,-5]]]}}]}}");
}

// The type codes of the convention and any other text a store may hold,
// each as it is (letter case, quotes and Chinese included).
TEST(ExportDocument, BuildingTypesAsStored)
{
    const std::pair<std::wstring, std::string> types[] = {
        {L"JZDT", "\"JZDT\""}, {L"DXS", "\"DXS\""},   {L"", "\"\""},
        {L"jzdt", "\"jzdt\""}, {L"DXS ", "\"DXS \""}, {L"地\"下", "\"地\\\"下\""},
    };
    Project p;
    p.info.boundaries.append(item(addPolyline(p.db, {{0, 0}, {9, 0}, {9, 9}}, true), L"A"));
    for (const auto& type : types)
        p.buildings.append(item(addPolyline(p.db, {{1, 1}, {2, 1}, {2, 2}}, true), L"B", type.first.c_str()));
    p.save();
    const std::string document = p.document();
    size_t at = 0;
    for (const auto& type : types) {
        const std::string member = "\"MonomerType\":" + type.second + "}";
        at = document.find(member, at);
        ASSERT_NE(at, std::string::npos) << member;
        ++at;
    }
}

TEST(ExportDocument, OpenOutlineIsClosedWithItsFirstPosition)
{
    Project p;
    p.info.boundaries.append(item(addPolyline(p.db, {{0, 0}, {30, 0}, {30, 20}}, false), L"A"));
    p.buildings.append(item(addPolyline(p.db, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}, false), L"B", L"JZDT"));
    p.save();
    EXPECT_EQ(p.document(),
              std::string(kPrjInfo)
                  + "\"RedLineInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"Name\":\"A\"},\"geometry\":{\"type\":\"Polygon\","
                    "\"coordinates\":[[[0,0],[30,0],[30,20],[0,0]]]}}]},"
                    "\"SubPrjInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"MonomerName\":\"B\",\"MonomerType\":\"JZDT\"},"
                    "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[1,1],[2,1],[2,2],[1,1]]]}}]}}");
}

TEST(ExportDocument, ArcsOfBothDirectionsInTheMiddleAndOnTheClosingSegment)
{
    Project p;
    // Half circles of radius 10 over (20,0)-(20,20), counter-clockwise (out
    // to the right), and over (20,20)-(20,40), clockwise (in to the left);
    // the closing segment from (0,40) back to (0,0) bows out to the left.
    // Each arc gets the minimum of ten steps.
    p.info.boundaries.append(
        item(addPolyline(p.db, {{0, 0}, {20, 0, 1.0}, {20, 20, -1.0}, {20, 40}, {0, 40, 0.5}}, true), L"弧线红线"));
    // A closing arc the other way, on an outline whose other sides are straight.
    p.buildings.append(item(addPolyline(p.db, {{0, 0}, {10, 0}, {10, 10, -0.25}}, true), L"弧楼", L"JZDT"));
    p.save();
    EXPECT_EQ(p.document(),
              std::string(kPrjInfo)
                  + "\"RedLineInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"Name\":\"弧线红线\"},\"geometry\":{\"type\":\"Polygon\","
                    "\"coordinates\":[[[0,0],"
                    "[20,0],[23.090169943749473,0.48943483704846535],[25.877852522924734,1.9098300562505255],"
                    "[28.090169943749473,4.1221474770752682],[29.510565162951536,6.9098300562505255],[30,10],"
                    "[29.510565162951536,13.090169943749473],[28.090169943749473,15.87785252292473],"
                    "[25.877852522924734,18.090169943749473],[23.090169943749476,19.510565162951536],[20,20],"
                    "[16.909830056250527,20.489434837048464],[14.122147477075268,21.909830056250527],"
                    "[11.909830056250525,24.122147477075266],[10.489434837048465,26.909830056250527],[10,30],"
                    "[10.489434837048464,33.090169943749473],[11.909830056250525,35.877852522924726],"
                    "[14.122147477075266,38.090169943749473],[16.909830056250524,39.510565162951536],[20,40],"
                    "[0,40],[-3.4307301084101076,36.8910682809272],[-6.2293491184183765,33.2028306059083],"
                    "[-8.2998739557776648,29.061780931189723],[-9.57129268978783,24.609943118171763],"
                    "[-10,20],[-9.57129268978783,15.39005688182824],[-8.2998739557776666,10.93821906881028],"
                    "[-6.2293491184183782,6.7971693940917],[-3.43073010841011,3.108931719072797],"
                    "[0,0]]]}}]},"
                    "\"SubPrjInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"MonomerName\":\"弧楼\",\"MonomerType\":\"JZDT\"},"
                    "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[0,0],"
                    "[10,0],[10,10],[9.5030115986342452,8.614614243110676],"
                    "[8.87286858883895,7.2844973483641979],[8.11561696972051,6.0224113165001283],"
                    "[7.2385223024949283,4.8404654162118179],[6.25,3.75],"
                    "[5.15953458378818,2.7614776975050708],[3.9775886834998722,1.8843830302794933],"
                    "[2.715502651635803,1.1271314111610513],[1.3853857568893235,0.49698840136575528],"
                    "[0,0]]]}}]}}");
}

TEST(ExportDocument, NumbersNeedingFifteenAndSeventeenDigits)
{
    Project p;
    // 0.1 reads back from 15 digits; 1/3 and 2/3 need 17; 3e9 is integral but
    // past 32 bits, so it goes through %g; 1e-7 prints in exponent form.
    p.info.boundaries.append(
        item(addPolyline(p.db, {{0.1, 123456.789}, {1.0 / 3.0, 2.0 / 3.0}, {3e9, 1e-7}}, true), L"数"));
    p.buildings.append(item(addPolyline(p.db, {{0, 0}, {1, 0}, {0, 1}}, true), L"楼", L"JZDT"));
    p.save();
    const std::string doc = p.document();
    EXPECT_NE(doc.find("\"coordinates\":[[[0.1,123456.789],[0.33333333333333331,0.66666666666666663],"
                       "[3000000000,1e-07],[0.1,123456.789]]]"),
              std::string::npos)
        << doc;
}

TEST(ExportDocument, MissingAndForeignOutlines)
{
    Project p;
    const AcDbObjectId erasedBoundary = addPolyline(p.db, {{0, 0}, {1, 0}, {1, 1}}, true);
    auto* circle = new AcDbCircle(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 2.0);
    const AcDbObjectId circleId = append(p.db, circle);
    const AcDbObjectId erasedBuilding = addPolyline(p.db, {{0, 0}, {2, 0}, {2, 2}}, true);
    const AcDbObjectId kept = addPolyline(p.db, {{0, 0}, {3, 0}, {3, 3}}, true);
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(9, 9, 0));
    const AcDbObjectId lineId = append(p.db, line);
    p.info.boundaries.append(item(erasedBoundary, L"已删除"));
    p.info.boundaries.append(item(circleId, L"圆"));
    p.buildings.append(item(erasedBuilding, L"已删除楼", L"JZDT"));
    p.buildings.append(item(lineId, L"线", L"JZDT"));
    p.buildings.append(item(kept, L"留下", L"DXS"));
    p.save();
    erase(erasedBoundary);
    erase(erasedBuilding);
    EXPECT_EQ(p.document(),
              std::string(kPrjInfo)
                  + "\"RedLineInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"Name\":\"已删除\"},\"geometry\":{}}]},"
                    "\"SubPrjInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"MonomerName\":\"留下\",\"MonomerType\":\"DXS\"},"
                    "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[3,0],[3,3],[0,0]]]}}]}}");
}

TEST(ExportDocument, PolylineWithoutARingKeepsItsFeatureWithAnEmptyGeometry)
{
    // An open polyline of one vertex has no ring at all: no polygon is made
    // of it, but the outline is still listed, as an erased boundary is.
    Project p;
    p.info.boundaries.append(item(addPolyline(p.db, {{5, 5}}, false), L"点"));
    p.buildings.append(item(addPolyline(p.db, {}, true), L"空", L"JZDT"));
    p.save();
    EXPECT_EQ(p.document(),
              std::string(kPrjInfo)
                  + "\"RedLineInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"Name\":\"点\"},\"geometry\":{}}]},"
                    "\"SubPrjInfo\":{\"type\":\"FeatureCollection\",\"features\":["
                    "{\"type\":\"Feature\",\"properties\":{\"MonomerName\":\"空\",\"MonomerType\":\"JZDT\"},"
                    "\"geometry\":{}}]}}");
}

TEST(ExportDocument, BlockReferenceExportsItsLaterOutlineMovedTurnedAndScaled)
{
    Project p;
    const AcDbObjectId block = addBlock(p.db, L"楼块");
    addPolyline(p.db, {{0, 0}, {1, 0}}, false, block);                // open: not an outline
    addPolyline(p.db, {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, true, block); // earlier outline
    addPolyline(p.db, {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, true, block); // the later one wins
    addPolyline(p.db, {{0, 0}, {5, 0}, {0, 0}}, true, block);         // closed, area 0
    // Moved to (100, 50), turned by a half turn, scaled by 2.
    const AcDbObjectId ref = addBlockReference(p.db, block, AcGePoint3d(100, 50, 0), M_PI, 2.0);
    const AcDbObjectId emptyBlock = addBlock(p.db, L"空块");
    const AcDbObjectId emptyRef = addBlockReference(p.db, emptyBlock, AcGePoint3d(0, 0, 0));
    p.info.boundaries.append(item(ref, L"块"));
    p.info.boundaries.append(item(emptyRef, L"空"));
    p.buildings.append(item(ref, L"块楼", L"JZDT"));
    p.buildings.append(item(emptyRef, L"空楼", L"JZDT"));
    p.save();
    const std::string doc = p.document();
    // A half turn leaves sin(pi) = 1.2e-16 in the products; the positions
    // still read 100-8 and 50-4 once rounded to the 15 digits cJSON tries.
    EXPECT_EQ(
        doc,
        std::string(kPrjInfo)
            + "\"RedLineInfo\":{\"type\":\"FeatureCollection\",\"features\":["
              "{\"type\":\"Feature\",\"properties\":{\"Name\":\"块\"},\"geometry\":{\"type\":\"Polygon\","
              "\"coordinates\":[[[100,50],[92,50],[92,46],[100,46],[100,50]]]}},"
              "{\"type\":\"Feature\",\"properties\":{\"Name\":\"空\"},\"geometry\":{}}]},"
              "\"SubPrjInfo\":{\"type\":\"FeatureCollection\",\"features\":["
              "{\"type\":\"Feature\",\"properties\":{\"MonomerName\":\"块楼\",\"MonomerType\":\"JZDT\"},"
              "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[100,50],[92,50],[92,46],[100,46],[100,50]]]}},"
              "{\"type\":\"Feature\",\"properties\":{\"MonomerName\":\"空楼\",\"MonomerType\":\"JZDT\"},"
              "\"geometry\":{}}]}}");
}

// The positions of the first boundary's ring in a document.
std::vector<AcGePoint2d> firstRing(const std::string& document)
{
    std::vector<AcGePoint2d> ring;
    cJSON* root = cJSON_Parse(document.c_str());
    const cJSON* features = cJSON_GetObjectItem(cJSON_GetObjectItem(root, "RedLineInfo"), "features");
    const cJSON* geometry = cJSON_GetObjectItem(cJSON_GetArrayItem(features, 0), "geometry");
    const cJSON* positions = cJSON_GetArrayItem(cJSON_GetObjectItem(geometry, "coordinates"), 0);
    const cJSON* position = nullptr;
    cJSON_ArrayForEach(position, positions)
    {
        ring.emplace_back(cJSON_GetArrayItem(position, 0)->valuedouble, cJSON_GetArrayItem(position, 1)->valuedouble);
    }
    cJSON_Delete(root);
    return ring;
}

// A block holding a closed outline of a straight side from (0,0) to (10,0)
// and a half circle back over (5,5), referenced at (100,50) with the given
// scales, as the only boundary.
std::vector<AcGePoint2d> scaledBlockRing(const AcGeScale3d& scale)
{
    Project p;
    const AcDbObjectId block = addBlock(p.db, L"弧楼");
    addPolyline(p.db, {{0, 0}, {10, 0, 1.0}}, true, block);
    auto* reference = new AcDbBlockReference(AcGePoint3d(100, 50, 0), block);
    reference->setScaleFactors(scale);
    p.info.boundaries.append(item(append(p.db, reference), L"块"));
    p.buildings.append(item(addPolyline(p.db, {{0, 0}, {1, 0}, {1, 1}}, true), L"楼", L"JZDT"));
    p.save();
    return firstRing(p.document());
}

// X and Y scale 2 with Z scale 1 is a similarity in the outline's plane: the
// outline is drawn twice as large at (100,50), its half circle about
// (110,50) with radius 10, sampled as any outline of that size (chord 20:
// the floor of 10 steps, the sixth sample on the top at (110,60)).
TEST(ExportDocument, BlockScaledEquallyInItsPlaneExportsItsArcsWhereTheyAreDrawn)
{
    const std::vector<AcGePoint2d> ring = scaledBlockRing(AcGeScale3d(2, 2, 1));
    ASSERT_EQ(ring.size(), 12u);
    EXPECT_NEAR(ring[0].x, 100, 1e-9);
    EXPECT_NEAR(ring[0].y, 50, 1e-9);
    for (int k = 0; k < 10; ++k) {
        const double angle = M_PI * k / 10;
        EXPECT_NEAR(ring[k + 1].x, 110 + 10 * std::cos(angle), 1e-9) << "sample " << k;
        EXPECT_NEAR(ring[k + 1].y, 50 + 10 * std::sin(angle), 1e-9) << "sample " << k;
    }
    EXPECT_NEAR(ring[6].x, 110, 1e-9);
    EXPECT_NEAR(ring[6].y, 60, 1e-9);
    EXPECT_EQ(ring[11].x, ring[0].x);
    EXPECT_EQ(ring[11].y, ring[0].y);
}

// X scale 2 with Y scale 1 makes the half circle half an ellipse: the ring is
// made in the block's units (chord 10: 10 steps of 18 degrees about (5,0))
// and each point is placed by the reference, x' = 100 + 2x, y' = 50 + y.
TEST(ExportDocument, BlockScaledUnequallyExportsItsRingTransformedPointByPoint)
{
    const std::vector<AcGePoint2d> ring = scaledBlockRing(AcGeScale3d(2, 1, 1));
    ASSERT_EQ(ring.size(), 12u);
    EXPECT_NEAR(ring[0].x, 100, 1e-9);
    EXPECT_NEAR(ring[0].y, 50, 1e-9);
    for (int k = 0; k < 10; ++k) {
        const double angle = M_PI * k / 10;
        EXPECT_NEAR(ring[k + 1].x, 100 + 2 * (5 + 5 * std::cos(angle)), 1e-9) << "sample " << k;
        EXPECT_NEAR(ring[k + 1].y, 50 + 5 * std::sin(angle), 1e-9) << "sample " << k;
    }
    EXPECT_NEAR(ring[6].x, 110, 1e-9);
    EXPECT_NEAR(ring[6].y, 55, 1e-9);
}

// cJSON 1.7.16 writes an integral value of int range with "%d": a vertex at
// minus zero is written as 0.
TEST(ExportDocument, MinusZeroInAVertexPrintsAsZero)
{
    Project p;
    p.info.boundaries.append(item(addPolyline(p.db, {{-0.0, 0}, {4, -0.0}, {4, 3}}, true), L"A"));
    p.buildings.append(item(addPolyline(p.db, {{1, 1}, {2, 1}, {2, 2}}, true), L"B", L"JZDT"));
    p.save();
    const std::string doc = p.document();
    EXPECT_NE(doc.find("\"coordinates\":[[[0,0],[4,0],[4,3],[0,0]]]"), std::string::npos) << doc;
}

// An outline whose ring cannot be written fails its collection (the export
// then says "导出图层数据失败"): positions that overflow to infinity or to
// no number, and a ring too long for an int. None may come out as null.
TEST(ExportDocument, OutlinesThatCannotBeWrittenFailTheirCollection)
{
    const struct {
        const char* name;
        std::initializer_list<Vertex> vertices;
    } cases[] = {
        {"vertices near the largest doubles", {{-1e308, 0, 1.0}, {1e308, 0}, {1e308, 1e308}}},
        {"a bulge of 1e300", {{0, 0, 1e300}, {10, 0}, {10, 10}}},
        {"a half circle of 3.1e9 steps", {{0, 0}, {1e10, 0, 1.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbDatabase db;
        ProjectInfo info;
        info.boundaries.append(item(addPolyline(db, c.vertices, true), L"A"));
        cJSON* root = cJSON_Parse("{}");
        EXPECT_FALSE(buildRedLineInfo(info, root));
        EXPECT_EQ(cJSON_GetObjectItem(root, "RedLineInfo"), nullptr);
        cJSON_Delete(root);
        EXPECT_EQ(arx::test::openObjectCount(db), 0);
    }
}

TEST(ExportDocument, EmptyBuildingListAttachesNoSubPrjInfo)
{
    Project p;
    p.save();
    cJSON* root = cJSON_Parse("{}");
    EXPECT_FALSE(buildSubPrjInfo(&p.db, root));
    char* text = cJSON_PrintUnformatted(root);
    EXPECT_STREQ(text, "{}");
    cJSON_free(text);
    cJSON_Delete(root);
}

// `text` `times` over, quoted, with `tail` before the closing quote.
std::string quotedRepeat(const char* text, int times, const char* tail = "")
{
    std::string result = "\"";
    for (int i = 0; i < times; ++i)
        result += text;
    result += tail;
    result += '"';
    return result;
}

TEST(ExportDocument, TextsAreWholeValidUtf8WithOnlyJsonEscapes)
{
    struct Case {
        std::wstring text;
        std::string json;
    };
    const std::wstring longName(400, L'楼'); // 1200 bytes: past the platform's 1024-byte buffer
    std::string longUtf8;
    for (int i = 0; i < 400; ++i)
        longUtf8 += "楼";
    const Case cases[] = {
        {L"", "\"\""},
        {L"幢 \"A\"\\B", "\"幢 \\\"A\\\"\\\\B\""},
        {L"tab\there\n", "\"tab\\there\\n\""},
        {longName, "\"" + longUtf8 + "\""},
        {L"\U0001F3E0", "\"\xF0\x9F\x8F\xA0\""},
        {std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x", "\"\xEF\xBF\xBDx\""}, // lone surrogate
        // Four-byte characters on both sides of 255 units, the most converted on the stack.
        {std::wstring(255, L'\U0001F3E0'), quotedRepeat("\xF0\x9F\x8F\xA0", 255)},
        {std::wstring(256, L'\U0001F3E0'), quotedRepeat("\xF0\x9F\x8F\xA0", 256)},
        {std::wstring(254, L'楼') + static_cast<wchar_t>(0xDFFF), quotedRepeat("楼", 254, "\xEF\xBF\xBD")},
    };
    for (const Case& c : cases) {
        cJSON* object = cJSON_CreateObject();
        ASSERT_TRUE(toUtf8Field(object, "k", c.text.c_str()));
        char* text = cJSON_PrintUnformatted(object);
        EXPECT_EQ(text, "{\"k\":" + c.json + "}");
        cJSON_free(text);
        cJSON_Delete(object);
    }
}

// ---- writing the file -----------------------------------------------------

class DocumentFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
                 / ("vora-export-" + std::to_string(::getpid()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(folder))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    // The wide path the module is given (std::filesystem would convert by the
    // C locale, which knows no Chinese here).
    static std::wstring wide(const fs::path& path) { return arx::fromUtf8(path.string()); }

    fs::path folder;
};

TEST_F(DocumentFile, CompactTextWithoutTerminatorOrNewline)
{
    cJSON* root = cJSON_Parse("{\"PrjInfo\":{\"reviewnum\":\"1\",\"CensorPrjName\":\"名\"}}");
    const fs::path path = folder / fs::path(u8"项目_名.json");
    ASSERT_TRUE(writeDocumentFile(wide(path).c_str(), root, false));
    EXPECT_EQ(read(path), "{\"PrjInfo\":{\"reviewnum\":\"1\",\"CensorPrjName\":\"名\"}}");
    ASSERT_TRUE(writeDocumentFile(wide(path).c_str(), root, true));
    EXPECT_EQ(read(path), "{\n\t\"PrjInfo\":\t{\n\t\t\"reviewnum\":\t\"1\",\n\t\t\"CensorPrjName\":\t\"名\"\n\t}\n}");
    cJSON_Delete(root);
    EXPECT_EQ(names(), std::vector<std::string>{"项目_名.json"});
}

// The compact document is printed straight into the file; it must be what
// cJSON's own printer makes of the same tree, escapes, nesting and raw text
// included, also for a document far larger than any buffer on the way.
TEST_F(DocumentFile, CompactTextIsWhatCJsonPrints)
{
    std::string large = "{\"features\":[";
    for (int i = 0; i < 20000; ++i)
        large += std::string(i == 0 ? "" : ",") + "{\"Name\":\"地块" + std::to_string(i)
                 + "\",\"n\":" + std::to_string(i) + ".25}";
    large += "]}";
    const std::string documents[] = {
        "{}",
        "[]",
        "{\"a\":{},\"b\":[],\"c\":[[],{}]}",
        "{\"t\":true,\"f\":false,\"n\":null,\"i\":-12,\"d\":0.1,\"e\":1e-07,\"g\":3000000000}",
        R"({"quote\"d":"\"\\\/\b\f\n\r\t","low":"\u0001\u001f\u007f","名":"中文 ü €"})",
        "[\"\",\"x\",[1,[2,[3]]],{\"\":\"\"}]",
        large,
    };
    const fs::path path = folder / "a.json";
    for (const std::string& document : documents) {
        cJSON* root = cJSON_Parse(document.c_str());
        ASSERT_NE(root, nullptr) << document;
        char* expected = cJSON_PrintUnformatted(root);
        ASSERT_TRUE(writeDocumentFile(wide(path).c_str(), root, false)) << document.substr(0, 80);
        EXPECT_EQ(read(path), expected) << document.substr(0, 80);
        cJSON_free(expected);
        cJSON_Delete(root);
    }
    // Raw text goes in as it is.
    cJSON* root = cJSON_CreateObject();
    cJSON_AddRawToObject(root, "coordinates", "[[[1,2],[3,4]]]");
    ASSERT_TRUE(writeDocumentFile(wide(path).c_str(), root, false));
    EXPECT_EQ(read(path), "{\"coordinates\":[[[1,2],[3,4]]]}");
    cJSON_Delete(root);
    EXPECT_EQ(names(), std::vector<std::string>{"a.json"});
}

// Runs `write` with the process's file size limit at 4 kB, so that a write
// stops part way as on a full disk; its result.
template <class Write>
bool underSmallFileLimit(Write write)
{
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) {
        ADD_FAILURE() << "getrlimit";
        return true;
    }
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, previous);
        ADD_FAILURE() << "setrlimit";
        return true;
    }
    const bool written = write();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    return written;
}

// A tree cJSON could not print fails before any file is touched; a document
// cut short by a full disk fails and leaves the old file.
TEST_F(DocumentFile, DocumentThatCannotBeWrittenLeavesTheOldFile)
{
    const fs::path path = folder / "a.json";
    const std::string old = "{\"old\":true}";
    std::ofstream(path) << old;

    cJSON* root = cJSON_CreateObject();
    cJSON_AddRawToObject(root, "ring", "[]");
    cJSON* array = cJSON_AddArrayToObject(root, "more");
    cJSON* broken = cJSON_CreateRaw("[]");
    cJSON_free(broken->valuestring);
    broken->valuestring = nullptr;
    cJSON_AddItemToArray(array, broken);
    EXPECT_FALSE(writeDocumentFile(wide(path).c_str(), root, false));
    EXPECT_EQ(read(path), old);
    EXPECT_EQ(names(), std::vector<std::string>{"a.json"});
    cJSON_Delete(root);

    root = cJSON_CreateArray();
    for (int i = 0; i < 4000; ++i)
        cJSON_AddItemToArray(root, cJSON_CreateString("a text of some length"));
    const bool written = underSmallFileLimit([&] { return writeDocumentFile(wide(path).c_str(), root, false); });
    cJSON_Delete(root);
    EXPECT_FALSE(written);
    EXPECT_EQ(read(path), old);
    EXPECT_EQ(names(), std::vector<std::string>{"a.json"}) << "the partial file is removed";
}

TEST_F(DocumentFile, ReplacesAnExistingFileWhole)
{
    const fs::path path = folder / "a.json";
    std::ofstream(path) << std::string(5000, 'x');
    ASSERT_TRUE(writeBytesToFile(wide(path).c_str(), "{}", 2));
    EXPECT_EQ(read(path), "{}");
    EXPECT_EQ(names(), std::vector<std::string>{"a.json"});
}

TEST_F(DocumentFile, ShortWriteFailsAndLeavesTheOldFile)
{
    // A file size limit makes the write stop part way, as a full disk would.
    const fs::path path = folder / "a.json";
    const std::string old = "{\"old\":true}";
    std::ofstream(path) << old;
    const std::string text(64 * 1024, 'x');
    const bool written =
        underSmallFileLimit([&] { return writeBytesToFile(wide(path).c_str(), text.data(), text.size()); });
    EXPECT_FALSE(written);
    EXPECT_EQ(read(path), old);
    EXPECT_EQ(names(), std::vector<std::string>{"a.json"}) << "the partial file is removed";
}

TEST_F(DocumentFile, FilesBesideTheTargetAreLeftAlone)
{
    // The partial file is made fresh; a file that already has its name is
    // the user's and stays as it was.
    const fs::path path = folder / "a.json";
    std::ofstream(folder / "a.json.part") << "mine";
    std::ofstream(folder / "a.json.1.part") << "mine too";
    ASSERT_TRUE(writeBytesToFile(wide(path).c_str(), "{}", 2));
    EXPECT_EQ(read(path), "{}");
    EXPECT_EQ(read(folder / "a.json.part"), "mine");
    EXPECT_EQ(read(folder / "a.json.1.part"), "mine too");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.json", "a.json.1.part", "a.json.part"}));
}

TEST_F(DocumentFile, FolderThatDoesNotExistFails)
{
    const fs::path path = folder / "missing" / "a.json";
    EXPECT_FALSE(writeBytesToFile(wide(path).c_str(), "{}", 2));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DocumentFile, TargetThatIsAFolderFailsAndStays)
{
    const fs::path path = folder / "a.json";
    fs::create_directory(path);
    EXPECT_FALSE(writeBytesToFile(wide(path).c_str(), "{}", 2));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(names(), std::vector<std::string>{"a.json"});
}

} // namespace
