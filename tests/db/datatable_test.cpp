// Data tables: typed columns, validated rows, and the cells the store keeps.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "helpers.h"

namespace {

// Builds one row in the order SetUp appends its columns: id, name, mode, type. No cell type is
// named here: the C++ type of each argument selects the AcDbDataCell constructor, and with it the
// type that validation compares with the column.
AcDbDataCellArray itemRow(AcDbObjectId id, const ACHAR* name, int mode, const ACHAR* type)
{
    AcDbDataCellArray row;
    // The wrapper makes this a kSoftPtrId cell, which is the type of column 0.
    row.append(AcDbDataCell(AcDbSoftPointerId(id)));
    row.append(AcDbDataCell(name));
    row.append(AcDbDataCell(mode));
    row.append(AcDbDataCell(type));
    return row;
}

// Gives each test its own database and an empty table of four typed columns. The table is a plain
// member that never goes into the database, so the tests can edit it without opening anything;
// AResidentTableNeedsAWriteOpen covers a table that lives in one.
class DataTableTest : public ::testing::Test {
protected:
    // The tests address the columns by index: 0 objId, 1 name, 2 mode, 3 type. A change of order
    // here must be matched in itemRow. A failed ASSERT in SetUp keeps the test body from running
    // on a half-built table.
    void SetUp() override
    {
        ASSERT_EQ(table.appendColumn(AcDbDataCell::kSoftPtrId, L"objId"), Acad::eOk);
        ASSERT_EQ(table.appendColumn(AcDbDataCell::kCharPtr, L"name"), Acad::eOk);
        ASSERT_EQ(table.appendColumn(AcDbDataCell::kInteger, L"mode"), Acad::eOk);
        ASSERT_EQ(table.appendColumn(AcDbDataCell::kCharPtr, L"type"), Acad::eOk);
        // Gives the id cells something other than null to hold, so that a lost id cannot pass for
        // a kept one.
        outline = addToModelSpace(db, new AcDbLine);
    }

    // Declared before the table, so it is destroyed after it.
    AcDbDatabase db;
    AcDbDataTable table;
    AcDbObjectId outline;
};

// Pins the numbers of four cell types, so reordering the enumeration fails here, then checks which
// type each constructor selects.
TEST_F(DataTableTest, CellTypesHaveTheirNumbers)
{
    EXPECT_EQ(AcDbDataCell::kInteger, 1);
    EXPECT_EQ(AcDbDataCell::kCharPtr, 3);
    EXPECT_EQ(AcDbDataCell::kSoftPtrId, 9);
    EXPECT_EQ(AcDbDataCell::kVector, 11);
    EXPECT_EQ(AcDbDataCell(7).type(), AcDbDataCell::kInteger);
    // A pointer converts to bool implicitly, so without an exact match for strings this could come
    // out as a kBool cell.
    EXPECT_EQ(AcDbDataCell(L"x").type(), AcDbDataCell::kCharPtr);
    EXPECT_EQ(AcDbDataCell(AcDbSoftPointerId(outline)).type(), AcDbDataCell::kSoftPtrId);
    EXPECT_EQ(AcDbDataCell(AcDbHardPointerId(outline)).type(), AcDbDataCell::kHardPtrId);
    EXPECT_EQ(AcDbDataCell(true).type(), AcDbDataCell::kBool);
}

TEST_F(DataTableTest, RowsReadBackCellByCell)
{
    ASSERT_EQ(table.appendRow(itemRow(outline, L"一号楼", 2, L"DXS"), true), Acad::eOk);
    EXPECT_EQ(table.numRows(), 1u);
    EXPECT_EQ(table.numColumns(), 4u);

    // The target type of each assignment below selects the conversion: the same kind of cell
    // object yields an id, a string or an integer.
    AcDbDataCellArray row;
    ASSERT_EQ(table.getRowAt(0, row), Acad::eOk);
    ASSERT_EQ(row.length(), 4);
    AcDbObjectId id = row[0];
    const ACHAR* name = row[1];
    int mode = row[2];
    const ACHAR* type = row[3];
    EXPECT_EQ(id, outline);
    // Compared as std::wstring because comparing the two pointers would compare addresses, not
    // text.
    EXPECT_EQ(std::wstring(name), L"一号楼");
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(std::wstring(type), L"DXS");
    // The same id, this time read through the typed soft pointer reference instead of the plain id
    // conversion.
    EXPECT_EQ(static_cast<AcDbObjectId&>(static_cast<AcDbSoftPointerId&>(row[0])), outline);

    AcDbDataCell cell;
    // The row index comes first, then the column: (0, 1) is the name.
    ASSERT_EQ(table.getCellAt(0, 1, cell), Acad::eOk);
    EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(cell)), L"一号楼");
    // With one row, index 1 equals the row count and is the first one out of range, for a cell as
    // for a whole row.
    EXPECT_EQ(table.getCellAt(1, 0, cell), Acad::eInvalidIndex);
    EXPECT_EQ(table.getRowAt(1, row), Acad::eInvalidIndex);
}

