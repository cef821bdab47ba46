// GDAL's DXF driver (ogrinfo, ogr2ogr) reads the drawings we save: one
// feature per model-space entity (a block reference gives one per entity of
// its block), under the entities' handles, with the texts decoded and the
// geometry where ours is.
//
// GDAL 3.6 decodes every file by its $DWGCODEPAGE, also those from AC1021
// on, whose texts are UTF-8 whatever the header says (ezdxf's files show the
// same), so UTF-8 drawings are read with DXF_ENCODING=UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "base/utf8.h"
#include "dxf/dxf.h"
#include "interop.h"

namespace {

using namespace interop;

struct Features {
    std::multiset<std::string> handles;
    std::multiset<std::string> texts;
    int count = -1;
};

Features ogrFeatures(const std::filesystem::path& dxf, const char* options)
{
    int rc = -1;
    const std::string out = run(std::string("ogrinfo -ro -al -q ") + options + " " + quote(dxf) + " 2>&1", &rc);
    Features f;
    if (rc != 0)
        return f;
    f.count = 0;
    std::istringstream lines(out);
    std::string line;
    auto value = [&](const char* field, std::string& v) {
        const std::string key = std::string("  ") + field + " (String) = ";
        if (line.rfind(key, 0) != 0)
            return false;
        v = line.substr(key.size());
        return true;
    };
    std::string v;
    while (std::getline(lines, line)) {
        if (line.rfind("OGRFeature(", 0) == 0)
            ++f.count;
        else if (value("EntityHandle", v))
            f.handles.insert(v);
        else if (value("Text", v))
            f.texts.insert(v);
    }
    return f;
}

// What GDAL should find in the drawing's model space.
Features expectedFeatures(AcDbDatabase* db)
{
    Features f;
    f.count = 0;
    AcDbBlockTableRecord* model = nullptr;
    if (acdbOpenObject(model, db->modelSpaceId(), AcDb::kForRead) != Acad::eOk)
        return f;
    for (AcDbObjectId id : arx::db::SymbolTableAccess::entityIds(*model)) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk)
            continue;
        int features = 1;
        if (const auto* ref = AcDbBlockReference::cast(e)) {
            AcDbBlockTableRecord* block = nullptr;
            if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
                features = static_cast<int>(arx::db::SymbolTableAccess::entityIds(*block).size());
                block->close();
            }
        }
        f.count += features;
        for (int i = 0; i < features; ++i)
            f.handles.insert(handleText(id.handle()));
        if (const auto* text = AcDbText::cast(e))
            f.texts.insert(arx::toUtf8(text->textStringConst()));
        e->close();
    }
    model->close();
    return f;
}

class GdalReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveOgr())
            GTEST_SKIP() << "gdal-bin is not installed";
        m_read = arx::readDxfFile(std::filesystem::path(ARX_SOURCE_DIR) / "examples" / "sample.dxf");
        ASSERT_TRUE(m_read.database) << arx::toUtf8(m_read.errorText);
        m_expected = expectedFeatures(m_read.database.get());
        ASSERT_GT(m_expected.count, 5);
        ASSERT_FALSE(m_expected.texts.empty());
    }

    void expectFeatures(const Features& found)
    {
        ASSERT_GE(found.count, 0) << "ogrinfo failed";
        EXPECT_EQ(found.count, m_expected.count);
        EXPECT_EQ(found.handles, m_expected.handles);
        EXPECT_EQ(found.texts, m_expected.texts);
    }

    arx::DxfReadResult m_read;
    Features m_expected;
};

TEST_F(GdalReads, SampleDrawing)
{
    expectFeatures(
        ogrFeatures(std::filesystem::path(ARX_SOURCE_DIR) / "examples" / "sample.dxf", "--config DXF_ENCODING UTF-8"));
}

// Saved as R2000 in code page ANSI_936, the Chinese texts are GBK bytes that
// GDAL decodes by the header's code page.
TEST_F(GdalReads, SampleSavedInCodePage936)
{
    arx::db::DatabaseAccess::setCodePage(*m_read.database, L"ANSI_936");
    const auto path = scratch() / "sample_936.dxf";
    std::wstring why;
    arx::DxfWriteOptions options;
    options.version = L"AC1015";
    ASSERT_EQ(arx::saveDxfFile(m_read.database.get(), path, &why, options), Acad::eOk) << arx::toUtf8(why);
    expectFeatures(ogrFeatures(path, ""));
}

// GDAL's geometry of each feature (arcs of polylines broken into short
// lines, a block reference's entities placed by it) against ours: a text's
// point is its position, an outline's box its extents, arcs included, so
// that an arc bowing the wrong way or a wrongly placed block shows.
TEST_F(GdalReads, GeometryMatchesOurs)
{
    int rc = -1;
    const auto sample = std::filesystem::path(ARX_SOURCE_DIR) / "examples" / "sample.dxf";
    const Json features = parse(run("ogr2ogr -f GeoJSON /vsistdout/ " + quote(sample) + " 2>/dev/null", &rc));
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(features);
    const auto ours = entitiesByHandle(m_read.database.get());
    int compared = 0;
    const cJSON* feature = nullptr;
    cJSON_ArrayForEach(feature, at(features.get(), "features"))
    {
        const std::string handle = str(at(feature, "properties"), "EntityHandle");
        SCOPED_TRACE("feature " + handle);
        const cJSON* coordinates = at(at(feature, "geometry"), "coordinates");
        ASSERT_TRUE(ours.count(handle));
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(entity, ours.at(handle), AcDb::kForRead), Acad::eOk);
        if (const auto* text = AcDbText::cast(entity)) {
            const auto p = nums(coordinates);
            ASSERT_GE(p.size(), 2u);
            EXPECT_EQ(p[0], text->position().x);
            EXPECT_EQ(p[1], text->position().y);
            ++compared;
        } else {
            double box[4] = {1e300, 1e300, -1e300, -1e300};
            const cJSON* point = nullptr;
            cJSON_ArrayForEach(point, coordinates)
            {
                const auto p = nums(point);
                ASSERT_GE(p.size(), 2u);
                box[0] = std::min(box[0], p[0]);
                box[1] = std::min(box[1], p[1]);
                box[2] = std::max(box[2], p[0]);
                box[3] = std::max(box[3], p[1]);
            }
            AcDbExtents extents;
            ASSERT_EQ(entity->getGeomExtents(extents), Acad::eOk);
            // GDAL breaks arcs into chords a few degrees long.
            const double tolerance = 0.05;
            EXPECT_NEAR(box[0], extents.minPoint().x, tolerance);
            EXPECT_NEAR(box[1], extents.minPoint().y, tolerance);
            EXPECT_NEAR(box[2], extents.maxPoint().x, tolerance);
            EXPECT_NEAR(box[3], extents.maxPoint().y, tolerance);
            ++compared;
        }
        entity->close();
    }
    EXPECT_EQ(compared, m_expected.count);
}

} // namespace
