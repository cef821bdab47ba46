// AcDbDataCell values and AcDbDataTable rows and columns.
#include "arx/datatable.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

#include "internal.h"

// ---- cells ----------------------------------------------------------------

AcDbDataCell::AcDbDataCell(bool b) : m_type(kBool) { m_value.b = b; }
AcDbDataCell::AcDbDataCell(int i) : m_type(kInteger) { m_value.i = i; }
AcDbDataCell::AcDbDataCell(double d) : m_type(kDouble) { m_value.d = d; }
// A null pointer gives a cell holding an empty string, so the result is still of type kCharPtr.
AcDbDataCell::AcDbDataCell(const ACHAR* text)
{
    // The string is a member of a union-like value, so it has to be constructed in place before
    // use. m_type changes to kCharPtr after that, because the destructor and the assignment read
    // m_type to decide whether there is a string to destroy.
    new (&m_value.text) std::wstring(text ? text : L"");
    m_type = kCharPtr;
}
AcDbDataCell::AcDbDataCell(const AcGePoint3d& p) : m_type(kPoint) { m_value.point = p; }
AcDbDataCell::AcDbDataCell(const AcGeVector3d& v) : m_type(kVector) { m_value.vector = v; }

// An id cell stores the same id in five typed fields. The conversion operators below return
// non-const references, so a field of the matching type has to exist for whichever id type the
// caller asks for.
#define ARX_ID_CELL(TYPE, KIND)                                                                                        \
    AcDbDataCell::AcDbDataCell(const TYPE& id) : m_type(KIND) { m_value.ids = Ids{id, id, id, id, id}; }
ARX_ID_CELL(AcDbObjectId, kObjectId)
ARX_ID_CELL(AcDbHardOwnershipId, kHardOwnerId)
ARX_ID_CELL(AcDbSoftOwnershipId, kSoftOwnerId)
ARX_ID_CELL(AcDbHardPointerId, kHardPtrId)
ARX_ID_CELL(AcDbSoftPointerId, kSoftPtrId)
#undef ARX_ID_CELL

AcDbDataCell::AcDbDataCell(const AcDbDataCell& other)
{
    // Text needs a real string constructed in the new cell. The other kinds are plain assignments,
    // which take() does. The type is copied last, once the value it describes exists.
    if (other.m_type == kCharPtr)
        new (&m_value.text) std::wstring(other.m_value.text);
    else
        take(other);
    m_type = other.m_type;
}

// The source keeps its type. A text cell that was moved from still holds a valid string, which its
// own destructor releases.
AcDbDataCell::AcDbDataCell(AcDbDataCell&& other) noexcept { takeMoved(other); }

// The argument is taken by value, so the copy that may run out of memory is made before this cell
// is touched. What follows just moves or swaps, which is why the operator can be noexcept and why
// assigning a cell to itself works.
AcDbDataCell& AcDbDataCell::operator=(AcDbDataCell other) noexcept
{
    if (m_type == kCharPtr) {
        // Two text cells swap their strings. The old text leaves with the parameter and is freed
        // by its destructor.
        if (other.m_type == kCharPtr) {
            m_value.text.swap(other.m_value.text);
            return *this;
        }
        m_value.text.~basic_string();
        // After the string is destroyed its storage holds no object, so an empty Ids is built
        // there and the type set to match. takeMoved() expects a cell without live text, since it
        // may construct a new string over the storage.
        new (&m_value.ids) Ids();
        m_type = kUnknown;
    }
    takeMoved(other);
    return *this;
}

AcDbDataCell::~AcDbDataCell()
{
    if (m_type == kCharPtr)
        m_value.text.~basic_string();
}

// Precondition: this cell holds no live string. An existing one would be overwritten without its
// destructor running and its memory would leak. operator= clears text first, and the move
// constructor starts with none.
void AcDbDataCell::takeMoved(AcDbDataCell& other) noexcept
{
    if (other.m_type == kCharPtr)
        new (&m_value.text) std::wstring(std::move(other.m_value.text));
    else
        take(other);
    m_type = other.m_type;
}

// Copies the kinds other than text; callers handle kCharPtr themselves. m_type is left for the
// caller to set.
void AcDbDataCell::take(const AcDbDataCell& other) noexcept
{
    switch (other.m_type) {
    case kBool: m_value.b = other.m_value.b; break;
    case kInteger: m_value.i = other.m_value.i; break;
    case kDouble: m_value.d = other.m_value.d; break;
    case kPoint: m_value.point = other.m_value.point; break;
    case kVector: m_value.vector = other.m_value.vector; break;
    // Covers the five id kinds and kUnknown, whose value is copied as ids too.
    default: m_value.ids = other.m_value.ids; break;
    }
}

