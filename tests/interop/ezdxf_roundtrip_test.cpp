// Round trips through ezdxf: a drawing ezdxf wrote, loaded and saved by the
// host, reopened by ezdxf, holds the same layers and the same entities under
// the same handles, with every DXF attribute ezdxf read from the original
// and the same geometry, and passes ezdxf's audit. Saved with the project
// store added, it holds the original unchanged, the store's tables as we
// wrote them, under handles no original object used, below $HANDSEED.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "base/utf8.h"
#include "dxf/dxf.h"
#include "interop.h"
#include "support/librecadcorpus.h"

namespace {

using namespace interop;

std::string print(const cJSON* item)
{
    char* text = cJSON_PrintUnformatted(item);
    std::string out = text ? text : "";
    cJSON_free(text);
    return out;
}

// The first difference of two JSON values ("" when equal); numbers must be
// the same double, texts the same bytes.
std::string difference(const cJSON* a, const cJSON* b, const std::string& path)
{
    if (!a || !b)
        return a == b ? "" : path + ": missing on one side";
    if (cJSON_IsNumber(a) && cJSON_IsNumber(b))
        return a->valuedouble == b->valuedouble ? "" : path + ": " + print(a) + " vs " + print(b);
    if ((a->type & 0xFF) != (b->type & 0xFF) && !(cJSON_IsBool(a) && cJSON_IsBool(b)))
        return path + ": different kinds of value";
    if (cJSON_IsBool(a))
        return cJSON_IsTrue(a) == cJSON_IsTrue(b) ? "" : path + ": true vs false";
    if (cJSON_IsString(a))
        return std::string(a->valuestring) == b->valuestring
                   ? ""
                   : path + ": \"" + a->valuestring + "\" vs \"" + b->valuestring + "\"";
    if (cJSON_IsArray(a)) {
        if (cJSON_GetArraySize(a) != cJSON_GetArraySize(b))
            return path + ": " + std::to_string(cJSON_GetArraySize(a)) + " vs " + std::to_string(cJSON_GetArraySize(b))
                   + " items";
        for (int i = 0; i < cJSON_GetArraySize(a); ++i) {
            auto d =
                difference(cJSON_GetArrayItem(a, i), cJSON_GetArrayItem(b, i), path + "[" + std::to_string(i) + "]");
            if (!d.empty())
                return d;
        }
        return "";
    }
    if (cJSON_IsObject(a)) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, a)
        {
            auto d = difference(item, at(b, item->string), path + "." + item->string);
            if (!d.empty())
                return d;
        }
        cJSON_ArrayForEach(item, b) if (!at(a, item->string)) return path + "." + item->string + ": only in the second";
        return "";
    }
    return "";
}

// Two texts of attribute values: the same, or the same number.
bool sameValue(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA);
    const double y = std::strtod(b.c_str(), &endB);
    return !a.empty() && !b.empty() && *endA == 0 && *endB == 0 && x == y;
}

// Audit messages with their handles left out, for comparing two files.
std::multiset<std::string> withoutHandles(const std::vector<std::string>& messages)
{
    static const std::regex handle("#[0-9A-Fa-f]+");
    std::multiset<std::string> out;
    for (const auto& m : messages)
        out.insert(std::regex_replace(m, handle, "#?"));
    return out;
}

// Every attribute ezdxf read from the original, unchanged (the writer
// may spell out a default the original left out). Pointers to what ezdxf
// made up as it loaded (handles from `seed` on) are left out, and for R12
// (no `owners`) every pointer: ezdxf makes up R12's block records,
// dictionaries and the like under new handles on every load.
void expectAttribs(const cJSON* before, const cJSON* after, bool owners, std::uint64_t seed)
{
    const cJSON* a = nullptr;
    cJSON_ArrayForEach(a, before)
    {
        const std::string key = a->string;
        if (key == "owner" || key.ends_with("_handle")) {
            if (!owners || std::strtoull(a->valuestring, nullptr, 16) >= seed)
                continue;
        }
        const std::string now = str(after, a->string);
        EXPECT_TRUE(at(after, a->string) && sameValue(a->valuestring, now))
            << "attribute " << a->string << ": " << a->valuestring << " became "
            << (at(after, a->string) ? now : "(none)");
    }
}

