// AcDbDataTable: a database object holding a table of typed cells.
//
// A table has named columns, each with one cell type, and rows with one cell
// per column. Rows appended or stored with validation must match the column
// types cell by cell. Physical and grow sizes are capacity hints, kept and
// written to DXF.
#pragma once

#include <string>
#include <vector>

#include "arx/dbobject.h"
#include "arx/ge.h"

namespace arx::db {
struct DataTableAccess;
} // namespace arx::db

class AcDbDataCell {
public:
    enum CellType {
        kUnknown = 0,
        kInteger = 1, // 32-bit signed integer
        kDouble = 2,
        kCharPtr = 3, // wide string
        kPoint = 4,
        kObjectId = 5,
        kHardOwnerId = 6,
        kSoftOwnerId = 7,
        kHardPtrId = 8,
        kSoftPtrId = 9,
        kBool = 10,
        kVector = 11,
    };

    AcDbDataCell() = default;
    AcDbDataCell(const AcDbDataCell& other);
    AcDbDataCell(AcDbDataCell&& other) noexcept;
    // Copy or move by the value given.
    AcDbDataCell& operator=(AcDbDataCell other) noexcept;
    ~AcDbDataCell();
    AcDbDataCell(bool b);
    AcDbDataCell(int i);
    AcDbDataCell(double d);
    // A null text gives an empty string cell.
    AcDbDataCell(const ACHAR* text);
    AcDbDataCell(const AcGePoint3d& p);
    AcDbDataCell(const AcGeVector3d& v);
    AcDbDataCell(const AcDbObjectId& id);
    AcDbDataCell(const AcDbHardOwnershipId& id);
    AcDbDataCell(const AcDbSoftOwnershipId& id);
    AcDbDataCell(const AcDbHardPointerId& id);
    AcDbDataCell(const AcDbSoftPointerId& id);

    CellType type() const { return m_type; }
    // Back to kUnknown with no value.
    void init();