void AcDbDataCell::init() { *this = AcDbDataCell(); }

// Gives the id conversions something to refer to when the cell holds no ids. The object is shared
// by all such calls on a thread and is reset on each one, so anything written through an earlier
// reference is lost at the next call.
AcDbDataCell::Ids& AcDbDataCell::noIds()
{
    thread_local Ids none;
    none = Ids{};
    return none;
}

namespace {
// The point and vector conversions return references, so the value for a cell of another type must
// outlive the call.
const AcGePoint3d kOrigin(0.0, 0.0, 0.0);
const AcGeVector3d kZeroVector(0.0, 0.0, 0.0);
} // namespace

// The conversions do not convert between kinds. A cell of another type yields a neutral value: an
// integer cell holding 5 read as a double gives 0.0, not 5.0. Check type() first where a real zero
// and a mismatch must be told apart.
AcDbDataCell::operator bool() const { return m_type == kBool && m_value.b; }
AcDbDataCell::operator int() const { return m_type == kInteger ? m_value.i : 0; }
AcDbDataCell::operator double() const { return m_type == kDouble ? m_value.d : 0.0; }
// The pointer refers to the cell's own string and is good until the cell is changed or destroyed.
AcDbDataCell::operator const ACHAR*() const { return m_type == kCharPtr ? m_value.text.c_str() : L""; }
AcDbDataCell::operator const AcGePoint3d&() const { return m_type == kPoint ? m_value.point : kOrigin; }
AcDbDataCell::operator const AcGeVector3d&() const { return m_type == kVector ? m_value.vector : kZeroVector; }
AcDbDataCell::operator AcDbObjectId&() { return (holdsIds() ? m_value.ids : noIds()).id; }
AcDbDataCell::operator AcDbSoftPointerId&() { return (holdsIds() ? m_value.ids : noIds()).softPtr; }
AcDbDataCell::operator AcDbHardPointerId&() { return (holdsIds() ? m_value.ids : noIds()).hardPtr; }
AcDbDataCell::operator AcDbSoftOwnershipId&() { return (holdsIds() ? m_value.ids : noIds()).softOwner; }
AcDbDataCell::operator AcDbHardOwnershipId&() { return (holdsIds() ? m_value.ids : noIds()).hardOwner; }

