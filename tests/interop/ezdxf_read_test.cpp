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

#include <cmath>
#include <numbers>

#include "arx/dxf.h"
#include "arx/wstr.h"
#include "interop.h"

namespace {

using namespace interop;

class EzdxfDrawings : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite()
    {
        if (!haveEzdxf())
            return;
        s_dir = scratch() / "ezdxf_written";
        int rc = -1;
        const std::string out = run(std::string(kPython) + " " + quote(script("make_drawings.py")) + " " + quote(s_dir), &rc);
        s_made = rc == 0;
        if (!s_made)
            std::fprintf(stderr, "make_drawings.py failed (%d): %s\n", rc, out.c_str());
    }

    void SetUp() override
    {
        if (!haveEzdxf())
            GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
        ASSERT_TRUE(s_made) << "the ezdxf generator failed";
        m_expected = readJson(s_dir / (std::string(GetParam()) + ".json"));
        ASSERT_TRUE(m_expected) << "no expected values for " << GetParam();
        m_read = arx::readDxfFile(s_dir / (std::string(GetParam()) + ".dxf"));
        ASSERT_TRUE(m_read.database) << arx::toUtf8(m_read.errorText);
    }

    AcDbDatabase* db() { return m_read.database.get(); }

    static inline std::filesystem::path s_dir;
    static inline bool s_made = false;
    Json m_expected{nullptr, cJSON_Delete};
    arx::DxfReadResult m_read;
};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Same angle, up to whole turns (a reader may normalise 360 to 0).
void expectAngle(double actualRadians, double expectedDegrees, const char* what)
{
    double d = std::remainder(actualRadians - radians(expectedDegrees), 2.0 * std::numbers::pi);
    EXPECT_NEAR(d, 0.0, 1e-12) << what << ": " << actualRadians << " rad, expected " << expectedDegrees << " deg";
}

void expectPoint(const AcGePoint3d& p, const cJSON* e, const char* key)
{
    const auto v = nums(at(e, key));
    ASSERT_EQ(v.size(), 3u) << key;
    EXPECT_EQ(p.x, v[0]) << key << ".x";
    EXPECT_EQ(p.y, v[1]) << key << ".y";
    EXPECT_EQ(p.z, v[2]) << key << ".z";
}