    Acad::ErrorStatus set(bool b)
    {
        *this = AcDbDataCell(b);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(int i)
    {
        *this = AcDbDataCell(i);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(double d)
    {
        *this = AcDbDataCell(d);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(const ACHAR* s)
    {
        *this = AcDbDataCell(s);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(const AcGePoint3d& p)
    {
        *this = AcDbDataCell(p);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(const AcGeVector3d& v)
    {
        *this = AcDbDataCell(v);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(const AcDbObjectId& id)
    {
        *this = AcDbDataCell(id);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(const AcDbSoftPointerId& id)
    {
        *this = AcDbDataCell(id);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(const AcDbHardPointerId& id)
    {
        *this = AcDbDataCell(id);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(const AcDbSoftOwnershipId& id)
    {
        *this = AcDbDataCell(id);
        return Acad::eOk;
    }
    Acad::ErrorStatus set(const AcDbHardOwnershipId& id)
    {
        *this = AcDbDataCell(id);
        return Acad::eOk;
    }

    // Values. A cell of another type answers its type's zero: 0, 0.0, false,
    // "" (never null), the origin, the zero vector, the null id. Every id
    // type converts to each of the id classes.
    operator bool() const;
    operator int() const;
    operator double() const;
    operator const ACHAR*() const;
    operator const AcGePoint3d&() const;
    operator const AcGeVector3d&() const;
    operator AcDbObjectId&();
    operator AcDbSoftPointerId&();
    operator AcDbHardPointerId&();
    operator AcDbSoftOwnershipId&();
    operator AcDbHardOwnershipId&();

    // True for the id types 5 to 9.
    bool isIdType() const { return m_type >= kObjectId && m_type <= kSoftPtrId; }
    // Whether the value is held as ids (the id types and kUnknown).
    bool holdsIds() const { return m_type == kUnknown || isIdType(); }
    // Same type and value.
    bool operator==(const AcDbDataCell& other) const;
    bool operator!=(const AcDbDataCell& other) const { return !(*this == other); }

private:
    // One value viewed through each id class, so that conversions can answer
    // references.
    struct Ids {
        AcDbObjectId id;
        AcDbSoftPointerId softPtr;
        AcDbHardPointerId hardPtr;
        AcDbSoftOwnershipId softOwner;
        AcDbHardOwnershipId hardOwner;
    };
    // The value of the cell's type only: the ids for kUnknown and the id
    // types, the text for kCharPtr (made and destroyed by the cell).
    union Value {
        Value() : ids() {}
        ~Value() {}
        bool b;
        int i;
        double d;
        AcGePoint3d point;
        AcGeVector3d vector;
        Ids ids;
        std::wstring text;
    };
    // The ids of a cell whose value is no id: null, its own, and made null
    // again at every conversion.
    Ids& noIds();
    // Called while the cell holds no text. take copies a value other than a
    // text and leaves the type alone; takeMoved takes other's type and value,
    // a text moved.
    void take(const AcDbDataCell& other) noexcept;
    void takeMoved(AcDbDataCell& other) noexcept;

    CellType m_type = kUnknown;
    Value m_value;
};

using AcDbDataCellArray = AcArray<AcDbDataCell>;

class AcDbDataTable : public AcDbObject {
    ARX_DECLARE_MEMBERS(AcDbDataTable);

public:
    AcDbDataTable();
    ~AcDbDataTable() override;

    Adesk::UInt32 numColumns() const;
    Adesk::UInt32 numRows() const;

    Acad::ErrorStatus setNumRowsPhysicalSize(Adesk::UInt32 n);
    Adesk::UInt32 numRowsPhysicalSize() const { return m_rowsPhysical; }
    Acad::ErrorStatus setNumRowsGrowSize(Adesk::UInt32 n);
    Adesk::UInt32 numRowsGrowSize() const { return m_rowsGrow; }
    Acad::ErrorStatus setNumColsPhysicalSize(Adesk::UInt32 n);
    Adesk::UInt32 numColsPhysicalSize() const { return m_colsPhysical; }
    Acad::ErrorStatus setNumColsGrowSize(Adesk::UInt32 n);
    Adesk::UInt32 numColsGrowSize() const { return m_colsGrow; }

    // Never null.
    const ACHAR* description() const { return m_description.c_str(); }
    Acad::ErrorStatus setDescription(const ACHAR* description);

    // Adds a column at the end; rows already there get a cell of its type
    // holding that type's zero. eInvalidInput for kUnknown or an unknown type
    // number, eInvalidKey for a null or empty name, eDuplicateKey for a name
    // already used (compared without regard to letter case).
    Acad::ErrorStatus appendColumn(AcDbDataCell::CellType type, const ACHAR* name);
    Acad::ErrorStatus removeColumnAt(Adesk::UInt32 index);
    Acad::ErrorStatus getColumnNameAt(Adesk::UInt32 index, const ACHAR*& name) const;
    Acad::ErrorStatus getColumnTypeAt(Adesk::UInt32 index, AcDbDataCell::CellType& type) const;
    Acad::ErrorStatus getColumnIndexAtName(const ACHAR* name, Adesk::UInt32& index) const;

    // Row operations. A row must have exactly numColumns cells (else
    // eInvalidInput); with validate, each cell's type must equal its column's
    // (else eInvalidInput, and nothing changes). Indexes past the end answer
    // eInvalidIndex. Changes need the table open for write.
    Acad::ErrorStatus appendRow(const AcDbDataCellArray& row, bool validate = true);
    Acad::ErrorStatus insertRowAt(Adesk::UInt32 index, const AcDbDataCellArray& row, bool validate = true);
    Acad::ErrorStatus removeRowAt(Adesk::UInt32 index);
    // Replaces `row`'s contents with the row's cells.
    Acad::ErrorStatus getRowAt(Adesk::UInt32 index, AcDbDataCellArray& row) const;
    Acad::ErrorStatus setRowAt(Adesk::UInt32 index, const AcDbDataCellArray& row, bool validate = true);
    Acad::ErrorStatus getCellAt(Adesk::UInt32 row, Adesk::UInt32 column, AcDbDataCell& cell) const;
    Acad::ErrorStatus setCellAt(Adesk::UInt32 row, Adesk::UInt32 column, const AcDbDataCell& cell);

protected:
    AcDbObject* copyObject() const override { return new AcDbDataTable(*this); }
    AcDbDataTable(const AcDbDataTable&) = default;

private:
    // The reader makes room for the rows it is about to add through
    // arx::db::DataTableAccess (db/access.h).
    friend struct arx::db::DataTableAccess;
    struct Column {
        std::wstring name;
        AcDbDataCell::CellType type;
    };
    Acad::ErrorStatus checkRow(const AcDbDataCellArray& row, bool validate) const;
    // The cells with a column added (a cell of `added` before `at` in each
    // row) or, for a null `added`, column `at` left out.
    std::vector<AcDbDataCell> restrided(std::size_t at, const AcDbDataCell* added) const;

    std::wstring m_description;
    std::vector<Column> m_columns;
    // The rows' cells one after the other, numColumns a row.
    std::vector<AcDbDataCell> m_cells;
    std::size_t m_numRows = 0;
    Adesk::UInt32 m_rowsPhysical = 0;
    Adesk::UInt32 m_rowsGrow = 0;
    Adesk::UInt32 m_colsPhysical = 0;
    Adesk::UInt32 m_colsGrow = 0;
};