// Cells of different types are unequal even if their numbers agree, so integer 1 differs from
// double 1.0. Doubles and coordinates are compared exactly, with no tolerance, and text is
// case-sensitive.
bool AcDbDataCell::operator==(const AcDbDataCell& other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case kUnknown: return true;
    case kInteger: return m_value.i == other.m_value.i;
    case kDouble: return m_value.d == other.m_value.d;
    case kCharPtr: return m_value.text == other.m_value.text;
    case kPoint: {
        const AcGePoint3d &a = m_value.point, &b = other.m_value.point;
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    case kBool: return m_value.b == other.m_value.b;
    case kVector: {
        const AcGeVector3d &a = m_value.vector, &b = other.m_value.vector;
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    // The five id kinds are compared through the id field alone; the types were already found
    // equal above.
    default: return m_value.ids.id == other.m_value.ids.id;
    }
}

// ---- tables ---------------------------------------------------------------

ARX_DEFINE_MEMBERS(AcDbDataTable, AcDbObject, L"DATATABLE")

AcDbDataTable::AcDbDataTable() = default;
AcDbDataTable::~AcDbDataTable() = default;

Adesk::UInt32 AcDbDataTable::numColumns() const { return static_cast<Adesk::UInt32>(m_columns.size()); }

// The row count is kept on its own, not derived from m_cells: a table without columns has no cells
// but can still have rows.
Adesk::UInt32 AcDbDataTable::numRows() const { return static_cast<Adesk::UInt32>(m_numRows); }

Acad::ErrorStatus AcDbDataTable::setNumRowsPhysicalSize(Adesk::UInt32 n)
{
    return arx::setMember(this, m_rowsPhysical, n);
}
Acad::ErrorStatus AcDbDataTable::setNumRowsGrowSize(Adesk::UInt32 n) { return arx::setMember(this, m_rowsGrow, n); }
Acad::ErrorStatus AcDbDataTable::setNumColsPhysicalSize(Adesk::UInt32 n)
{
    return arx::setMember(this, m_colsPhysical, n);
}
Acad::ErrorStatus AcDbDataTable::setNumColsGrowSize(Adesk::UInt32 n) { return arx::setMember(this, m_colsGrow, n); }

Acad::ErrorStatus AcDbDataTable::setDescription(const ACHAR* description)
{
    return arx::setMember(this, m_description, description ? description : L"");
}

namespace {
// Builds the value that existing rows receive in a new column. Its type must equal the column's
// type, so a new CellType needs a case here, or it would fall to the default cell.
AcDbDataCell zeroCell(AcDbDataCell::CellType type)
{
    switch (type) {
    case AcDbDataCell::kInteger: return AcDbDataCell(0);
    case AcDbDataCell::kDouble: return AcDbDataCell(0.0);
    case AcDbDataCell::kCharPtr: return AcDbDataCell(L"");
    case AcDbDataCell::kPoint: return AcDbDataCell(AcGePoint3d());
    case AcDbDataCell::kObjectId: return AcDbDataCell(AcDbObjectId());
    case AcDbDataCell::kHardOwnerId: return AcDbDataCell(AcDbHardOwnershipId());
    case AcDbDataCell::kSoftOwnerId: return AcDbDataCell(AcDbSoftOwnershipId());
    case AcDbDataCell::kHardPtrId: return AcDbDataCell(AcDbHardPointerId());
    case AcDbDataCell::kSoftPtrId: return AcDbDataCell(AcDbSoftPointerId());
    case AcDbDataCell::kBool: return AcDbDataCell(false);
    case AcDbDataCell::kVector: return AcDbDataCell(AcGeVector3d());
    default: return AcDbDataCell();
    }
}
} // namespace

Acad::ErrorStatus AcDbDataTable::appendColumn(AcDbDataCell::CellType type, const ACHAR* name)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    // This range test relies on the order of the enum, with kUnknown below the usable types and
    // kVector as the last of them.
    if (type <= AcDbDataCell::kUnknown || type > AcDbDataCell::kVector)
        return Acad::eInvalidInput;
    if (!name || !*name)
        return Acad::eInvalidKey;
    for (const Column& c : m_columns) {
        // Names are compared with case folded, so "Width" and "WIDTH" cannot both be columns.
        if (arx::sameFolded(c.name, name))
            return Acad::eDuplicateKey;
    }
    const AcDbDataCell zero = zeroCell(type);
    // The new cells are built while m_columns still has the old width, because restrided() reads
    // its stride from there. The steps that can fail come before m_cells is replaced, so a failure
    // leaves columns and cells in agreement.
    std::vector<AcDbDataCell> cells = restrided(m_columns.size(), &zero);
    m_columns.push_back({name, type});
    m_cells = std::move(cells);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDataTable::removeColumnAt(Adesk::UInt32 index)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (index >= m_columns.size())
        return Acad::eInvalidIndex;
    // As in appendColumn(), the cells are rebuilt before the column goes, while the old stride
    // still applies. Removing the last column leaves m_numRows as it was.
    std::vector<AcDbDataCell> cells = restrided(index, nullptr);
    m_columns.erase(m_columns.begin() + index);
    m_cells = std::move(cells);
    return Acad::eOk;
}

// Returns a copy of the cells, which are stored row after row, with one column more or less. With
// added set, that cell goes in before column at in every row; with null, column at is left out,
// and there must be at least one column.
std::vector<AcDbDataCell> AcDbDataTable::restrided(std::size_t at, const AcDbDataCell* added) const
{
    const std::size_t n = m_columns.size();
    std::vector<AcDbDataCell> cells;
    cells.reserve(m_numRows * (added ? n + 1 : n - 1));
    // The inner loop runs to n inclusive so that a column can be added behind the last one. With
    // two columns and at = 2, passes 0 and 1 copy the old cells and pass 2 adds the new one.
    // Removing at = 1 from three columns copies 0 and 2, skips 1 and does nothing on pass 3.
    for (std::size_t r = 0; r < m_numRows; ++r)
        for (std::size_t c = 0; c <= n; ++c) {
            if (c == at && added)
                cells.push_back(*added);
            if (c < n && (c != at || added))
                cells.push_back(m_cells[r * n + c]);
        }
    return cells;
}

Acad::ErrorStatus AcDbDataTable::getColumnNameAt(Adesk::UInt32 index, const ACHAR*& name) const
{
    name = nullptr;
    if (index >= m_columns.size())
        return Acad::eInvalidIndex;
    // The pointer belongs to the stored name; appending or removing a column can invalidate it.
    name = m_columns[index].name.c_str();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDataTable::getColumnTypeAt(Adesk::UInt32 index, AcDbDataCell::CellType& type) const
{
    type = AcDbDataCell::kUnknown;
    if (index >= m_columns.size())
        return Acad::eInvalidIndex;
    type = m_columns[index].type;
    return Acad::eOk;
}

// On failure index keeps the caller's value, unlike the getters above, which reset their output
// first.
Acad::ErrorStatus AcDbDataTable::getColumnIndexAtName(const ACHAR* name, Adesk::UInt32& index) const
{
    if (!name)
        return Acad::eInvalidKey;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (arx::sameFolded(m_columns[i].name, name)) {
            index = static_cast<Adesk::UInt32>(i);
            return Acad::eOk;
        }
    }
    return Acad::eKeyNotFound;
}