TEST_F(DataTableTest, ValidationRefusesAWrongCell)
{
    AcDbDataCellArray wrong = itemRow(outline, L"a", 1, L"JZDT");
    wrong[2] = AcDbDataCell(L"1"); // a string where the integer goes
    EXPECT_EQ(table.appendRow(wrong, true), Acad::eInvalidInput);
    EXPECT_EQ(table.numRows(), 0u);
    // The mistyped row is now row 0, so the valid row appended further down becomes row 1.
    EXPECT_EQ(table.appendRow(wrong, false), Acad::eOk) << "without validation any cell goes";

    // The number of cells is checked even with validation off: one cell against four columns is
    // refused.
    AcDbDataCellArray shortRow;
    shortRow.append(AcDbDataCell(1));
    EXPECT_EQ(table.appendRow(shortRow, false), Acad::eInvalidInput);

    ASSERT_EQ(table.appendRow(itemRow(outline, L"b", 1, L"JZDT"), true), Acad::eOk);
    // Only the third cell is of the wrong type. The first two would fit, so a table that wrote
    // cells while still checking them would have changed the name by the time it refused.
    EXPECT_EQ(table.setRowAt(1, wrong, true), Acad::eInvalidInput);
    AcDbDataCell name;
    table.getCellAt(1, 1, name);
    EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(name)), L"b") << "a refused row keeps its cells";
    // The row itself is valid and the table has two rows, so the status can only come from the
    // index.
    EXPECT_EQ(table.setRowAt(5, itemRow(outline, L"c", 1, L""), true), Acad::eInvalidIndex);
}

TEST_F(DataTableTest, RemovingRowZeroUntilRefusedEmptiesTheTable)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(table.appendRow(itemRow(outline, L"x", i, L""), true), Acad::eOk);
    int removed = 0;
    // The rows behind a removed one move up, so index 0 names the next row each time. The loop
    // ends on the refusal, not on a count, which makes a table that never refuses hang here.
    while (table.removeRowAt(0) == Acad::eOk)
        ++removed;
    EXPECT_EQ(removed, 5);
    EXPECT_EQ(table.numRows(), 0u);
    EXPECT_EQ(table.removeRowAt(0), Acad::eInvalidIndex);
}

TEST_F(DataTableTest, ReplacingARowKeepsTheOthers)
{
    table.appendRow(itemRow(outline, L"a", 1, L"JZDT"), true);
    table.appendRow(itemRow(outline, L"b", 1, L"JZDT"), true);
    AcDbDataCellArray row;
    // One cell is changed by a round trip: read the whole row, replace the cell in the array,
    // write the whole row back.
    table.getRowAt(0, row);
    row[1] = AcDbDataCell(L"renamed");
    ASSERT_EQ(table.setRowAt(0, row, true), Acad::eOk);
    AcDbDataCell cell;
    table.getCellAt(0, 1, cell);
    EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(cell)), L"renamed");
    // The two rows differed only in their names, so this shows that the write stayed in row 0.
    table.getCellAt(1, 1, cell);
    EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(cell)), L"b");
}