// The saved file against the original: no audit complaint the original
// did not have, the same version, code page, layers, header variables,
// table entries and objects with their attributes, and every original
// entity with its description and attributes, but for the entities named
// `changed`.
void expectKept(const cJSON* original, const cJSON* saved, const std::filesystem::path& originalFile,
                const std::set<std::string>& changed = {})
{
    ASSERT_EQ(str(saved, "open_error"), "");
    // Nothing for the audit to complain of that the original did not
    // have already (ezdxf repairs a SEQEND it makes up itself when it
    // loads an R12 INSERT, in its own files too).
    for (const char* kind : {"audit_errors", "audit_fixes"}) {
        auto before = withoutHandles(strs(at(original, kind)));
        for (const auto& message : strs(at(saved, kind))) {
            auto it = before.find(*withoutHandles({message}).begin());
            if (it == before.end())
                ADD_FAILURE() << kind << ": " << message;
            else
                before.erase(it);
        }
    }
    // R12 has no owner handles.
    const bool owners = str(original, "version") != "AC1009";
    EXPECT_EQ(str(saved, "version"), str(original, "version"));
    if (!str(original, "codepage").empty()) {
        EXPECT_EQ(str(saved, "codepage"), str(original, "codepage"));
    }
    EXPECT_EQ(strs(at(saved, "layers")), strs(at(original, "layers")));

    // Header variables as read, but for the handle seed, which may move
    // on past new objects, the creation date, which ezdxf sets to the time
    // of loading, and the drawing's GUIDs where ezdxf makes them up for a
    // file that lacks them (told by a value that is not in the file).
    std::string originalBytes;
    {
        std::ifstream in(originalFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        originalBytes = ss.str();
    }
    const cJSON* h = nullptr;
    cJSON_ArrayForEach(h, at(original, "header"))
    {
        const std::string name = h->string;
        if (name == "$HANDSEED" || name == "$TDCREATE")
            continue;
        if ((name == "$FINGERPRINTGUID" || name == "$VERSIONGUID")
            && originalBytes.find(h->valuestring) == std::string::npos)
            continue;
        const std::string now = str(at(saved, "header"), h->string);
        EXPECT_TRUE(at(at(saved, "header"), h->string) && sameValue(h->valuestring, now))
            << "header " << h->string << ": " << h->valuestring << " became " << now;
    }
    // Table entries and objects: every one under its handle, with its
    // attributes. What ezdxf makes up as it loads a file that lacks it
    // (for R12 the block records, dictionaries, layouts, materials; for
    // others a missing layer "Defpoints" or dimension style) takes handles
    // from the file's seed on, and is left out.
    const std::uint64_t seed = std::stoull(str(original, "handseed"), nullptr, 16);
    const cJSON* record = nullptr;
    int records = 0;
    cJSON_ArrayForEach(record, at(original, "records"))
    {
        if (std::stoull(record->string, nullptr, 16) >= seed)
            continue;
        ++records;
        SCOPED_TRACE(std::string("record ") + record->string + " " + str(record, "type"));
        const cJSON* kept = at(at(saved, "records"), record->string);
        if (!kept) {
            ADD_FAILURE() << "lost";
            continue;
        }
        EXPECT_EQ(str(kept, "type"), str(record, "type"));
        expectAttribs(at(record, "attribs"), at(kept, "attribs"), owners, seed);
    }
    EXPECT_GE(records, 10) << "table entries and objects compared";

    const cJSON* before = at(original, "entities");
    const cJSON* after = at(saved, "entities");
    if (changed.empty()) {
        EXPECT_EQ(cJSON_GetArraySize(after), cJSON_GetArraySize(before));
    }
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, before)
    {
        if (changed.count(e->string))
            continue;
        SCOPED_TRACE(std::string("entity ") + e->string + " " + str(e, "type"));
        const cJSON* kept = at(after, e->string);
        if (!kept) {
            ADD_FAILURE() << "lost";
            continue;
        }
        // Geometry and identity as make_drawings.py describes them.
        for (const cJSON* field = e->child; field; field = field->next) {
            if (std::string(field->string) == "attribs")
                continue;
            const std::string d = difference(field, at(kept, field->string), field->string);
            EXPECT_EQ(d, "");
        }
        expectAttribs(at(e, "attribs"), at(kept, "attribs"), owners, seed);
    }
}

class ThroughEzdxf : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!haveEzdxf())
            GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
        const auto dir = ezdxfDrawings();
        ASSERT_FALSE(dir.empty()) << "the ezdxf generator failed";
        m_source = dir / (std::string(GetParam()) + ".dxf");
        m_original = inspect(m_source);
        ASSERT_EQ(str(m_original.get(), "open_error"), "");
        m_read = arx::readDxfFile(m_source);
        ASSERT_TRUE(m_read.database) << arx::toUtf8(m_read.errorText);
    }

    // Saves the database as read (ASCII or binary as the source) and
    // answers ezdxf's view of the saved file.
    Json saveAndInspect(const std::string& suffix)
    {
        const auto path = scratch() / (std::string(GetParam()) + suffix + ".dxf");
        std::wstring why;
        EXPECT_EQ(arx::saveDxfFile(m_read.database.get(), path, &why), Acad::eOk) << arx::toUtf8(why);
        EXPECT_EQ(isBinary(path), isBinary(m_source));
        return inspect(path);
    }

    static bool isBinary(const std::filesystem::path& path)
    {
        static const char sentinel[] = "AutoCAD Binary DXF";
        char head[sizeof sentinel - 1] = {};
        std::ifstream(path, std::ios::binary).read(head, sizeof head);
        return std::string(head, sizeof head) == sentinel;
    }

    std::filesystem::path m_source;
    Json m_original{nullptr, cJSON_Delete};
    arx::DxfReadResult m_read;
};