// Shared test for storing a row: write access, then one cell per column. With validate false the
// cell types are not compared, so the stored types may differ from the column types.
Acad::ErrorStatus AcDbDataTable::checkRow(const AcDbDataCellArray& row, bool validate) const
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (row.length() != static_cast<int>(m_columns.size()))
        return Acad::eInvalidInput;
    if (validate) {
        for (int i = 0; i < row.length(); ++i) {
            if (row[i].type() != m_columns[static_cast<std::size_t>(i)].type)
                return Acad::eInvalidInput;
        }
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDataTable::appendRow(const AcDbDataCellArray& row, bool validate)
{
    return insertRowAt(numRows(), row, validate);
}

Acad::ErrorStatus AcDbDataTable::insertRowAt(Adesk::UInt32 index, const AcDbDataCellArray& row, bool validate)
{
    if (Acad::ErrorStatus es = checkRow(row, validate); es != Acad::eOk)
        return es;
    // An index equal to the row count is accepted and means append, which is what appendRow()
    // relies on.
    if (index > m_numRows)
        return Acad::eInvalidIndex;
    // Row index starts at index times the column count: with 2 columns, row 1 starts at cell 2. In
    // a table without columns this is also the end, so nothing is inserted and just the count
    // grows.
    const auto at = m_cells.begin() + static_cast<std::ptrdiff_t>(index * m_columns.size());
    if (at == m_cells.end()) {
        m_cells.insert(at, row.begin(), row.end());
    } else {
        // Copied first: a copy that fails leaves the table as it was.
        std::vector<AcDbDataCell> cells(row.begin(), row.end());
        m_cells.insert(at, std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    }
    ++m_numRows;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDataTable::removeRowAt(Adesk::UInt32 index)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (index >= m_numRows)
        return Acad::eInvalidIndex;
    const std::size_t n = m_columns.size();
    const auto at = m_cells.begin() + static_cast<std::ptrdiff_t>(index * n);
    // Erases n neighbouring cells, and the later rows move up. With no columns the range is empty
    // and just the count drops.
    m_cells.erase(at, at + static_cast<std::ptrdiff_t>(n));
    --m_numRows;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDataTable::getRowAt(Adesk::UInt32 index, AcDbDataCellArray& row) const
{
    if (Acad::ErrorStatus es = assertReadEnabled(); es != Acad::eOk)
        return es;
    if (index >= m_numRows)
        return Acad::eInvalidIndex;
    // The output is cleared after the checks, so on an error the caller's array is unchanged.
    row.removeAll();
    const std::size_t n = m_columns.size();
    for (std::size_t c = 0; c < n; ++c)
        row.append(m_cells[index * n + c]);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDataTable::setRowAt(Adesk::UInt32 index, const AcDbDataCellArray& row, bool validate)
{
    if (Acad::ErrorStatus es = checkRow(row, validate); es != Acad::eOk)
        return es;
    if (index >= m_numRows)
        return Acad::eInvalidIndex;
    // Copied first: a copy that fails leaves the row as it was.
    std::vector<AcDbDataCell> cells(row.begin(), row.end());
    // Cell assignment from a moved cell cannot throw, so the row is not left half replaced.
    std::move(cells.begin(), cells.end(), m_cells.begin() + static_cast<std::ptrdiff_t>(index * m_columns.size()));
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDataTable::getCellAt(Adesk::UInt32 row, Adesk::UInt32 column, AcDbDataCell& cell) const
{
    if (Acad::ErrorStatus es = assertReadEnabled(); es != Acad::eOk)
        return es;
    if (row >= m_numRows || column >= m_columns.size())
        return Acad::eInvalidIndex;
    cell = m_cells[row * m_columns.size() + column];
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDataTable::setCellAt(Adesk::UInt32 row, Adesk::UInt32 column, const AcDbDataCell& cell)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (row >= m_numRows || column >= m_columns.size())
        return Acad::eInvalidIndex;
    // The type is tested on every call here; there is no validate switch as there is for whole
    // rows.
    if (cell.type() != m_columns[column].type)
        return Acad::eInvalidInput;
    m_cells[row * m_columns.size() + column] = cell;
    return Acad::eOk;
}
