// GDAL's DXF driver (ogrinfo) reads the drawings we save: one feature per
// model-space entity (a block reference gives one per entity of its block),
// under the entities' handles, with the texts decoded.
//
// GDAL 3.6 decodes every file by its $DWGCODEPAGE, also those from AC1021
// on, whose texts are UTF-8 whatever the header says (ezdxf's files show the
// same), so UTF-8 drawings are read with DXF_ENCODING=UTF-8.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "arx/dxf.h"
#include "arx/wstr.h"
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
    for (AcDbObjectId id : model->entityIds()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk)
            continue;
        int features = 1;
        if (const auto* ref = AcDbBlockReference::cast(e)) {
            AcDbBlockTableRecord* block = nullptr;
            if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
                features = static_cast<int>(block->entityIds().size());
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
    expectFeatures(ogrFeatures(std::filesystem::path(ARX_SOURCE_DIR) / "examples" / "sample.dxf",
                               "--config DXF_ENCODING UTF-8"));
}

// Saved as R2000 in code page ANSI_936, the Chinese texts are GBK bytes that
// GDAL decodes by the header's code page.
TEST_F(GdalReads, SampleSavedInCodePage936)
{
    m_read.database->setCodePage(L"ANSI_936");
    const auto path = scratch() / "sample_936.dxf";
    std::wstring why;
    arx::DxfWriteOptions options;
    options.version = L"AC1015";
    ASSERT_EQ(arx::saveDxfFile(m_read.database.get(), path, &why, options), Acad::eOk) << arx::toUtf8(why);
    expectFeatures(ogrFeatures(path, ""));
}

} // namespace
