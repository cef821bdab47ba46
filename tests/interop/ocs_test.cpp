// Entities standing in their own coordinate systems (DXF's object coordinate
// system of an extrusion): the host's world coordinates of every modelled
// entity against ezdxf's, on drawings ezdxf makes with mirrored and tilted
// entities and on LibreCAD's drawings set on such extrusions; saving writes
// them back where ezdxf finds them again; and the module exports an outline
// inside such a reference where ezdxf puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "arx/db.h"
#include "base/utf8.h"
#include "dxf/dxf.h"
#include "export/exportdocument.h"
#include "interop.h"
#include "support/librecadcorpus.h"

namespace {

using interop::at;
using interop::Json;
using interop::kPython;
using interop::nums;
using interop::quote;
using interop::scratch;
using interop::script;

// ocs_drawings.py's drawings (ocs.dxf, ocs_r12.dxf and their JSON), made
// once; empty when ezdxf is missing or the script failed.
std::filesystem::path ocsDrawings()
{
    static const std::filesystem::path dir = [] {
        if (!interop::haveEzdxf())
            return std::filesystem::path();
        const auto out = scratch() / "ocs";
        std::filesystem::create_directories(out);
        int rc = -1;
        interop::run(std::string(kPython) + " " + quote(script("ocs_drawings.py")) + " make " + quote(out), &rc);
        return rc == 0 ? out : std::filesystem::path();
    }();
    return dir;
}

// What ocs_drawings.py's corpus mode makes of drawings: per drawing the
// world coordinates ezdxf gives, as it is and set on other extrusions.
Json ocsCorpus(const std::vector<std::filesystem::path>& files, const std::filesystem::path& out)
{
    std::string command = std::string(kPython) + " " + quote(script("ocs_drawings.py")) + " corpus " + quote(out);
    for (const auto& f : files) {
        command += ' ';
        command += quote(f);
    }
    int rc = -1;
    const std::string text = interop::run(command, &rc);
    return rc == 0 ? interop::parse(text) : Json(nullptr, cJSON_Delete);
}

bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// The point against ezdxf's [x, y, z]; the failure names the entity and what.
void expectPoint(const AcGePoint3d& p, const cJSON* want, const std::string& what)
{
    const auto w = nums(want);
    ASSERT_EQ(w.size(), 3u) << what;
    EXPECT_TRUE(near(p.x, w[0]) && near(p.y, w[1]) && near(p.z, w[2]))
        << what << ": host (" << p.x << ", " << p.y << ", " << p.z << "), ezdxf (" << w[0] << ", " << w[1] << ", "
        << w[2] << ")";
}

// The points of a polyline (world coordinates by index) against ezdxf's.
template <class Get>
void expectPoints(unsigned count, Get get, const cJSON* want, const std::string& what)
{
    ASSERT_EQ(count, static_cast<unsigned>(cJSON_GetArraySize(want))) << what;
    for (unsigned i = 0; i < count; ++i) {
        AcGePoint3d p;
        ASSERT_EQ(get(i, p), Acad::eOk) << what;
        expectPoint(p, cJSON_GetArrayItem(want, static_cast<int>(i)), what + " vertex " + std::to_string(i));
    }
}

// The entity's world coordinates against ezdxf's (ocs_drawings.py's world()).
void expectWorld(const AcDbEntity* e, const cJSON* want, const std::string& handle)
{
    const std::string type = interop::str(want, "type");
    const std::string what = type + " " + handle;
    ASSERT_EQ(arx::toUtf8(arx::dxfNameOf(e)), type) << handle;
    if (const auto* line = AcDbLine::cast(e)) {
        expectPoint(line->startPoint(), at(want, "start"), what + " start");
        expectPoint(line->endPoint(), at(want, "end"), what + " end");
    } else if (const auto* arc = AcDbArc::cast(e)) {
        expectPoint(arc->center(), at(want, "center"), what + " centre");
        AcGePoint3d p;
        ASSERT_EQ(arc->getStartPoint(p), Acad::eOk);
        expectPoint(p, at(want, "start"), what + " start");
        ASSERT_EQ(arc->getEndPoint(p), Acad::eOk);
        expectPoint(p, at(want, "end"), what + " end");
    } else if (const auto* circle = AcDbCircle::cast(e)) {
        expectPoint(circle->center(), at(want, "center"), what + " centre");
        const cJSON* points = at(want, "points");
        AcGePoint3d p;
        ASSERT_EQ(circle->getPointAtParam(0.0, p), Acad::eOk);
        expectPoint(p, cJSON_GetArrayItem(points, 0), what + " at 0 degrees");
        ASSERT_EQ(circle->getPointAtParam(std::numbers::pi / 2, p), Acad::eOk);
        expectPoint(p, cJSON_GetArrayItem(points, 1), what + " at 90 degrees");
    } else if (const auto* text = AcDbText::cast(e)) {
        expectPoint(text->position(), at(want, "insert"), what + " insertion point");
        if (at(want, "align"))
            expectPoint(text->alignmentPoint(), at(want, "align"), what + " alignment point");
        // (An empty text's box has no length to give a direction.)
        if (at(want, "direction") && text->textStringConst()[0] != L'\0') {
            AcGePoint3d box[4];
            ASSERT_EQ(text->getBoundingPoints(box), Acad::eOk);
            const AcGeVector3d baseline = (box[1] - box[0]).normal();
            expectPoint(AcGePoint3d::kOrigin + baseline, at(want, "direction"), what + " baseline");
        }
    } else if (const auto* mtext = AcDbMText::cast(e)) {
        expectPoint(mtext->location(), at(want, "insert"), what + " insertion point");
    } else if (const auto* ref = AcDbBlockReference::cast(e)) {
        expectPoint(ref->position(), at(want, "insert"), what + " insertion point");
        // ezdxf's Matrix44 takes row vectors: its rows are our columns.
        const AcGeMatrix3d m = ref->blockTransform();
        const cJSON* rows = at(want, "matrix");
        for (int r = 0; r < 4; ++r) {
            const auto row = nums(cJSON_GetArrayItem(rows, r));
            ASSERT_EQ(row.size(), 4u);
            // A z scale of 0 (LibreCAD's flat references) is read as 1.
            if (r == 2 && row[0] == 0.0 && row[1] == 0.0 && row[2] == 0.0)
                continue;
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(near(m.entry[c][r], row[static_cast<std::size_t>(c)]))
                    << what << " block transform [" << c << "][" << r << "]: host " << m.entry[c][r] << ", ezdxf "
                    << row[static_cast<std::size_t>(c)];
        }
    } else if (const auto* pl = AcDbPolyline::cast(e)) {
        expectPoints(
            pl->numVerts(), [&](unsigned i, AcGePoint3d& p) { return pl->getPointAt(i, p); }, at(want, "points"), what);
    } else if (const auto* p2 = AcDb2dPolyline::cast(e)) {
        expectPoints(
            p2->numVerts(), [&](unsigned i, AcGePoint3d& p) { return p2->getPointAt(i, p); }, at(want, "points"), what);
    } else if (const auto* p3 = AcDb3dPolyline::cast(e)) {
        expectPoints(
            p3->numVerts(), [&](unsigned i, AcGePoint3d& p) { return p3->getPointAt(i, p); }, at(want, "points"), what);
    } else {
        ADD_FAILURE() << what << " is not modelled";
    }
}

// Every entity ezdxf describes, found in the database under its handle and
// at ezdxf's world coordinates. Answers how many were compared. With
// `keptToo`, an entity the host keeps as read (holding a value the database
// refuses, such as an arc of radius 0) is passed over; else it fails.
int expectWorldOfAll(AcDbDatabase* db, const cJSON* described, bool keptToo = false)
{
    const auto ids = interop::entitiesByHandle(db);
    int compared = 0;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, described)
    {
        const auto it = ids.find(item->string);
        if (it == ids.end()) {
            ADD_FAILURE() << "no entity " << item->string;
            continue;
        }
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, it->second, AcDb::kForRead) != Acad::eOk) {
            ADD_FAILURE() << "entity " << item->string << " does not open";
            continue;
        }
        if (keptToo && AcDbGenericEntity::cast(e)) {
            e->close();
            continue;
        }
        expectWorld(e, item, item->string);
        e->close();
        ++compared;
    }
    return compared;
}