TEST_F(DataTableTest, ColumnsAreTypedAndNamedOnce)
{
    // SetUp already added "mode"; column names that differ only in letter case count as the same.
    EXPECT_EQ(table.appendColumn(AcDbDataCell::kInteger, L"MODE"), Acad::eDuplicateKey);
    EXPECT_EQ(table.appendColumn(AcDbDataCell::kUnknown, L"other"), Acad::eInvalidInput);
    EXPECT_EQ(table.appendColumn(AcDbDataCell::kInteger, L""), Acad::eInvalidKey);
    const ACHAR* name = nullptr;
    // Has no value until getColumnTypeAt fills it; the ASSERT on that call stops the test before
    // an unset value is read.
    AcDbDataCell::CellType type;
    ASSERT_EQ(table.getColumnNameAt(2, name), Acad::eOk);
    EXPECT_EQ(std::wstring(name), L"mode");
    ASSERT_EQ(table.getColumnTypeAt(0, type), Acad::eOk);
    EXPECT_EQ(type, AcDbDataCell::kSoftPtrId);
    Adesk::UInt32 index = 0;
    EXPECT_EQ(table.getColumnIndexAtName(L"type", index), Acad::eOk);
    EXPECT_EQ(index, 3u);

    // Rows already there get a zero cell of a new column's type.
    table.appendRow(itemRow(outline, L"a", 1, L""), true);
    ASSERT_EQ(table.appendColumn(AcDbDataCell::kDouble, L"area"), Acad::eOk);
    AcDbDataCell cell;
    // Index 4 also shows that the three refused columns left nothing behind: had one been added,
    // "area" would sit further right.
    ASSERT_EQ(table.getCellAt(0, 4, cell), Acad::eOk);
    EXPECT_EQ(cell.type(), AcDbDataCell::kDouble);
}

TEST_F(DataTableTest, CellsOfAnotherTypeAnswerZeros)
{
    AcDbDataCell text(L"12");
    // Text is not parsed: "12" gives 0 as an integer, not 12.
    EXPECT_EQ(static_cast<int>(text), 0);
    AcDbDataCell number(12);
    // The answer must be an empty string and not a null pointer, since std::wstring cannot be
    // built from null.
    EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(number)), L"");
    EXPECT_TRUE(static_cast<AcDbObjectId&>(number).isNull());
    // The cast selects the string constructor. A null string still makes a text cell, one that
    // reads as empty.
    AcDbDataCell none(static_cast<const ACHAR*>(nullptr));
    EXPECT_EQ(none.type(), AcDbDataCell::kCharPtr);
    EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(none)), L"");
}

