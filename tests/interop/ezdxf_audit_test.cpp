// Drawings the host makes from scratch and saves, with the project store
// added, open in ezdxf and pass its audit without errors or repairs; ezdxf
// sees every entity with the handle, kind, layer and geometry we gave it,
// and in the DATATABLE objects it keeps as tags the store's tables with
// their columns and rows.
//
// Cases: every version the writer offers, ASCII and binary, the Chinese
// texts written as UTF-8 (AC1021 on), in code page ANSI_936, or escaped as
// \U+XXXX in ANSI_1252; a request for R12 gives R2000, which can carry the
// store.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <tuple>

#include "base/utf8.h"
#include "dxf/dxf.h"
#include "interop.h"
#include "store/projectstore.h"

namespace {

using namespace interop;

// A new drawing with one entity of each kind the host models, Chinese
// layer names and texts, a block placed by a moved, turned and scaled
// reference, and the project store naming its outlines.
class ScratchDrawing {
public:
    ScratchDrawing()
    {
        addLayer(L"PREDLINE", 1);
        addLayer(L"MNMRLINE", 3);
        addLayer(L"文字标注", 5);
        const AcDbObjectId model = db.modelSpaceId();

        auto* site = new AcDbPolyline;
        const double ring[][3] = {
            {0, 0, -0.15}, {240, 0, 0}, {240, 130, 0.4142135623730951}, {200, 170, 0}, {0, 170, 0}};
        for (unsigned i = 0; i < 5; ++i)
            site->addVertexAt(i, AcGePoint2d(ring[i][0], ring[i][1]), ring[i][2]);
        site->setClosed(true);
        site->setLayer(L"PREDLINE");
        boundaries.push_back(append(model, site));

        auto* slab = new AcDbPolyline;
        const double slabPoints[][3] = {
            {20.1, 20.2, 0}, {80.30000000000001, 20.2, 0.25}, {80.3, 45.7, 0}, {20.1, 45.7, -1}};
        for (unsigned i = 0; i < 4; ++i)
            slab->addVertexAt(i, AcGePoint2d(slabPoints[i][0], slabPoints[i][1]), slabPoints[i][2]);
        slab->setClosed(true);
        slab->setElevation(3.5);
        slab->setLayer(L"MNMRLINE");
        buildings.push_back(append(model, slab));

        auto* line =
            new AcDbLine(AcGePoint3d(0.1, 0.2, 0.0), AcGePoint3d(1234.5678901234567, -98.76543210987654, 1.0 / 3.0));
        line->setLayer(L"MNMRLINE");
        append(model, line);
        append(model, new AcDbCircle(AcGePoint3d(10.25, 20.125, 0), AcGeVector3d(0, 0, 1), 3.3333333333333335));
        append(model, new AcDbArc(AcGePoint3d(-40, 15, 0), AcGeVector3d(0, 0, 1), 7.5, std::numbers::pi / 6,
                                  5 * std::numbers::pi / 3));

        auto* text = new AcDbText(AcGePoint3d(90, 150, 0), L"西溪花园二期规划用地", AcDbObjectId::kNull, 3.0,
                                  std::numbers::pi / 12);
        text->setLayer(L"文字标注");
        append(model, text);
        // Letters each code page holds only in part: ß is in ANSI_1252 but
        // not in code page 936, the hangul in neither, é in both. (€ is in
        // both as Windows and iconv define them, but Python's GBK, which
        // ezdxf reads code page 936 with, lacks it.)
        auto* mixed = new AcDbText(AcGePoint3d(90, 140, 0), L"Straße 한국 é", AcDbObjectId::kNull, 2.0);
        mixed->setLayer(L"文字标注");
        append(model, mixed);
        auto* mtext = new AcDbMText;
        mtext->setLocation(AcGePoint3d(120, 40, 0));
        mtext->setContents(L"西溪花园\\P二期{\\H2.0x;地下车库}");
        mtext->setTextHeight(2.5);
        mtext->setWidth(40.0);
        mtext->setLayer(L"文字标注");
        append(model, mtext);

        auto* old = new AcDb2dPolyline;
        for (const auto& [x, y, b] : {std::tuple{300.0, 0.0, 0.5}, {340.0, 0.0, 0.0}, {340.0, 30.0, 0.0}}) {
            AcDbPolylineVertexData v;
            v.position = AcGePoint3d(x, y, 0);
            v.bulge = b;
            old->appendVertex(v);
        }
        old->makeClosed();
        append(model, old);

        AcDbObjectId tower;
        AcDbBlockTable* blocks = nullptr;
        if (db.getSymbolTable(blocks, AcDb::kForWrite) == Acad::eOk) {
            auto* record = new AcDbBlockTableRecord;
            record->setName(L"塔楼");
            record->setOrigin(AcGePoint3d(5, 5, 0));
            if (blocks->add(tower, record) == Acad::eOk)
                record->close();
            else
                delete record;
            blocks->close();
        }
        auto* outline = new AcDbPolyline;
        const double square[][2] = {{-7, -7}, {17, -7}, {17, 17}, {-7, 17}};
        for (unsigned i = 0; i < 4; ++i)
            outline->addVertexAt(i, AcGePoint2d(square[i][0], square[i][1]), i == 1 ? 0.5 : 0.0);
        outline->setClosed(true);
        append(tower, outline);
        auto* reference = new AcDbBlockReference(AcGePoint3d(300, 150, 0), tower);
        reference->setRotation(std::numbers::pi / 6);
        reference->setScaleFactors(AcGeScale3d(2.0, 1.5, 1.0));
        reference->setLayer(L"MNMRLINE");
        buildings.push_back(append(model, reference));
        buildings.push_back(boundaries.front()); // the basement under the site

        stored = addStore(&db, boundaries, buildings);
        addTableOfEveryKind();
    }