class OcsThroughEzdxf : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (ocsDrawings().empty())
            GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython << ", or ocs_drawings.py failed";
        m_dxf = ocsDrawings() / (std::string(GetParam()) + ".dxf");
        m_described = interop::readJson(ocsDrawings() / (std::string(GetParam()) + ".json"));
        ASSERT_TRUE(m_described);
    }
    std::filesystem::path m_dxf;
    Json m_described{nullptr, cJSON_Delete};
};

TEST_P(OcsThroughEzdxf, EveryModelledEntityStandsWhereEzdxfPutsIt)
{
    auto read = arx::readDxfFile(m_dxf);
    ASSERT_TRUE(read.database) << arx::toUtf8(read.errorText);
    EXPECT_GT(expectWorldOfAll(read.database.get(), m_described.get()), 40);
}

// Saved unchanged, and saved after every entity has moved: ezdxf finds each
// at the host's world coordinates; the second save of what was read back
// equals the first.
TEST_P(OcsThroughEzdxf, SavingWritesThePointsBackInTheirCoordinateSystems)
{
    const auto dir = scratch() / (std::string("ocs_saved_") + GetParam());
    std::filesystem::create_directories(dir);
    const auto unchanged = dir / "unchanged.dxf";
    const auto moved = dir / "moved.dxf";
    auto asRead = arx::readDxfFile(m_dxf);
    ASSERT_TRUE(asRead.database) << arx::toUtf8(asRead.errorText);
    ASSERT_EQ(arx::saveDxfFile(asRead.database.get(), unchanged), Acad::eOk);
    auto toMove = arx::readDxfFile(m_dxf);
    ASSERT_TRUE(toMove.database) << arx::toUtf8(toMove.errorText);
    const AcGeMatrix3d move = AcGeMatrix3d::translation(AcGeVector3d(10.5, -20.25, 3.0));
    for (const auto& [handle, id] : interop::entitiesByHandle(toMove.database.get())) {
        if (!at(m_described.get(), handle.c_str()))
            continue;
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
        EXPECT_EQ(e->transformBy(move), Acad::eOk) << handle;
        e->close();
    }
    ASSERT_EQ(arx::saveDxfFile(toMove.database.get(), moved), Acad::eOk);

    const Json seen = ocsCorpus({unchanged, moved}, dir);
    ASSERT_TRUE(seen) << "ocs_drawings.py failed";
    const std::pair<std::filesystem::path, AcDbDatabase*> saves[] = {{unchanged, asRead.database.get()},
                                                                     {moved, toMove.database.get()}};
    for (const auto& [path, db] : saves) {
        SCOPED_TRACE(path.string());
        const cJSON* described = at(at(seen.get(), path.c_str()), "original");
        ASSERT_TRUE(described) << "ezdxf could not read the saved drawing";
        // ezdxf's reading of the saved file against the database saved...
        EXPECT_GT(expectWorldOfAll(db, described), 40);
        // ... and against the host's reading of it, which saves as it was.
        auto again = arx::readDxfFile(path);
        ASSERT_TRUE(again.database) << arx::toUtf8(again.errorText);
        EXPECT_GT(expectWorldOfAll(again.database.get(), described), 40);
        std::string first, second;
        ASSERT_EQ(arx::writeDxfBytes(again.database.get(), first), Acad::eOk);
        auto third = arx::readDxfBytes(first);
        ASSERT_TRUE(third.database);
        ASSERT_EQ(arx::writeDxfBytes(third.database.get(), second), Acad::eOk);
        EXPECT_TRUE(first == second) << "the second save differs from the first";
    }
}