// A cell holds the value of its type alone: every other conversion answers
// that type's zero, on the cell and on a copy of it, and writing through the
// id of a cell that holds none leaves the cell as it was.
TEST_F(DataTableTest, EachCellAnswersItsOwnValueAndZerosForTheRest)
{
    AcDbObjectId id;
    // The flag asks for an id to be made for a handle the database does not know yet. No object is
    // needed behind it, because the cells only store and compare the id.
    ASSERT_EQ(db.getAcDbObjectId(id, true, AcDbHandle(0x7777)), Acad::eOk);
    // One cell with the answer expected from each conversion. The flag hasId covers the three id
    // conversions together, since they must agree.
    struct Case {
        AcDbDataCell cell;
        bool b;
        int i;
        double d;
        AcGePoint3d point;
        AcGeVector3d vector;
        bool hasId;
    };
    const AcGePoint3d origin(0, 0, 0);
    const AcGeVector3d zero(0, 0, 0);
    // The values are picked so that an ordinary C++ conversion would be noticed: -7 must give
    // false as a bool, and 2.5 must give 0 as an integer, not 2.
    const Case cases[] = {
        {AcDbDataCell(true), true, 0, 0.0, origin, zero, false},
        {AcDbDataCell(-7), false, -7, 0.0, origin, zero, false},
        {AcDbDataCell(2.5), false, 0, 2.5, origin, zero, false},
        {AcDbDataCell(AcGePoint3d(1, 2, 3)), false, 0, 0.0, AcGePoint3d(1, 2, 3), zero, false},
        {AcDbDataCell(AcGeVector3d(4, 5, 6)), false, 0, 0.0, origin, AcGeVector3d(4, 5, 6), false},
        {AcDbDataCell(id), false, 0, 0.0, origin, zero, true},
        {AcDbDataCell(AcDbHardOwnershipId(id)), false, 0, 0.0, origin, zero, true},
        {AcDbDataCell(AcDbSoftPointerId(id)), false, 0, 0.0, origin, zero, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.type());
        AcDbDataCell copy = c.cell;
        // Both the copy and the cell it was made from go through the same checks, so a copy that
        // loses its value shows up, and so does one that disturbs its source.
        for (AcDbDataCell* cell : {&copy, const_cast<AcDbDataCell*>(&c.cell)}) {
            EXPECT_EQ(static_cast<bool>(*cell), c.b);
            EXPECT_EQ(static_cast<int>(*cell), c.i);
            EXPECT_EQ(static_cast<double>(*cell), c.d);
            const AcGePoint3d& p = *cell;
            EXPECT_TRUE(p.x == c.point.x && p.y == c.point.y && p.z == c.point.z);
            const AcGeVector3d& v = *cell;
            EXPECT_TRUE(v.x == c.vector.x && v.y == c.vector.y && v.z == c.vector.z);
            const AcDbObjectId expected = c.hasId ? id : AcDbObjectId();
            EXPECT_EQ(static_cast<AcDbObjectId&>(*cell), expected);
            // The kind of id does not matter for reading: a cell built from a soft pointer answers
            // the same id as a hard ownership id, and the other way round.
            EXPECT_EQ(static_cast<AcDbSoftPointerId&>(*cell), expected);
            EXPECT_EQ(static_cast<AcDbHardOwnershipId&>(*cell), expected);
            EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(*cell)), L"");
        }
        EXPECT_EQ(copy, c.cell);
        if (!c.hasId) {
            // The conversion hands out a reference even when the cell has no id. If that reference
            // led to a null id kept between calls, the write would stick and the next read would
            // return it.
            static_cast<AcDbObjectId&>(copy) = id;
            EXPECT_TRUE(static_cast<AcDbObjectId&>(copy).isNull());
            EXPECT_EQ(copy, c.cell);
            EXPECT_EQ(static_cast<int>(copy), c.i);
        }
    }
}