    AcDbDatabase db;
    std::vector<AcDbObjectId> boundaries;
    std::vector<AcDbObjectId> buildings;
    bool stored = false;

private:
    void addLayer(const wchar_t* name, Adesk::UInt16 colour)
    {
        AcDbLayerTable* layers = nullptr;
        ASSERT_EQ(db.getSymbolTable(layers, AcDb::kForWrite), Acad::eOk);
        auto* layer = new AcDbLayerTableRecord;
        layer->setName(name);
        layer->setColorIndex(colour);
        ASSERT_EQ(layers->add(layer), Acad::eOk);
        layer->close();
        layers->close();
    }

    AcDbObjectId append(AcDbObjectId block, AcDbEntity* entity)
    {
        AcDbBlockTableRecord* record = nullptr;
        AcDbObjectId id;
        EXPECT_EQ(acdbOpenObject(record, block, AcDb::kForWrite), Acad::eOk);
        if (!record) {
            delete entity;
            return id;
        }
        EXPECT_EQ(record->appendAcDbEntity(id, entity), Acad::eOk);
        entity->close();
        record->close();
        return id;
    }

    // One more table in the store with a column of every cell type, two
    // rows, so that every value layout of DATATABLE is read by ezdxf.
    void addTableOfEveryKind()
    {
        AcDbDictionary* named = nullptr;
        ASSERT_EQ(db.getNamedObjectsDictionary(named, AcDb::kForRead), Acad::eOk);
        AcDbObjectId storeId;
        named->getAt(L"VORA_DATATABLES", storeId);
        named->close();
        AcDbDictionary* store = nullptr;
        ASSERT_EQ(acdbOpenObject(store, storeId, AcDb::kForWrite), Acad::eOk);
        auto* table = new AcDbDataTable;
        table->setDescription(L"每种单元");
        const std::pair<AcDbDataCell::CellType, const wchar_t*> columns[] = {
            {AcDbDataCell::kBool, L"bool"},
            {AcDbDataCell::kInteger, L"integer"},
            {AcDbDataCell::kDouble, L"double"},
            {AcDbDataCell::kCharPtr, L"文字"},
            {AcDbDataCell::kPoint, L"point"},
            {AcDbDataCell::kVector, L"vector"},
            {AcDbDataCell::kObjectId, L"id"},
            {AcDbDataCell::kHardOwnerId, L"hardOwner"},
            {AcDbDataCell::kSoftOwnerId, L"softOwner"},
            {AcDbDataCell::kHardPtrId, L"hardPtr"},
            {AcDbDataCell::kSoftPtrId, L"softPtr"},
        };
        for (const auto& [type, name] : columns)
            ASSERT_EQ(table->appendColumn(type, name), Acad::eOk);
        const AcDbObjectId a = boundaries.front();
        const AcDbObjectId b = buildings.front();
        for (int r = 0; r < 2; ++r) {
            AcDbDataCellArray row;
            row.append(AcDbDataCell(r == 0));
            row.append(AcDbDataCell(r == 0 ? -2147483647 - 1 : 2147483647));
            row.append(AcDbDataCell(r == 0 ? 0.1 + 0.2 : -1e-300));
            row.append(AcDbDataCell(r == 0 ? L"" : L"含 \"引号\" 与 {括号}"));
            row.append(AcDbDataCell(AcGePoint3d(1.0 / 3.0, -2.5, r)));
            row.append(AcDbDataCell(AcGeVector3d(0, 0, r ? -1.0 : 1.0)));
            row.append(AcDbDataCell(r ? a : b));
            row.append(AcDbDataCell(AcDbHardOwnershipId(r ? b : a)));
            row.append(AcDbDataCell(AcDbSoftOwnershipId(a)));
            row.append(AcDbDataCell(AcDbHardPointerId(b)));
            row.append(AcDbDataCell(AcDbSoftPointerId(r ? a : b)));
            ASSERT_EQ(table->appendRow(row), Acad::eOk);
        }
        AcDbObjectId id;
        ASSERT_EQ(store->setAt(L"every kind", table, id), Acad::eOk);
        table->close();
        store->close();
    }
};

struct SaveCase {
    const char* name;
    const wchar_t* version; // asked for
    const char* written;    // the version ezdxf finds
    int binary;
    const wchar_t* codePage;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SavedForEzdxf : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SavedForEzdxf, OpensAuditsAndHoldsTheStore)
{
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
    const SaveCase& c = GetParam();
    ScratchDrawing drawing;
    ASSERT_TRUE(drawing.stored) << "the store could not be added";
    arx::db::DatabaseAccess::setCodePage(drawing.db, c.codePage);

    const auto path = scratch() / (std::string("saved_") + c.name + ".dxf");
    std::wstring why;
    arx::DxfWriteOptions options;
    options.version = c.version;
    options.binary = c.binary;
    ASSERT_EQ(arx::saveDxfFile(&drawing.db, path, &why, options), Acad::eOk) << arx::toUtf8(why);

    const Json seen = inspect(path);
    ASSERT_EQ(str(seen.get(), "open_error"), "");
    EXPECT_EQ(str(seen.get(), "version"), c.written);
    for (const auto& message : strs(at(seen.get(), "audit_errors"))) {
        // ezdxf keeps the \U+XXXX escapes of a code-page drawing in names
        // as read and then finds the backslash in a layer name invalid:
        // its limit, not a fault of the file (other programs decode them).
        if (std::string(c.written) < "AC1021" && message.starts_with("Invalid layer name \"\\U+"))
            continue;
        ADD_FAILURE() << "ezdxf audit error: " << message;
    }
    for (const auto& message : strs(at(seen.get(), "audit_fixes")))
        ADD_FAILURE() << "ezdxf audit repair: " << message;
    const auto layers = strs(at(seen.get(), "layers"));
    EXPECT_NE(std::find(layers.begin(), layers.end(), "文字标注"), layers.end());

    // Every entity, by the handle we gave it.
    const cJSON* entities = at(seen.get(), "entities");
    const auto ours = entitiesByHandle(&drawing.db);
    EXPECT_EQ(cJSON_GetArraySize(entities), static_cast<int>(ours.size()));
    for (const auto& [handle, id] : ours) {
        SCOPED_TRACE("entity " + handle);
        const cJSON* theirs = at(entities, handle.c_str());
        if (!theirs) {
            ADD_FAILURE() << "ezdxf does not find it";
            continue;
        }
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenAcDbEntity(entity, id, AcDb::kForRead), Acad::eOk);
        checkEntity(entity, theirs, false);
        entity->close();
    }