// The module exports the outline of a block placed by a mirrored, tilted or
// upright reference (one of them inside another block) at ezdxf's world
// coordinates: the block's outline vertices through the reference's
// Matrix44, x and y.
TEST_P(OcsThroughEzdxf, TheModuleExportsABlocksOutlineWhereEzdxfPutsIt)
{
    if (std::string(GetParam()) == "ocs_r12")
        GTEST_SKIP() << "R12 has no lightweight polylines, the only outlines the module exports";
    auto read = arx::readDxfFile(m_dxf);
    ASSERT_TRUE(read.database) << arx::toUtf8(read.errorText);
    const auto ids = interop::entitiesByHandle(read.database.get());
    // The block's outline as ezdxf reads it (the block holds nothing else
    // with points).
    std::vector<std::vector<double>> outline;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, m_described.get())
    {
        const auto it = ids.find(item->string);
        if (it == ids.end())
            continue;
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, it->second, AcDb::kForRead), Acad::eOk);
        const bool inOutline = interop::ownerBlockName(e) == "OUTLINE";
        e->close();
        if (inOutline) {
            const cJSON* p = nullptr;
            cJSON_ArrayForEach(p, at(item, "points")) outline.push_back(nums(p));
        }
    }
    ASSERT_EQ(outline.size(), 4u);
    int exported = 0;
    cJSON_ArrayForEach(item, m_described.get())
    {
        if (interop::str(item, "type") != "INSERT")
            continue;
        AcDbBlockReference* ref = nullptr;
        ASSERT_EQ(acdbOpenObject(ref, ids.at(item->string), AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecord* block = nullptr;
        ASSERT_EQ(acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
        const bool outlineBlock = arx::toUtf8(block->getName()) == "OUTLINE";
        block->close();
        if (!outlineBlock) {
            ref->close();
            continue;
        }
        cJSON* geometry = cJSON_CreateObject();
        const bool filled = fillBlockGeometry(geometry, *ref);
        ref->close();
        char* printed = cJSON_PrintUnformatted(geometry);
        cJSON_Delete(geometry);
        ASSERT_TRUE(filled) << item->string;
        const Json json = interop::parse(printed);
        cJSON_free(printed);
        const cJSON* ring = cJSON_GetArrayItem(at(json.get(), "coordinates"), 0);
        ASSERT_EQ(cJSON_GetArraySize(ring), 5) << item->string;
        const cJSON* rows = at(item, "matrix");
        for (int i = 0; i < 5; ++i) {
            const auto& v = outline[static_cast<std::size_t>(i % 4)];
            double w[2];
            for (int c = 0; c < 2; ++c) {
                w[c] = 0.0;
                for (int r = 0; r < 4; ++r)
                    w[c] += (r < 3 ? v[static_cast<std::size_t>(r)] : 1.0)
                            * nums(cJSON_GetArrayItem(rows, r))[static_cast<std::size_t>(c)];
            }
            const auto got = nums(cJSON_GetArrayItem(ring, i));
            ASSERT_EQ(got.size(), 2u);
            EXPECT_TRUE(std::fabs(got[0] - w[0]) < 1e-6 && std::fabs(got[1] - w[1]) < 1e-6)
                << "INSERT " << item->string << " point " << i << ": exported (" << got[0] << ", " << got[1]
                << "), ezdxf (" << w[0] << ", " << w[1] << ")";
        }
        ++exported;
    }
    EXPECT_EQ(exported, 6); // five in model space, one inside a block
}

INSTANTIATE_TEST_SUITE_P(Drawings, OcsThroughEzdxf, ::testing::Values("ocs", "ocs_r12"),
                         [](const auto& info) { return std::string(info.param); });

// LibreCAD's drawings, as they are and with every entity of a modelled kind
// set on a mirrored and on a tilted extrusion by ezdxf: the host reads every
// modelled entity at ezdxf's world coordinates. Every 40th file;
// ARX_INTEROP_CORPUS_STEP=1 takes them all.
constexpr int kCorpusShards = 8;

class LibreCadOcs : public ::testing::TestWithParam<int> {};

TEST_P(LibreCadOcs, EveryModelledEntityStandsWhereEzdxfPutsIt)
{
    if (!interop::haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
    const auto library = arx::test::libreCadDrawings();
    if (library.empty())
        GTEST_SKIP() << "librecad-data is not installed";
    const auto shard = arx::test::corpusShard(library, arx::test::corpusStep("ARX_INTEROP_CORPUS_STEP", 40), GetParam(),
                                              kCorpusShards);
    if (shard.empty())
        GTEST_SKIP() << "no drawing of the sample falls in this shard";
    std::vector<std::filesystem::path> files;
    for (const auto& d : shard)
        files.push_back(d.path);
    const auto dir = scratch() / ("ocs_corpus_" + arx::test::shardName(GetParam()));
    std::filesystem::create_directories(dir);
    const Json seen = ocsCorpus(files, dir);
    ASSERT_TRUE(seen) << "ocs_drawings.py failed";
    int failedFiles = 0;
    for (const auto& file : files) {
        const cJSON* result = at(seen.get(), file.c_str());
        if (!interop::str(result, "open_error").empty())
            continue; // ezdxf cannot read the drawing
        for (const char* variant : {"original", "mirrored", "tilted"}) {
            const bool original = std::string(variant) == "original";
            const std::filesystem::path path =
                original ? file : std::filesystem::path(interop::str(at(result, variant), "path"));
            SCOPED_TRACE(path.string());
            const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            auto read = arx::readDxfFile(path);
            ASSERT_TRUE(read.database) << arx::toUtf8(read.errorText);
            expectWorldOfAll(read.database.get(), original ? at(result, variant) : at(at(result, variant), "world"),
                             true);
            if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before
                && ++failedFiles >= 3)
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, LibreCadOcs, ::testing::Range(0, kCorpusShards),
                         [](const auto& info) { return arx::test::shardName(info.param); });

} // namespace