// A cell takes any other cell's type and value, whatever it held before:
// copied (the source unchanged), moved, assigned to itself, and through
// set(). Texts long enough to live on the heap too.
TEST_F(DataTableTest, CellsTakeEachOthersValuesWhateverTheyHeld)
{
    AcDbObjectId id;
    ASSERT_EQ(db.getAcDbObjectId(id, true, AcDbHandle(0x7778)), Acad::eOk);
    const std::wstring longText(40, L'楼');
    // Six contents give 36 ordered pairs, each content also going into its own kind, so each form
    // of storage is both the one replaced and the one put in its place.
    const AcDbDataCell kinds[] = {
        AcDbDataCell(),
        AcDbDataCell(L"A1"),
        AcDbDataCell(longText.c_str()),
        AcDbDataCell(7),
        AcDbDataCell(AcGePoint3d(1, 2, 3)),
        AcDbDataCell(AcDbSoftPointerId(id)),
    };
    for (const AcDbDataCell& from : kinds) {
        for (const AcDbDataCell& to : kinds) {
            SCOPED_TRACE(std::to_string(from.type()) + " into " + std::to_string(to.type()));
            const AcDbDataCell source = from;
            // Starts out holding the other content, so the assignment has to dispose of that
            // before or while it takes the new one.
            AcDbDataCell copied = to;
            copied = source;
            EXPECT_EQ(copied, from);
            EXPECT_EQ(source, from);
            AcDbDataCell moved = to;
            // A throwaway copy: nothing is asked of it after the move, so a cell's state once
            // moved from is left open here.
            AcDbDataCell gone = source;
            moved = std::move(gone);
            EXPECT_EQ(moved, from);
            // Takes over the content of copied, which is not used again in this round.
            AcDbDataCell built(std::move(copied));
            EXPECT_EQ(built, from);
            const AcDbDataCell& self = built;
            // With a long text, an assignment that released its old content first would then read
            // from what it had just released.
            built = self;
            EXPECT_EQ(built, from);
            EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(built)),
                      from.type() == AcDbDataCell::kCharPtr ? std::wstring(static_cast<const ACHAR*>(from)) : L"");
        }
    }
    // One cell goes from long text to a number, to a short text, to a long text and to nothing, so
    // each set() has to replace storage of a different form.
    AcDbDataCell cell(longText.c_str());
    ASSERT_EQ(cell.set(3.5), Acad::eOk);
    EXPECT_EQ(static_cast<double>(cell), 3.5);
    EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(cell)), L"");
    ASSERT_EQ(cell.set(L"B"), Acad::eOk);
    ASSERT_EQ(cell.set(longText.c_str()), Acad::eOk);
    EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(cell)), longText);
    cell.init();
    EXPECT_EQ(cell.type(), AcDbDataCell::kUnknown);
    EXPECT_EQ(std::wstring(static_cast<const ACHAR*>(cell)), L"");
}

// Rows and columns added and removed in any order keep every cell under
// its row and column: each step is applied to the table and to a model of
// its cells (texts "row.column" as first written), and the two compared.
TEST(DataTableCells, StayUnderTheirRowAndColumnThroughEdits)
{
    AcDbDataTable table;
    std::vector<std::vector<std::wstring>> model; // [row][column]
    // Counted apart from the model, because a model without rows cannot tell how many columns
    // there are.
    std::size_t columns = 0;
    // Numbers the rows in the order they are made, whatever index they end up at, so no two made
    // rows share a text and a misplaced row can be recognised.
    int made = 0;
    // Fills the row and its model from the same strings. With three columns the third row made
    // reads "2.0", "2.1", "2.2"; with no columns both stay empty but the number is still used up.
    auto makeRow = [&](AcDbDataCellArray& row, std::vector<std::wstring>& texts) {
        for (std::size_t c = 0; c < columns; ++c) {
            texts.push_back(std::to_wstring(made) + L"." + std::to_wstring(c));
            row.append(AcDbDataCell(texts.back().c_str()));
        }
        ++made;
    };
    // Puts a new row into table and model at the same index. A failed ASSERT leaves only this
    // lambda, so the model stays as it was.
    auto insertRow = [&](std::size_t at) {
        AcDbDataCellArray row;
        std::vector<std::wstring> texts;
        makeRow(row, texts);
        ASSERT_EQ(table.insertRowAt(static_cast<Adesk::UInt32>(at), row), Acad::eOk);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), texts);
    };
    // The sizes are asserted first because the loops index the table by the model's sizes. As in
    // insertRow, a failure leaves the lambda and not the test, so later steps still run.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(table.numRows(), model.size());
        ASSERT_EQ(table.numColumns(), columns);
        for (std::size_t r = 0; r < model.size(); ++r) {
            AcDbDataCellArray row;
            ASSERT_EQ(table.getRowAt(static_cast<Adesk::UInt32>(r), row), Acad::eOk);
            ASSERT_EQ(static_cast<std::size_t>(row.length()), columns);
            for (std::size_t c = 0; c < columns; ++c)
                EXPECT_EQ(static_cast<const ACHAR*>(row[static_cast<int>(c)]), model[r][c]) << r << "," << c;
        }
    };
    // These two rows have no cells yet and use up the numbers 0 and 1. The columns added next have
    // to give them cells, which read as empty text.
    insertRow(0);
    insertRow(0);
    check("rows without columns");
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        ASSERT_EQ(table.appendColumn(AcDbDataCell::kCharPtr, name), Acad::eOk);
        ++columns;
        for (auto& row : model)
            row.push_back(L"");
    }
    check("columns added to rows");
    // Index 2 equals the row count, so this insertion appends. After all three, the rows are
    // number 4, an empty one, number 3, an empty one and number 2.
    insertRow(2);
    insertRow(1);
    insertRow(0);
    check("rows inserted at the end, the middle and the start");
    // Row 3 is one of the rows that began without cells, so a cell made by appendColumn must be
    // writable too.
    ASSERT_EQ(table.setCellAt(3, 2, AcDbDataCell(L"set")), Acad::eOk);
    model[3][2] = L"set";
    // The cell just set moves from column 2 to column 1 and must keep its text on the way.
    ASSERT_EQ(table.removeColumnAt(1), Acad::eOk);
    --columns;
    for (auto& row : model)
        row.erase(row.begin() + 1);
    check("a middle column removed");
    // Takes out number 3 from the middle; the removal after it takes out number 2 at the end,
    // leaving number 4 and the two early rows.
    ASSERT_EQ(table.removeRowAt(2), Acad::eOk);
    model.erase(model.begin() + 2);
    ASSERT_EQ(table.removeRowAt(static_cast<Adesk::UInt32>(model.size() - 1)), Acad::eOk);
    model.pop_back();
    check("rows removed");
    AcDbDataCellArray replaced;
    std::vector<std::wstring> texts;
    // Two columns are left and five rows have been made, so this row reads "5.0", "5.1".
    makeRow(replaced, texts);
    ASSERT_EQ(table.setRowAt(0, replaced), Acad::eOk);
    model[0] = texts;
    // Inserting at the row count is allowed, since that appends, so the first refused index is one
    // higher. Removal already refuses the row count itself.
    EXPECT_EQ(table.insertRowAt(static_cast<Adesk::UInt32>(model.size() + 1), replaced), Acad::eInvalidIndex);
    EXPECT_EQ(table.removeRowAt(static_cast<Adesk::UInt32>(model.size())), Acad::eInvalidIndex);
    check("a row replaced, edits past the end refused");
    // Takes the columns away from the front until none is left. The three rows must survive this
    // as rows without cells, the state the test began with.
    while (columns > 0) {
        ASSERT_EQ(table.removeColumnAt(0), Acad::eOk);
        --columns;
        for (auto& row : model)
            row.erase(row.begin());
    }
    check("every column removed");
}