    // The store's tables, cell by cell; its pointers name the outlines.
    EXPECT_EQ(checkStore(&drawing.db, at(seen.get(), "datatables")), 4);
    const cJSON* objIds =
        at(cJSON_GetArrayItem(at(at(at(seen.get(), "datatables"), "building"), "columns"), 0), "values");
    const auto handles = strs(objIds);
    ASSERT_EQ(handles.size(), drawing.buildings.size());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(handles[i], handleText(drawing.buildings[i].handle()));
        const std::string kind = str(at(entities, handles[i].c_str()), "type");
        EXPECT_TRUE(kind == "LWPOLYLINE" || kind == "INSERT") << handles[i] << " is a " << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, SavedForEzdxf,
                         ::testing::Values(SaveCase{"R12_asked", L"AC1009", "AC1015", 0, L"ANSI_1252"},
                                           SaveCase{"R2000", L"AC1015", "AC1015", 0, L"ANSI_1252"},
                                           SaveCase{"R2000_gbk", L"AC1015", "AC1015", 0, L"ANSI_936"},
                                           SaveCase{"R2000_binary", L"AC1015", "AC1015", 1, L"ANSI_936"},
                                           SaveCase{"R2004", L"AC1018", "AC1018", 0, L"ANSI_1252"},
                                           SaveCase{"R2007", L"AC1021", "AC1021", 0, L"ANSI_1252"},
                                           SaveCase{"R2010_binary", L"AC1024", "AC1024", 1, L"ANSI_1252"},
                                           SaveCase{"R2013", L"AC1027", "AC1027", 0, L"ANSI_1252"},
                                           SaveCase{"R2018", L"AC1032", "AC1032", 0, L"ANSI_1252"},
                                           SaveCase{"R2018_binary", L"AC1032", "AC1032", 1, L"ANSI_1252"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The store travels through another program: a drawing ezdxf opened and
// saved again still gives the module its project and its outlines.
TEST(StoreThroughEzdxfSave, ModuleReadsItsStoreBack)
{
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
    for (const wchar_t* version : {L"AC1015", L"AC1032"}) {
        SCOPED_TRACE(arx::toUtf8(version));
        ScratchDrawing drawing;
        ASSERT_TRUE(drawing.stored);
        const auto ours = scratch() / ("store_" + arx::toUtf8(version) + ".dxf");
        const auto theirs = scratch() / ("store_" + arx::toUtf8(version) + "_by_ezdxf.dxf");
        arx::DxfWriteOptions options;
        options.version = version;
        ASSERT_EQ(arx::saveDxfFile(&drawing.db, ours, nullptr, options), Acad::eOk);
        int rc = -1;
        run(std::string(kPython) + " -c 'import ezdxf, sys; ezdxf.readfile(sys.argv[1]).saveas(sys.argv[2])' "
                + quote(ours) + " " + quote(theirs),
            &rc);
        ASSERT_EQ(rc, 0) << "ezdxf could not save the drawing again";

        auto read = arx::readDxfFile(theirs);
        ASSERT_TRUE(read.database) << arx::toUtf8(read.errorText);
        ProjectInfo before;
        ProjectInfo after;
        ASSERT_TRUE(readProjectInfo(&drawing.db, before));
        ASSERT_TRUE(readProjectInfo(read.database.get(), after));
        EXPECT_EQ(after.code, before.code);
        EXPECT_EQ(after.name, before.name);
        BoundaryItemArray buildingsBefore;
        BoundaryItemArray buildingsAfter;
        readBuildingItems(&drawing.db, buildingsBefore);
        readBuildingItems(read.database.get(), buildingsAfter);
        ASSERT_EQ(after.boundaries.length(), before.boundaries.length());
        ASSERT_EQ(buildingsAfter.length(), buildingsBefore.length());
        ASSERT_GT(buildingsAfter.length(), 0);
        auto same = [](const BoundaryItem& a, const BoundaryItem& b) {
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.mode, b.mode);
            // The pointer names the same outline, found again by handle.
            EXPECT_EQ(handleText(a.objectId.handle()), handleText(b.objectId.handle()));
            EXPECT_TRUE(a.objectId.isValid());
        };
        for (int i = 0; i < after.boundaries.length(); ++i)
            same(after.boundaries[i], before.boundaries[i]);
        for (int i = 0; i < buildingsAfter.length(); ++i)
            same(buildingsAfter[i], buildingsBefore[i]);
    }
}

// The committed sample drawing passes ezdxf's audit and holds its store.
TEST(SampleDrawing, OpensAndAuditsInEzdxf)
{
    if (!haveEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed for " << kPython;
    const auto path = std::filesystem::path(ARX_SOURCE_DIR) / "examples" / "sample.dxf";
    auto read = arx::readDxfFile(path);
    ASSERT_TRUE(read.database) << arx::toUtf8(read.errorText);
    const Json seen = inspect(path);
    ASSERT_EQ(str(seen.get(), "open_error"), "");
    EXPECT_EQ(cJSON_GetArraySize(at(seen.get(), "audit_errors")), 0);
    EXPECT_EQ(cJSON_GetArraySize(at(seen.get(), "audit_fixes")), 0);
    EXPECT_EQ(checkStore(read.database.get(), at(seen.get(), "datatables")), 3);
}

} // namespace
