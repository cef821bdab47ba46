// Drawings ezdxf writes (R12, R2000, R2000 in code page ANSI_936, R2007,
// R2018) load with the strings, layers, blocks, handles and geometry that
// ezdxf itself reads back from the same file.
//
// make_drawings.py writes each drawing and a JSON file of its contents at
// test time; the test compares the database entity by entity against it.
// Coordinates, radii, bulges and scales must come back as the same doubles
// (ezdxf writes the shortest text that reads back exactly); angles are
// compared after the degrees-to-radians conversion.
#include <gtest/gtest.h>

#include "base/utf8.h"
#include "dxf/dxf.h"
#include "interop.h"

namespace {

using namespace interop;

class EzdxfDrawings : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!haveEzdxf())
            GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
        const auto dir = ezdxfDrawings();
        ASSERT_FALSE(dir.empty()) << "the ezdxf generator failed";
        m_expected = readJson(dir / (std::string(GetParam()) + ".json"));
        ASSERT_TRUE(m_expected) << "no expected values for " << GetParam();
        m_read = arx::readDxfFile(dir / (std::string(GetParam()) + ".dxf"));
        ASSERT_TRUE(m_read.database) << arx::toUtf8(m_read.errorText);
    }

    AcDbDatabase* db() { return m_read.database.get(); }

    Json m_expected{nullptr, cJSON_Delete};
    arx::DxfReadResult m_read;
};

TEST_P(EzdxfDrawings, LoadsCleanWithVersionAndCodePage)
{
    for (const auto& w : m_read.warnings)
        ADD_FAILURE() << "warning on a sound file: " << arx::toUtf8(w.text);
    EXPECT_EQ(arx::toUtf8(arx::db::DatabaseAccess::dxfVersion(*db())), str(m_expected.get(), "version"));
    EXPECT_EQ(m_read.binary, std::string(GetParam()).ends_with("_bin"));
    const std::string version = str(m_expected.get(), "version");
    if (version < "AC1021") {
        EXPECT_EQ(arx::toUtf8(arx::db::DatabaseAccess::codePage(*db())), str(m_expected.get(), "codepage"));
    }
    EXPECT_EQ(arx::test::openObjectCount(*db()), 0);
}

TEST_P(EzdxfDrawings, LayersAndBlocksByName)
{
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db()->getSymbolTable(layers, AcDb::kForRead), Acad::eOk);
    std::vector<std::string> names;
    for (AcDbObjectId id : arx::db::SymbolTableAccess::recordIds(*layers)) {
        AcDbLayerTableRecord* layer = nullptr;
        ASSERT_EQ(acdbOpenObject(layer, id, AcDb::kForRead), Acad::eOk);
        names.push_back(arx::toUtf8(layer->getName()));
        layer->close();
    }
    layers->close();
    EXPECT_EQ(names, strs(at(m_expected.get(), "layers")));

    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db()->getSymbolTable(blocks, AcDb::kForRead), Acad::eOk);
    const cJSON* block = nullptr;
    cJSON_ArrayForEach(block, at(m_expected.get(), "blocks"))
    {
        const std::string name = str(block, "name");
        AcDbBlockTableRecord* record = nullptr;
        EXPECT_EQ(blocks->getAt(arx::fromUtf8(name).c_str(), record, AcDb::kForRead), Acad::eOk) << name;
        if (!record)
            continue;
        const auto base = nums(at(block, "base"));
        EXPECT_EQ(record->origin().x, base.at(0)) << name;
        EXPECT_EQ(record->origin().y, base.at(1)) << name;
        record->close();
    }
    blocks->close();
}

TEST_P(EzdxfDrawings, EveryEntityWithItsHandleKindLayerAndGeometry)
{
    auto entities = entitiesByHandle(db());
    const cJSON* e = nullptr;
    std::size_t expected = 0;
    cJSON_ArrayForEach(e, at(m_expected.get(), "entities"))
    {
        ++expected;
        const std::string handle = str(e, "handle");
        SCOPED_TRACE(str(e, "type") + " " + handle);
        auto it = entities.find(handle);
        if (it == entities.end()) {
            ADD_FAILURE() << "no entity with handle " << handle;
            continue;
        }
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(entity, it->second, AcDb::kForRead), Acad::eOk);
        checkEntity(entity, e);
        entity->close();
    }
    // Nothing more than ezdxf sees (the R12 POLYLINE's VERTEX and SEQEND
    // records are part of their polyline, not entities of the block).
    EXPECT_GE(expected, 10u);
    EXPECT_EQ(entities.size(), expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, EzdxfDrawings, ::testing::ValuesIn(ezdxfCases()),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

namespace {

// A drawing whose header names the wrong code page reads right when the
// user names the right one; without, its texts are not the Chinese ones.
TEST(EzdxfMislabelledCodePage, ReadsWithTheCodePageTheUserNames)
{
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
    const auto dir = ezdxfDrawings();
    ASSERT_FALSE(dir.empty()) << "the ezdxf generator failed";
    const Json expected = readJson(dir / "r2000_mislabelled.json");
    ASSERT_TRUE(expected);
    arx::DxfReadOptions options;
    options.codePage = "ANSI_936";
    auto read = arx::readDxfFile(dir / "r2000_mislabelled.dxf", options);
    ASSERT_TRUE(read.database) << arx::toUtf8(read.errorText);
    auto asRead = arx::readDxfFile(dir / "r2000_mislabelled.dxf");
    ASSERT_TRUE(asRead.database) << arx::toUtf8(asRead.errorText);

    const auto entities = entitiesByHandle(read.database.get());
    const auto plain = entitiesByHandle(asRead.database.get());
    int texts = 0;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, at(expected.get(), "entities"))
    {
        SCOPED_TRACE(str(e, "type") + " " + str(e, "handle"));
        auto it = entities.find(str(e, "handle"));
        ASSERT_NE(it, entities.end());
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(entity, it->second, AcDb::kForRead), Acad::eOk);
        checkEntity(entity, e);
        entity->close();
        if (str(e, "type") != "TEXT")
            continue;
        ++texts;
        AcDbText* text = nullptr;
        ASSERT_EQ(acdbOpenObject(text, plain.at(str(e, "handle")), AcDb::kForRead), Acad::eOk);
        EXPECT_NE(arx::toUtf8(text->textStringConst()), str(e, "text"));
        text->close();
    }
    EXPECT_EQ(texts, 2);
}

} // namespace