// The entity against its description by make_drawings.py.
void checkEntity(const AcDbEntity* entity, const cJSON* e)
{
    const std::string type = str(e, "type");
    EXPECT_EQ(arx::toUtf8(arx::dxfNameOf(entity)), type);
    EXPECT_EQ(arx::toUtf8(entity->layer()), str(e, "layer"));
    EXPECT_EQ(ownerBlockName(entity), str(e, "block"));

    if (type == "LINE") {
        const auto* line = AcDbLine::cast(entity);
        ASSERT_TRUE(line);
        expectPoint(line->startPoint(), e, "start");
        expectPoint(line->endPoint(), e, "end");
    } else if (type == "CIRCLE") {
        const auto* circle = AcDbCircle::cast(entity);
        ASSERT_TRUE(circle);
        expectPoint(circle->center(), e, "center");
        EXPECT_EQ(circle->radius(), num(e, "radius"));
    } else if (type == "ARC") {
        const auto* arc = AcDbArc::cast(entity);
        ASSERT_TRUE(arc);
        expectPoint(arc->center(), e, "center");
        EXPECT_EQ(arc->radius(), num(e, "radius"));
        expectAngle(arc->startAngle(), num(e, "start_angle"), "start angle");
        expectAngle(arc->endAngle(), num(e, "end_angle"), "end angle");
    } else if (type == "LWPOLYLINE") {
        const auto* pl = AcDbPolyline::cast(entity);
        ASSERT_TRUE(pl);
        EXPECT_EQ(pl->isClosed(), num(e, "closed") != 0.0);
        EXPECT_EQ(pl->elevation(), num(e, "elevation"));
        const cJSON* points = at(e, "points");
        ASSERT_EQ(pl->numVerts(), static_cast<unsigned>(cJSON_GetArraySize(points)));
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            const auto v = nums(cJSON_GetArrayItem(points, static_cast<int>(i)));
            AcGePoint2d p;
            double bulge = 0.0;
            ASSERT_EQ(pl->getPointAt(i, p), Acad::eOk);
            ASSERT_EQ(pl->getBulgeAt(i, bulge), Acad::eOk);
            EXPECT_EQ(p.x, v[0]) << "vertex " << i;
            EXPECT_EQ(p.y, v[1]) << "vertex " << i;
            EXPECT_EQ(bulge, v[2]) << "bulge " << i;
        }
    } else if (type == "POLYLINE") {
        const auto* pl = AcDb2dPolyline::cast(entity);
        ASSERT_TRUE(pl);
        EXPECT_EQ(pl->isClosed(), num(e, "closed") != 0.0);
        const cJSON* points = at(e, "points");
        const auto handles = strs(at(e, "vertex_handles"));
        ASSERT_EQ(pl->numVerts(), static_cast<unsigned>(cJSON_GetArraySize(points)));
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            const auto v = nums(cJSON_GetArrayItem(points, static_cast<int>(i)));
            AcDbPolylineVertexData vertex;
            ASSERT_EQ(pl->vertexAt(i, vertex), Acad::eOk);
            EXPECT_EQ(vertex.position.x, v[0]) << "vertex " << i;
            EXPECT_EQ(vertex.position.y, v[1]) << "vertex " << i;
            EXPECT_EQ(vertex.bulge, v[2]) << "bulge " << i;
            EXPECT_EQ(handleText(vertex.handle), handles.at(i)) << "vertex " << i;
        }
    } else if (type == "TEXT") {
        const auto* text = AcDbText::cast(entity);
        ASSERT_TRUE(text);
        EXPECT_EQ(arx::toUtf8(text->textStringConst()), str(e, "text"));
        expectPoint(text->position(), e, "insert");
        EXPECT_EQ(text->height(), num(e, "height"));
        expectAngle(text->rotation(), num(e, "rotation"), "rotation");
    } else if (type == "MTEXT") {
        const auto* mtext = AcDbMText::cast(entity);
        ASSERT_TRUE(mtext);
        EXPECT_EQ(arx::toUtf8(mtext->contents()), str(e, "text"));
        expectPoint(mtext->location(), e, "insert");
        EXPECT_EQ(mtext->textHeight(), num(e, "height"));
        EXPECT_EQ(mtext->width(), num(e, "width"));
    } else if (type == "INSERT") {
        const auto* ref = AcDbBlockReference::cast(entity);
        ASSERT_TRUE(ref);
        AcDbBlockTableRecord* block = nullptr;
        ASSERT_EQ(acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(arx::toUtf8(block->getName()), str(e, "name"));
        block->close();
        expectPoint(ref->position(), e, "insert");
        expectAngle(ref->rotation(), num(e, "rotation"), "rotation");
        const auto s = nums(at(e, "scale"));
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(ref->scaleFactors(), AcGeScale3d(s[0], s[1], s[2]));
    } else {
        ADD_FAILURE() << "no check for " << type;
    }
}

TEST_P(EzdxfDrawings, LoadsCleanWithVersionAndCodePage)
{
    for (const auto& w : m_read.warnings)
        ADD_FAILURE() << "warning on a sound file: " << arx::toUtf8(w);
    EXPECT_EQ(arx::toUtf8(db()->dxfVersion()), str(m_expected.get(), "version"));
    const std::string version = str(m_expected.get(), "version");
    if (version < "AC1021") {
        EXPECT_EQ(arx::toUtf8(db()->codePage()), str(m_expected.get(), "codepage"));
    }
    EXPECT_EQ(db()->openObjectCount(), 0);
}

TEST_P(EzdxfDrawings, LayersAndBlocksByName)
{
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db()->getSymbolTable(layers, AcDb::kForRead), Acad::eOk);
    std::vector<std::string> names;
    for (AcDbObjectId id : layers->recordIds()) {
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

INSTANTIATE_TEST_SUITE_P(Versions, EzdxfDrawings, ::testing::Values("r12", "r2000", "r2000_gbk", "r2007", "r2018"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