std::set<std::string> handlesOf(const cJSON* entities)
{
    std::set<std::string> out;
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, entities) out.insert(e->string);
    return out;
}

TEST_P(ThroughEzdxf, LoadSaveKeepsEverything)
{
    const Json saved = saveAndInspect("_saved");
    expectKept(m_original.get(), saved.get(), m_source);
    EXPECT_EQ(cJSON_GetArraySize(at(saved.get(), "datatables")), 0);
}

// Entities changed, erased and added after loading are written from the
// database: ezdxf finds the changes, not the entities as read, and the rest
// as it was.
TEST_P(ThroughEzdxf, ChangesAreWrittenFromTheDatabase)
{
    AcDbDatabase* db = m_read.database.get();
    std::set<std::string> changed;
    std::string erased;
    bool movedLine = false;
    bool bentPolyline = false;
    bool retexted = false;
    for (const auto& [handle, id] : entitiesByHandle(db)) {
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForWrite), Acad::eOk);
        if (entity->ownerId() != db->modelSpaceId()) {
            entity->close();
            continue;
        }
        if (auto* line = AcDbLine::cast(entity); line && !movedLine) {
            line->setEndPoint(AcGePoint3d(-1.0 / 3.0, 2e-7, 12345.678901234567));
            movedLine = true;
            changed.insert(handle);
        } else if (auto* pl = AcDbPolyline::cast(entity); pl && !bentPolyline) {
            pl->setBulgeAt(0, -0.7);
            pl->addVertexAt(1, AcGePoint2d(0.5, -3.25), 0.125);
            bentPolyline = true;
            changed.insert(handle);
        } else if (auto* pl2 = AcDb2dPolyline::cast(entity); pl2 && !bentPolyline) {
            AcDbPolylineVertexData v;
            ASSERT_EQ(pl2->vertexAt(0, v), Acad::eOk);
            v.bulge = -0.7;
            ASSERT_EQ(pl2->setVertexAt(0, v), Acad::eOk);
            bentPolyline = true;
            changed.insert(handle);
        } else if (auto* text = AcDbText::cast(entity); text && !retexted) {
            text->setTextString(L"改过的文字 ä");
            text->setLayer(L"0");
            retexted = true;
            changed.insert(handle);
        } else if (AcDbCircle::cast(entity) && erased.empty()) {
            entity->erase();
            erased = handle;
            changed.insert(handle);
        }
        entity->close();
    }
    ASSERT_TRUE(movedLine && bentPolyline && retexted && !erased.empty());
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(acdbOpenObject(model, db->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId added;
    auto* line = new AcDbLine(AcGePoint3d(0.1, 0.7, 0), AcGePoint3d(1e6 / 7.0, -2.5, 0));
    ASSERT_EQ(model->appendAcDbEntity(added, line), Acad::eOk);
    line->close();
    model->close();

    const Json saved = saveAndInspect("_changed");
    expectKept(m_original.get(), saved.get(), m_source, changed);
    const cJSON* after = at(saved.get(), "entities");
    EXPECT_FALSE(at(after, erased.c_str())) << "the erased circle is still there";
    changed.erase(erased);
    const std::string addedHandle = handleText(added.handle());
    EXPECT_FALSE(at(at(m_original.get(), "entities"), addedHandle.c_str())) << "the new line took a handle in use";
    changed.insert(addedHandle);
    const auto entities = entitiesByHandle(db);
    for (const auto& handle : changed) {
        SCOPED_TRACE("entity " + handle);
        const cJSON* theirs = at(after, handle.c_str());
        ASSERT_TRUE(theirs) << "ezdxf does not find it";
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(entity, entities.at(handle), AcDb::kForRead), Acad::eOk);
        checkEntity(entity, theirs, false);
        entity->close();
    }
}

// R12 cannot carry the store (the writer moves such a drawing to R2000), so
// the store is added to the later versions only.
class StoreThroughEzdxf : public ThroughEzdxf {};