TEST_F(DataTableTest, AResidentTableNeedsAWriteOpen)
{
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    auto* t = new AcDbDataTable;
    AcDbObjectId id;
    ASSERT_EQ(nod->setAt(L"project", t, id), Acad::eOk);
    // The table is still open for write after setAt, so it can be filled before it is closed.
    ASSERT_EQ(t->setDescription(L"project"), Acad::eOk);
    ASSERT_EQ(t->setNumRowsPhysicalSize(1), Acad::eOk);
    ASSERT_EQ(t->setNumRowsGrowSize(1), Acad::eOk);
    ASSERT_EQ(t->appendColumn(AcDbDataCell::kCharPtr, L"code"), Acad::eOk);
    t->close();
    nod->close();

    // Reuses the pointer: after close() the table is reached through its id again, now for
    // reading.
    ASSERT_EQ(acdbOpenObject(t, id, AcDb::kForRead), Acad::eOk);
    AcDbDataCellArray row;
    row.append(AcDbDataCell(L"X1"));
    // The row fits the column, so the open mode is the only thing left to refuse it.
    EXPECT_EQ(t->appendRow(row, true), Acad::eNotOpenForWrite);
    EXPECT_EQ(std::wstring(t->description()), L"project");
    EXPECT_EQ(t->numRowsPhysicalSize(), 1u);
    EXPECT_EQ(t->numRowsGrowSize(), 1u);
    t->close();
    // Counts opens that were not closed; the refused append must not leave one behind either.
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

} // namespace
