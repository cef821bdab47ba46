// The project store in a drawing: layout, reads, writes and their edge cases.
#include "store/projectstore.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "dxf/dxf.h"
#include "fixtures.h"
#include "support/dbaccess.h"

using namespace fixture;

namespace fs = std::filesystem;

namespace {

// Each test gets its own fixture, and so its own drawing. The helpers reach the tables through the
// drawing's dictionaries rather than through the store functions under test, so an error in those
// functions cannot hide itself in the check.
class Store : public ::testing::Test {
protected:
    // The hook is set for the whole program and may hold references to a test's local variables,
    // so it is cleared before anything else. The count of 0 obliges every helper and test to close
    // what it opens in `db`, also on early returns.
    void TearDown() override
    {
        arx::setWriteAccessHook(nullptr);
        EXPECT_EQ(arx::test::openObjectCount(db), 0) << "an operation left an object open";
    }

    // Takes a table out of the store dictionary, as a store made only in part
    // lacks it.
    void removeTable(const wchar_t* key)
    {
        // ASSERT_ needs a function returning void and leaves only that function: after a failure
        // here the calling test still goes on.
        AcDbDictionary* named = nullptr;
        ASSERT_EQ(db.getNamedObjectsDictionary(named, AcDb::kForRead), Acad::eOk);
        AcDbObjectId storeId;
        named->getAt(L"VORA_DATATABLES", storeId);
        named->close();
        AcDbDictionary* store = nullptr;
        ASSERT_EQ(acdbOpenObject(store, storeId, AcDb::kForWrite), Acad::eOk);
        EXPECT_EQ(store->remove(key), Acad::eOk);
        store->close();
    }

    // A table that cannot be opened counts as 0 rows, the same as an empty one. A test that must
    // tell the two apart opens the table itself and checks the pointer.
    Adesk::UInt32 rowCount(const wchar_t* key)
    {
        AcDbDataTable* t = table(key);
        const Adesk::UInt32 n = t ? t->numRows() : 0;
        if (t)
            t->close();
        return n;
    }

    // Opens a store table for read or write; the caller closes it.
    AcDbDataTable* table(const wchar_t* key, AcDb::OpenMode mode = AcDb::kForRead)
    {
        // Both dictionaries are closed on the way, so that on return only the table is open and a
        // store function can open the dictionaries again.
        AcDbDictionary* named = nullptr;
        EXPECT_EQ(db.getNamedObjectsDictionary(named, AcDb::kForRead), Acad::eOk);
        AcDbObjectId storeId;
        named->getAt(L"VORA_DATATABLES", storeId);
        named->close();
        AcDbDictionary* store = nullptr;
        // Without a store the answer is null. rowCount allows for that; projectRows and
        // appendProjectRow use the pointer at once and need a store with its project table in
        // place.
        if (acdbOpenObject(store, storeId, AcDb::kForRead) != Acad::eOk)
            return nullptr;
        AcDbObjectId id;
        store->getAt(key, id);
        store->close();
        AcDbDataTable* t = nullptr;
        acdbOpenObject(t, id, mode);
        return t;
    }

    // "code,name,city,district" for each project row, "; "-separated.
    std::wstring projectRows()
    {
        // Cells are taken by position, not by column name: 0 and 1 as text, 2 and 3 as integers.
        // The table must therefore still have its first layout.
        AcDbDataTable* t = table(L"project");
        std::wstring text;
        for (Adesk::UInt32 r = 0; r < t->numRows(); ++r) {
            AcDbDataCellArray row;
            t->getRowAt(r, row);
            if (r)
                text += L"; ";
            text += std::wstring(static_cast<const ACHAR*>(row[0])) + L"," + static_cast<const ACHAR*>(row[1]) + L","
                    + std::to_wstring(static_cast<int>(row[2])) + L"," + std::to_wstring(static_cast<int>(row[3]));
        }
        t->close();
        return text;
    }

    // Adds a row directly, as another program might. `city` fills both integer columns, so ("A",
    // "一", 1) reads back as "A,一,1,1" and is easy to tell from a row of the store's own, which
    // starts with 0,0.
    void appendProjectRow(const wchar_t* code, const wchar_t* name, int city)
    {
        AcDbDataTable* t = table(L"project", AcDb::kForWrite);
        AcDbDataCellArray row;
        row.append(AcDbDataCell(code));
        row.append(AcDbDataCell(name));
        row.append(AcDbDataCell(city));
        row.append(AcDbDataCell(city));
        EXPECT_EQ(t->appendRow(row, true), Acad::eOk);
        t->close();
    }