TEST_P(StoreThroughEzdxf, StoreAddedUnderFreshHandles)
{
    AcDbDatabase* db = m_read.database.get();
    const std::uint64_t seedBefore = db->handseed().value();

    // The outlines: closed polylines of model space; the first is the
    // boundary, the others and the block reference are buildings.
    std::vector<AcDbObjectId> boundaries;
    std::vector<AcDbObjectId> buildings;
    for (const auto& [handle, id] : entitiesByHandle(db)) {
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForRead), Acad::eOk);
        const bool inModel = entity->ownerId() == db->modelSpaceId();
        const auto* pl = AcDbPolyline::cast(entity);
        if (inModel && pl && pl->isClosed())
            (boundaries.empty() ? boundaries : buildings).push_back(id);
        else if (inModel && AcDbBlockReference::cast(entity))
            buildings.push_back(id);
        entity->close();
    }
    ASSERT_FALSE(boundaries.empty());
    ASSERT_GE(buildings.size(), 2u);
    ASSERT_TRUE(addStore(db, boundaries, buildings));

    const Json saved = saveAndInspect("_with_store");
    expectKept(m_original.get(), saved.get(), m_source);
    EXPECT_EQ(checkStore(db, at(saved.get(), "datatables")), 3);

    // The store's objects took handles past the drawing's old seed, and
    // the saved seed lies past them.
    AcDbDictionary* named = nullptr;
    ASSERT_EQ(db->getNamedObjectsDictionary(named, AcDb::kForRead), Acad::eOk);
    AcDbObjectId storeId;
    EXPECT_EQ(named->getAt(L"VORA_DATATABLES", storeId), Acad::eOk);
    named->close();
    AcDbDictionary* store = nullptr;
    ASSERT_EQ(acdbOpenObject(store, storeId, AcDb::kForRead), Acad::eOk);
    std::vector<std::uint64_t> fresh = {storeId.handle().value()};
    for (const auto& entry : arx::db::DictionaryAccess::entries(*store))
        fresh.push_back(entry.second.handle().value());
    store->close();
    const std::uint64_t savedSeed = std::stoull(str(saved.get(), "handseed"), nullptr, 16);
    for (std::uint64_t h : fresh) {
        EXPECT_GE(h, seedBefore) << std::hex << h;
        EXPECT_LT(h, savedSeed) << std::hex << h;
    }
    EXPECT_EQ(handlesOf(at(saved.get(), "entities")), handlesOf(at(m_original.get(), "entities")));
}

// Drawings of LibreCAD's symbol library (written by another program, its
// libdxfrw) saved by us: ezdxf finds in each everything it found in the
// original. Every 40th file (about 30); ARX_INTEROP_CORPUS_STEP=1 takes
// them all. The drawings are dealt into shards, one test case each.
constexpr int kLibreCadShards = 8;

class LibreCadThroughEzdxf : public ::testing::TestWithParam<int> {};

TEST_P(LibreCadThroughEzdxf, SavedDrawingsKeepWhatEzdxfSees)
{
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
    const auto library = arx::test::libreCadDrawings();
    if (library.empty())
        GTEST_SKIP() << "librecad-data is not installed";
    const auto shard = arx::test::corpusShard(library, arx::test::corpusStep("ARX_INTEROP_CORPUS_STEP", 40), GetParam(),
                                              kLibreCadShards);
    if (shard.empty())
        GTEST_SKIP() << "no drawing of the sample falls in this shard";

    std::vector<std::filesystem::path> pairs; // original, saved, ...
    for (const auto& drawing : shard) {
        auto read = arx::readDxfFile(drawing.path);
        if (!read.database) {
            ADD_FAILURE() << drawing.path << ": " << arx::toUtf8(read.errorText);
            continue;
        }
        std::string name = "librecad_";
        name += std::to_string(drawing.index);
        name += ".dxf";
        const auto saved = scratch() / name;
        std::wstring why;
        if (arx::saveDxfFile(read.database.get(), saved, &why) != Acad::eOk) {
            ADD_FAILURE() << drawing.path << ": not saved: " << arx::toUtf8(why);
            continue;
        }
        pairs.push_back(drawing.path);
        pairs.push_back(saved);
    }
    const Json seen = inspectAll(pairs);
    ASSERT_TRUE(seen) << "read_back.py failed";
    int failedFiles = 0;
    for (std::size_t i = 0; i + 1 < pairs.size() && failedFiles < 5; i += 2) {
        SCOPED_TRACE(pairs[i].string());
        const cJSON* original = at(seen.get(), pairs[i].c_str());
        if (!str(original, "open_error").empty())
            continue; // ezdxf cannot read the original either
        const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        expectKept(original, at(seen.get(), pairs[i + 1].c_str()), pairs[i]);
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before)
            ++failedFiles;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ThroughEzdxf, ::testing::ValuesIn(ezdxfCases()),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Versions, StoreThroughEzdxf,
                         ::testing::Values("r2000", "r2000_gbk", "r2007", "r2018", "r2000_gbk_bin", "r2018_bin"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Shards, LibreCadThroughEzdxf, ::testing::Range(0, kLibreCadShards),
                         [](const auto& info) { return arx::test::shardName(info.param); });

} // namespace