    // Makes `count` closed triangles in the drawing, 1, 2, 3... units wide, with items named 楼0,
    // 楼1 and so on. Names repeat from one call to the next but the outlines are new, so lists from
    // two calls differ by their object ids.
    BoundaryItemArray items(int count)
    {
        BoundaryItemArray list;
        for (int i = 0; i < count; ++i) {
            const AcDbObjectId id = addPolyline(db, {{0, 0}, {1.0 + i, 0}, {0, 1}}, true);
            list.append(item(id, (L"楼" + std::to_wstring(i)).c_str(), L"JZDT", kItemModeAuto));
        }
        return list;
    }

    // Still alive in TearDown, which counts its open objects; it is destroyed with the fixture
    // after that.
    AcDbDatabase db;
};

TEST_F(Store, CreatedWithItsThreeTables)
{
    EXPECT_FALSE(storeExists(&db));
    ASSERT_TRUE(createStore(&db));
    EXPECT_TRUE(storeExists(&db));

    struct Expected {
        const wchar_t* key;
        Adesk::UInt32 rowSize;
        const wchar_t* columns;
    };
    // The figure after each colon is the numeric value of the column's AcDbDataCell::CellType.
    // `rowSize` is both the room first set aside and the step by which it grows, which is separate
    // from the number of rows held.
    const Expected tables[] = {
        {L"project", 1, L"code:3 name:3 city:1 district:1"},
        {L"boundary", 8, L"objId:9 name:3 mode:1 type:3"},
        {L"building", 8, L"objId:9 name:3 mode:1 type:3"},
    };
    for (const Expected& e : tables) {
        AcDbDataTable* t = table(e.key);
        ASSERT_NE(t, nullptr) << e.key;
        EXPECT_STREQ(t->description(), e.key);
        EXPECT_EQ(t->numRowsPhysicalSize(), e.rowSize) << e.key;
        EXPECT_EQ(t->numRowsGrowSize(), e.rowSize) << e.key;
        EXPECT_EQ(t->numRows(), 0u) << e.key;
        // One string holds the names, types, order and number of the columns, so a single
        // comparison covers all four and a mismatch prints the whole layout.
        std::wstring columns;
        for (Adesk::UInt32 c = 0; c < t->numColumns(); ++c) {
            const ACHAR* name = nullptr;
            AcDbDataCell::CellType type{};
            t->getColumnNameAt(c, name);
            t->getColumnTypeAt(c, type);
            columns += (c ? L" " : L"") + std::wstring(name) + L":" + std::to_wstring(type);
        }
        EXPECT_EQ(columns, e.columns);
        t->close();
    }
}

TEST_F(Store, WithoutAStoreReadsFailAndWritesChangeNothing)
{
    // The output is filled beforehand: a read that cleared it before finding out that there is no
    // store would be caught.
    ProjectInfo info;
    info.code = L"C";
    info.boundaries = items(1);
    EXPECT_FALSE(readProjectInfo(&db, info));
    EXPECT_EQ(info.code, L"C");
    EXPECT_EQ(info.boundaries.length(), 1);

    BoundaryItemArray list = items(2);
    readBuildingItems(&db, list);
    EXPECT_EQ(list.length(), 2) << "a drawing without a store leaves the list as it was";

    // Nowhere to write is a failed write, not a save.
    EXPECT_EQ(writeProjectInfo(&db, info), Acad::eKeyNotFound);
    EXPECT_EQ(writeBuildingItems(&db, list), Acad::eKeyNotFound);
    // The failed writes above must not have made a store as a side effect; only createStore does
    // that.
    EXPECT_FALSE(storeExists(&db));
    EXPECT_FALSE(removeStore(&db));
}

TEST_F(Store, ProjectRowIsAppendedOnceThenOnlyCodeAndNameChange)
{
    ASSERT_TRUE(createStore(&db));
    ProjectInfo info;
    info.code = L"2101-330106";
    info.name = L"西溪";
    ASSERT_EQ(writeProjectInfo(&db, info), Acad::eOk);
    // The first write has no row to update, so it appends one, with 0 in both integer columns.
    EXPECT_EQ(projectRows(), L"2101-330106,西溪,0,0");

    // Foreign values in "city" and "district" survive an update.
    {
        // The block closes the table before the next write: an object that is open for write
        // cannot be opened a second time.
        AcDbDataTable* t = table(L"project", AcDb::kForWrite);
        t->setCellAt(0, 2, AcDbDataCell(31));
        t->setCellAt(0, 3, AcDbDataCell(7));
        t->close();
    }
    info.code = L"X";
    info.name = L"新名";
    ASSERT_EQ(writeProjectInfo(&db, info), Acad::eOk);
    EXPECT_EQ(projectRows(), L"X,新名,31,7");

    ProjectInfo read;
    ASSERT_TRUE(readProjectInfo(&db, read));
    EXPECT_EQ(read.code, L"X");
    EXPECT_EQ(read.name, L"新名");
}

TEST_F(Store, ProjectTableWithoutExactlyOneRowReadsFalse)
{
    ASSERT_TRUE(createStore(&db));
    BoundaryItemArray boundaries = items(2);
    {
        ProjectInfo info;
        info.boundaries = boundaries;
        // Writing to the empty project table appends the row; take it out
        // again to leave the boundaries alone in the store.
        ASSERT_EQ(writeProjectInfo(&db, info), Acad::eOk);
        // writeProjectInfo is used to fill the boundary table, and the project row it appends on
        // the way is removed by hand. What is left is a store with boundaries and no project.
        AcDbDataTable* t = table(L"project", AcDb::kForWrite);
        ASSERT_EQ(t->removeRowAt(0), Acad::eOk);
        t->close();
    }

    ProjectInfo read;
    read.code = L"untouched";
    EXPECT_FALSE(readProjectInfo(&db, read));
    EXPECT_EQ(read.code, L"untouched");
    EXPECT_EQ(read.boundaries, boundaries) << "the boundary list is read even without a project row";

    // Now the other side of "exactly one": with two rows the read cannot tell which is meant and
    // must again leave `code` alone.
    appendProjectRow(L"A", L"一", 1);
    appendProjectRow(L"B", L"二", 2);
    EXPECT_FALSE(readProjectInfo(&db, read));
    EXPECT_EQ(read.code, L"untouched");

    ProjectInfo update;
    update.code = L"C";
    update.name = L"三";
    ASSERT_EQ(writeProjectInfo(&db, update), Acad::eOk);
    // Writing is less strict than reading: with two rows the first is updated, "A,一,1,1" becoming
    // "C,三,1,1" with its integers kept, and the second stays as it was.
    EXPECT_EQ(projectRows(), L"C,三,1,1; B,二,2,2");
}

TEST_F(Store, ItemTablesAreReplacedInListOrder)
{
    ASSERT_TRUE(createStore(&db));
    BoundaryItemArray five = items(5);
    ASSERT_EQ(writeBuildingItems(&db, five), Acad::eOk);

    // The second list is shorter, in another order and has one item altered. Rows left over from
    // the five, sorting by id or matching old rows by outline would each show up in the
    // comparison.
    BoundaryItemArray three;
    three.append(five[4]);
    three.append(five[0]);
    three.append(item(five[2].objectId, L"地下室", L"DXS", kItemModeManual));
    ASSERT_EQ(writeBuildingItems(&db, three), Acad::eOk);
    BoundaryItemArray read;
    readBuildingItems(&db, read);
    EXPECT_EQ(read, three);

    ASSERT_EQ(writeBuildingItems(&db, BoundaryItemArray()), Acad::eOk);
    // Filled with five items first, so an empty result proves that reading an empty table clears
    // the list. That differs from a drawing without a store, where the list is kept.
    read = five;
    readBuildingItems(&db, read);
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(Store, BoundariesTravelWithTheProjectAndStayApartFromBuildings)
{
    ASSERT_TRUE(createStore(&db));
    ProjectInfo info;
    info.code = L"C";
    info.name = L"N";
    info.boundaries = items(2);
    ASSERT_EQ(writeProjectInfo(&db, info), Acad::eOk);
    // The building has the same name as the first boundary, 楼0, but another outline, so a mix-up
    // of the two tables shows in the object ids.
    BoundaryItemArray buildings = items(1);
    ASSERT_EQ(writeBuildingItems(&db, buildings), Acad::eOk);

    ProjectInfo read;
    ASSERT_TRUE(readProjectInfo(&db, read));
    EXPECT_EQ(read.boundaries, info.boundaries);
    BoundaryItemArray readBuildings;
    readBuildingItems(&db, readBuildings);
    EXPECT_EQ(readBuildings, buildings);
}

TEST_F(Store, ErasedOutlineKeepsItsRow)
{
    ASSERT_TRUE(createStore(&db));
    BoundaryItemArray list = items(2);
    ASSERT_EQ(writeBuildingItems(&db, list), Acad::eOk);
    erase(list[0].objectId);
    BoundaryItemArray read;
    readBuildingItems(&db, read);
    ASSERT_EQ(read, list);
    AcDbEntity* entity = nullptr;
    // eWasErased rather than any other error: the id in the row still leads to the very object
    // that was erased, so undoing the erasure would make the row good again.
    EXPECT_EQ(acdbOpenObject(entity, read[0].objectId, AcDb::kForRead), Acad::eWasErased);
}

TEST_F(Store, RemovedStoreIsDetachedAndMadeAfreshNextTime)
{
    ASSERT_TRUE(createStore(&db));
    ASSERT_EQ(writeBuildingItems(&db, items(3)), Acad::eOk);
    EXPECT_TRUE(removeStore(&db));
    EXPECT_FALSE(storeExists(&db));
    // There is nothing left to detach, and the second call says so by returning false.
    EXPECT_FALSE(removeStore(&db));
    ASSERT_TRUE(createStore(&db));
    // The one item put in beforehand must vanish: the new building table is empty, and the three
    // rows of the removed store do not come back.
    BoundaryItemArray read = items(1);
    readBuildingItems(&db, read);
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(Store, ForeignObjectUnderTheKeyIsNoStore)
{
    AcDbDictionary* named = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(named, AcDb::kForWrite), Acad::eOk);
    // A data table stands where the store's dictionary belongs. Once setAt succeeds the drawing
    // owns the object, so it is closed and not deleted.
    auto* foreign = new AcDbDataTable;
    AcDbObjectId id;
    ASSERT_EQ(named->setAt(L"VORA_DATATABLES", foreign, id), Acad::eOk);
    foreign->close();
    named->close();

    EXPECT_FALSE(storeExists(&db));
    // The key is taken, so createStore fails instead of replacing another program's data.
    EXPECT_FALSE(createStore(&db));
    ProjectInfo info;
    EXPECT_FALSE(readProjectInfo(&db, info));
    // Not the eKeyNotFound of a drawing without a store: the status tells a missing store from an
    // object of the wrong class.
    EXPECT_EQ(writeProjectInfo(&db, info), Acad::eNotThatKindOfClass);
    EXPECT_EQ(writeBuildingItems(&db, BoundaryItemArray()), Acad::eNotThatKindOfClass);
}

// ---- writes that cannot be done whole ---------------------------------------

// Ways a store table can fail to take the module's rows: laid out otherwise
// by another program, or missing from a store made only in part.
struct Spoiled {
    const char* what;
    std::function<void(AcDbDataTable&)> change; // null: the table is taken out
    // What the write must return when it meets the spoiled table.
    Acad::ErrorStatus expected;
};

const Spoiled kSpoiledItemTables[] = {
    {"a column missing", [](AcDbDataTable& t) { EXPECT_EQ(t.removeColumnAt(3), Acad::eOk); }, Acad::eInvalidInput},
    {"an extra column", [](AcDbDataTable& t) { EXPECT_EQ(t.appendColumn(AcDbDataCell::kDouble, L"area"), Acad::eOk); },
     Acad::eInvalidInput},
    {"mode held as text",
     [](AcDbDataTable& t) {
         // The higher index goes first, so that 2 still means "mode" in the next call. Appending
         // both again gives four columns with the old names in the old order; only the type of
         // "mode" differs, so a check of count or names alone would pass it.
         EXPECT_EQ(t.removeColumnAt(3), Acad::eOk);
         EXPECT_EQ(t.removeColumnAt(2), Acad::eOk);
         EXPECT_EQ(t.appendColumn(AcDbDataCell::kCharPtr, L"mode"), Acad::eOk);
         EXPECT_EQ(t.appendColumn(AcDbDataCell::kCharPtr, L"type"), Acad::eOk);
     },
     Acad::eInvalidInput},
    {"no such table", nullptr, Acad::eKeyNotFound},
};

// Runs each way of spoiling against each item table, two keys by four cases. Both tables start
// with two rows and the refused write brings three, so the count afterwards tells whether the old
// rows were kept.
TEST_F(Store, ItemTableThatRefusesTheRowsFailsTheWriteAndKeepsWhatItHeld)
{
    for (const wchar_t* key : {L"boundary", L"building"}) {
        for (const Spoiled& c : kSpoiledItemTables) {
            SCOPED_TRACE(std::string(arx::toUtf8(key)) + ", " + c.what);
            // In the first round there is no store and removeStore returns false, which is
            // accepted because storeExists is false too. In later rounds the spoiled store has to
            // be removed.
            ASSERT_TRUE(removeStore(&db) || !storeExists(&db));
            ASSERT_TRUE(createStore(&db));
            ProjectInfo info;
            info.code = L"C";
            info.name = L"N";
            info.boundaries = items(2);
            ASSERT_EQ(writeProjectInfo(&db, info), Acad::eOk);
            ASSERT_EQ(writeBuildingItems(&db, items(2)), Acad::eOk);
            if (c.change) {
                // The change is made and the table closed before the write under test, which has
                // to open it for write itself.
                AcDbDataTable* t = table(key, AcDb::kForWrite);
                ASSERT_NE(t, nullptr);
                c.change(*t);
                t->close();
            } else {
                removeTable(key);
            }

            info.code = L"C2";
            info.boundaries = items(3);
            const bool boundary = std::wstring(key) == L"boundary";
            EXPECT_EQ(boundary ? writeProjectInfo(&db, info) : writeBuildingItems(&db, info.boundaries), c.expected);
            if (c.change) {
                EXPECT_EQ(rowCount(key), 2u) << "the rows the table held are still there";
            }
            if (boundary) {
                // The new code C2 arrives although the boundaries were refused: a layout that does
                // not fit fails its own table only. A refused open is different and ends the write
                // at once, as EachRefusedOpenFailsTheWrite shows.
                EXPECT_EQ(projectRows(), L"C2,N,0,0") << "the project row is written all the same";
            }
        }
    }
}

// The project table laid out otherwise: its row is refused, the failure is
// answered, and the boundaries are still written.
TEST_F(Store, ProjectRowThatIsRefusedFailsTheWrite)
{
    const Spoiled cases[] = {
        {"district missing, no row yet", [](AcDbDataTable& t) { EXPECT_EQ(t.removeColumnAt(3), Acad::eOk); },
         Acad::eInvalidInput},
        {"code held as a number",
         [](AcDbDataTable& t) {
             // The columns are now name, city, district, code, with "code" an integer at the end,
             // and the row below is laid out to match. The table still has four columns and
             // exactly one row, so neither count gives the change away.
             EXPECT_EQ(t.removeColumnAt(0), Acad::eOk);
             EXPECT_EQ(t.appendColumn(AcDbDataCell::kInteger, L"code"), Acad::eOk);
             AcDbDataCellArray row;
             row.append(AcDbDataCell(L"名"));
             row.append(AcDbDataCell(0));
             row.append(AcDbDataCell(0));
             row.append(AcDbDataCell(5));
             EXPECT_EQ(t.appendRow(row, true), Acad::eOk);
         },
         Acad::eInvalidInput},
        {"a row of one cell",
         [](AcDbDataTable& t) {
             // Each removal moves the next column down to index 1, so taking out index 1 three
             // times removes name, city and district and leaves only "code".
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ(t.removeColumnAt(1), Acad::eOk);
             AcDbDataCellArray row;
             row.append(AcDbDataCell(L"旧"));
             EXPECT_EQ(t.appendRow(row, true), Acad::eOk);
         },
         Acad::eInvalidInput},
    };
    for (const Spoiled& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(removeStore(&db) || !storeExists(&db));
        ASSERT_TRUE(createStore(&db));
        AcDbDataTable* t = table(L"project", AcDb::kForWrite);
        ASSERT_NE(t, nullptr);
        c.change(*t);
        // 0 in the first case and 1 in the other two, so the check after the write covers both an
        // append and an update that must not add or lose a row.
        const Adesk::UInt32 rowsBefore = t->numRows();
        t->close();

        ProjectInfo info;
        info.code = L"C";
        info.name = L"N";
        info.boundaries = items(2);
        EXPECT_EQ(writeProjectInfo(&db, info), c.expected);
        EXPECT_EQ(rowCount(L"project"), rowsBefore);
        EXPECT_EQ(rowCount(L"boundary"), 2u) << "the boundaries are written all the same";
    }
}

// Every open for write a write makes, refused in turn (as an editor refuses
// writes to a drawing it has not locked): each refusal is the write's answer.
TEST_F(Store, EachRefusedOpenFailsTheWrite)
{
    ASSERT_TRUE(createStore(&db));
    ProjectInfo info;
    info.code = L"C";
    info.boundaries = items(2);
    const BoundaryItemArray buildings = items(2);
    const struct {
        const char* what;
        std::function<Acad::ErrorStatus()> write;
        int opens; // opens for write when nothing is refused
    } writes[] = {
        {"writeProjectInfo", [&] { return writeProjectInfo(&db, info); }, 2},
        {"writeBuildingItems", [&] { return writeBuildingItems(&db, buildings); }, 1},
    };
    for (const auto& w : writes) {
        // One round more than there are opens: the last round refuses an open that never comes, so
        // the write must succeed. That also proves that `opens` is the full number.
        for (int refused = 1; refused <= w.opens + 1; ++refused) {
            SCOPED_TRACE(std::string(w.what) + ", open " + std::to_string(refused) + " refused");
            int opens = 0;
            // Set only now, since createStore and items() change the drawing too and their opens
            // would be counted. The hook lets every open pass but the one numbered `refused`.
            arx::setWriteAccessHook(
                [&](AcDbDatabase*) { return ++opens == refused ? Acad::eLockViolation : Acad::eOk; });
            const Acad::ErrorStatus es = w.write();
            // Cleared before the checks, because the hook refers to this round's `opens` and would
            // also affect whatever the next round opens.
            arx::setWriteAccessHook(nullptr);
            EXPECT_EQ(es, refused <= w.opens ? Acad::eLockViolation : Acad::eOk);
            // For writeProjectInfo with its 2 opens, refusing the 1st gives a count of 1, the 2nd
            // gives 2, and the 3rd, which is never reached, gives min(3, 2) = 2.
            EXPECT_EQ(opens, std::min(refused, w.opens)) << "a refused table stops the write there";
        }
    }
}

// ---- the store in a saved and reopened drawing ------------------------------

// An item as it reads in another database: its outline by handle.
struct Row {
    std::wstring handle;
    std::wstring name;
    std::wstring type;
    int mode;
    bool operator==(const Row&) const = default;
};

// Object ids belong to one open database, so items from the original and the reopened drawing
// never compare equal. A handle is saved with the drawing and stays the same, and that makes the
// two lists comparable.
std::vector<Row> rows(const BoundaryItemArray& items)
{
    std::vector<Row> result;
    for (int i = 0; i < items.length(); ++i) {
        // A handle has at most 16 hexadecimal digits, so 32 characters hold it with its
        // terminator.
        ACHAR handle[32] = L"";
        items[i].objectId.handle().getIntoAsciiBuffer(handle, 32);
        result.push_back({handle, items[i].name, items[i].type, items[i].mode});
    }
    return result;
}

// Adds a trip through a file to the fixture. `db` is only saved, not replaced, so a test can go on
// changing it and reopen it several times; the reopened database is a separate one that TearDown
// does not look at.
class SavedStore : public Store {
protected:
    // Saves the drawing as DXF and reads it back as a new database, which
    // must read without repairs unless `repairs` allows them.
    std::unique_ptr<AcDbDatabase> reopen(bool repairs = false)
    {
        // The process id and the test's name keep test runs side by side out of each other's
        // folder. It is emptied first, in case an earlier run left something behind, and removed
        // at the end, so repeated calls in one test start clean.
        const fs::path folder = fs::temp_directory_path()
                                / ("vora-store-" + std::to_string(::getpid()) + "-"
                                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::wstring why;
        EXPECT_EQ(arx::saveDxfFile(&db, folder / "drawing.dxf", &why), Acad::eOk) << arx::toUtf8(why);
        arx::DxfReadResult read = arx::readDxfFile(folder / "drawing.dxf");
        for (const arx::DxfReadWarning& warning : read.warnings) {
            if (!repairs) {
                // Not fatal, so every warning is reported and the test still gets its database.
                ADD_FAILURE() << "reading the saved drawing: " << arx::toUtf8(warning.text);
            }
        }
        fs::remove_all(folder);
        // The member has to be moved out explicitly, as a unique_ptr cannot be copied. It may be
        // null when reading failed, hence the ASSERT_NE in the tests.
        return std::move(read.database);
    }

    // The table's columns, "name:type ...", and its row count.
    static std::wstring layout(AcDbDatabase& in, const wchar_t* key)
    {
        // Static and given its database, so it can look into the reopened drawing, where table()
        // sees only `db`. Anything missing comes back as text, so a failed comparison says what
        // was not there instead of crashing.
        AcDbDictionary* named = nullptr;
        if (in.getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk)
            return L"no named-object dictionary";
        AcDbDictionary* store = nullptr;
        AcDbObject* object = nullptr;
        named->getAt(L"VORA_DATATABLES", object, AcDb::kForRead);
        named->close();
        // cast gives null both for no object and for one of another class. In the second case the
        // object is open all the same and must be closed before returning.
        store = AcDbDictionary::cast(object);
        if (store == nullptr) {
            if (object)
                object->close();
            return L"no store";
        }
        AcDbDataTable* t = nullptr;
        AcDbObject* tableObject = nullptr;
        store->getAt(key, tableObject, AcDb::kForRead);
        store->close();
        t = AcDbDataTable::cast(tableObject);
        if (t == nullptr) {
            if (tableObject)
                tableObject->close();
            return L"no table";
        }
        std::wstring text = std::wstring(t->description()) + L":";
        for (Adesk::UInt32 c = 0; c < t->numColumns(); ++c) {
            const ACHAR* name = nullptr;
            AcDbDataCell::CellType type{};
            t->getColumnNameAt(c, name);
            t->getColumnTypeAt(c, type);
            text += L" " + std::wstring(name) + L"/" + std::to_wstring(type);
        }
        text += L" rows " + std::to_wstring(t->numRows());
        t->close();
        return text;
    }
};

TEST_F(SavedStore, ProjectBoundariesAndBuildingsComeBackWithTheDrawing)
{
    ASSERT_TRUE(createStore(&db));
    ProjectInfo info;
    info.code = L"2101-330106-04-01-583217";
    // The values are picked to be hard on a text file: Chinese characters, a space and double
    // quotes here, and an empty item name further down.
    info.name = L"西溪花园二期 \"东区\"";
    info.boundaries = items(2);
    info.boundaries[1].mode = kItemModeManual;
    ASSERT_EQ(writeProjectInfo(&db, info), Acad::eOk);
    BoundaryItemArray buildings = items(3);
    buildings[1] = item(buildings[1].objectId, L"地下车库", L"DXS", kItemModeManual);
    buildings[2].name = L"";
    ASSERT_EQ(writeBuildingItems(&db, buildings), Acad::eOk);
    {
        AcDbDataTable* t = table(L"project", AcDb::kForWrite);
        t->setCellAt(0, 2, AcDbDataCell(31));
        t->close();
    }

    std::unique_ptr<AcDbDatabase> back = reopen();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(storeExists(back.get()));
    EXPECT_EQ(layout(*back, L"project"), L"project: code/3 name/3 city/1 district/1 rows 1");
    EXPECT_EQ(layout(*back, L"boundary"), L"boundary: objId/9 name/3 mode/1 type/3 rows 2");
    EXPECT_EQ(layout(*back, L"building"), L"building: objId/9 name/3 mode/1 type/3 rows 3");

    ProjectInfo read;
    ASSERT_TRUE(readProjectInfo(back.get(), read));
    EXPECT_EQ(read.code, info.code);
    EXPECT_EQ(read.name, info.name);
    EXPECT_EQ(rows(read.boundaries), rows(info.boundaries));
    BoundaryItemArray readBuildings;
    readBuildingItems(back.get(), readBuildings);
    EXPECT_EQ(rows(readBuildings), rows(buildings));
    // The ids lead to the outlines of the reopened drawing.
    for (int i = 0; i < readBuildings.length(); ++i) {
        AcDbPolyline* outline = nullptr;
        ASSERT_EQ(acdbOpenObject(outline, readBuildings[i].objectId, AcDb::kForRead), Acad::eOk) << i;
        // Proves that the pointers were resolved within the reopened drawing and do not lead back
        // to `db`, which is still in memory.
        EXPECT_EQ(outline->database(), back.get());
        outline->close();
    }

    // An update of the reopened drawing keeps the foreign "city".
    info.code = L"X";
    ASSERT_EQ(writeProjectInfo(back.get(), info), Acad::eOk);
    // TearDown counts only the open objects of `db`, so the reopened database needs its own check.
    EXPECT_EQ(arx::test::openObjectCount(*back), 0);
}

TEST_F(SavedStore, EdgeCasesSurviveTheFile)
{
    // No store at all.
    {
        std::unique_ptr<AcDbDatabase> back = reopen();
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(storeExists(back.get()));
    }

    // A store whose project table never got its row, and whose boundary list
    // was written five rows long and then three.
    ASSERT_TRUE(createStore(&db));
    {
        ProjectInfo info;
        info.boundaries = items(5);
        ASSERT_EQ(writeProjectInfo(&db, info), Acad::eOk);
        AcDbDataTable* t = table(L"project", AcDb::kForWrite);
        ASSERT_EQ(t->removeRowAt(0), Acad::eOk);
        t->close();
        BoundaryItemArray three;
        // Items 3, 1 and 0 of the five: fewer rows and in falling order, so neither the old length
        // nor the order in which the outlines were made can pass for the right answer.
        three.append(info.boundaries[3]);
        three.append(info.boundaries[1]);
        three.append(info.boundaries[0]);
        ProjectInfo shorter;
        shorter.boundaries = three;
        ASSERT_EQ(writeProjectInfo(&db, shorter), Acad::eOk);
        // The table was empty again, so the second write appended a new project row, and that one
        // has to go as well.
        t = table(L"project", AcDb::kForWrite);
        ASSERT_EQ(t->removeRowAt(0), Acad::eOk);
        t->close();

        std::unique_ptr<AcDbDatabase> back = reopen();
        EXPECT_EQ(layout(*back, L"project"), L"project: code/3 name/3 city/1 district/1 rows 0");
        ProjectInfo read;
        read.code = L"untouched";
        EXPECT_FALSE(readProjectInfo(back.get(), read));
        EXPECT_EQ(read.code, L"untouched");
        EXPECT_EQ(rows(read.boundaries), rows(three)) << "exactly three rows, in list order";
        // One item to start with, so that the empty result is the work of the read and not of a
        // fresh list.
        BoundaryItemArray buildings = items(1);
        readBuildingItems(back.get(), buildings);
        EXPECT_TRUE(buildings.isEmpty()) << "an empty building table reads as an empty list";
    }

    // Two project rows (foreign data) stay two and keep reading false.
    appendProjectRow(L"A", L"一", 1);
    appendProjectRow(L"B", L"二", 2);
    std::unique_ptr<AcDbDatabase> back = reopen();
    EXPECT_EQ(layout(*back, L"project"), L"project: code/3 name/3 city/1 district/1 rows 2");
    ProjectInfo read;
    EXPECT_FALSE(readProjectInfo(back.get(), read));
}

TEST_F(SavedStore, OutlineErasedBeforeTheSaveKeepsItsRowButNoEntity)
{
    ASSERT_TRUE(createStore(&db));
    BoundaryItemArray list = items(2);
    ASSERT_EQ(writeBuildingItems(&db, list), Acad::eOk);
    erase(list[0].objectId);

    // The erased outline is not saved, and the row's pointer to it is saved
    // as the null handle: the file reads back without a dangling pointer.
    std::unique_ptr<AcDbDatabase> back = reopen(false);
    BoundaryItemArray read;
    readBuildingItems(back.get(), read);
    ASSERT_EQ(read.length(), 2);
    EXPECT_EQ(read[0].name, list[0].name);
    AcDbEntity* entity = nullptr;
    // Any error will do here. Within the first drawing the id led to an erased object and gave
    // eWasErased; after the file there is no such object at all, so that status is not to be
    // expected.
    EXPECT_NE(acdbOpenObject(entity, read[0].objectId, AcDb::kForRead), Acad::eOk);
    // The neighbouring row is the counter-check: its outline was not erased, so its pointer must
    // survive the file.
    ASSERT_EQ(acdbOpenObject(entity, read[1].objectId, AcDb::kForRead), Acad::eOk);
    entity->close();
}

} // namespace
