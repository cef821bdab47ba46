// The project store: the "VORA_DATATABLES" dictionary and its three tables.
#include "store/projectstore.h"

#include "arx/database.h"
#include "arx/datatable.h"
#include "arx/dictionary.h"
#include "arx/editor.h"
#include "support/messages.h"

namespace {

const ACHAR kStoreKey[] = L"VORA_DATATABLES";
const ACHAR kProjectTable[] = L"project";
const ACHAR kBoundaryTable[] = L"boundary";
const ACHAR kBuildingTable[] = L"building";

struct ColumnSpec {
    AcDbDataCell::CellType type;
    const ACHAR* name;
};

const ColumnSpec kProjectColumns[] = {
    {AcDbDataCell::kCharPtr, L"code"},
    {AcDbDataCell::kCharPtr, L"name"},
    {AcDbDataCell::kInteger, L"city"},
    {AcDbDataCell::kInteger, L"district"},
};

const ColumnSpec kItemColumns[] = {
    {AcDbDataCell::kSoftPtrId, L"objId"},
    {AcDbDataCell::kCharPtr, L"name"},
    {AcDbDataCell::kInteger, L"mode"},
    {AcDbDataCell::kCharPtr, L"type"},
};

// Column positions shared by the boundary and building tables.
enum ItemColumn : Adesk::UInt32 { kColObjId = 0, kColName = 1, kColMode = 2, kColType = 3 };

// The store dictionary opened for read, or null (silently for a missing or
// foreign entry; a named-object dictionary that does not open is printed).
// `why` says why there is none: the named-object dictionary's status,
// eKeyNotFound for no entry, the open's status, or eNotThatKindOfClass for an
// entry that is not a dictionary.
AcDbDictionary* openStoreForRead(AcDbDatabase* database, Acad::ErrorStatus& why)
{
    AcDbDictionary* named = nullptr;
    why = database->getNamedObjectsDictionary(named, AcDb::kForRead);
    if (why != Acad::eOk) {
        printStatus(why);
        return nullptr;
    }
    AcDbObject* object = nullptr;
    AcDbDictionary* store = nullptr;
    why = named->getAt(kStoreKey, object, AcDb::kForRead);
    if (why == Acad::eOk) {
        store = AcDbDictionary::cast(object);
        if (store == nullptr) {
            object->close();
            why = Acad::eNotThatKindOfClass;
        }
    }
    named->close();
    return store;
}

AcDbDictionary* openStoreForRead(AcDbDatabase* database)
{
    Acad::ErrorStatus why = Acad::eOk;
    return openStoreForRead(database, why);
}

// The store dictionary opened for write, made and added when missing.
AcDbDictionary* openStoreForWriteCreating(AcDbDatabase* database)
{
    AcDbDictionary* named = nullptr;
    Acad::ErrorStatus es = database->getNamedObjectsDictionary(named, AcDb::kForWrite);
    if (es != Acad::eOk) {
        printStatus(es);
        return nullptr;
    }
    AcDbDictionary* store = nullptr;
    AcDbObjectId id;
    es = named->getAt(kStoreKey, id);
    if (es == Acad::eOk) {
        AcDbObject* object = nullptr;
        es = acdbOpenObject(object, id, AcDb::kForWrite);
        if (es == Acad::eOk) {
            store = AcDbDictionary::cast(object);
            if (store == nullptr)
                object->close();
        } else {
            printStatus(es);
        }
    } else if (es == Acad::eKeyNotFound) {
        AcDbDictionary* fresh = new AcDbDictionary;
        es = named->setAt(kStoreKey, fresh, id);
        if (es == Acad::eOk) {
            store = fresh;
        } else {
            acutPrintf(L"\nERROR: could not create dictionary \"%s\" (%s)", kStoreKey, acadErrorStatusText(es));
            delete fresh;
        }
    } else {
        printStatus(es);
    }
    named->close();
    return store;
}

Acad::ErrorStatus openDataTable(AcDbDictionary* store, const ACHAR* key, AcDb::OpenMode mode, AcDbDataTable*& table)
{
    table = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = store->getAt(key, id);
    if (es != Acad::eOk)
        return es;
    return acdbOpenObject(table, id, mode);
}

template <size_t N>
bool createDataTable(AcDbDictionary* store, const ACHAR* key, const ColumnSpec (&columns)[N], Adesk::UInt32 rowSize)
{
    AcDbDataTable* table = new AcDbDataTable;
    table->setDescription(key);
    table->setNumRowsPhysicalSize(rowSize);
    table->setNumRowsGrowSize(rowSize);
    for (const ColumnSpec& column : columns) {
        if (table->appendColumn(column.type, column.name) != Acad::eOk)
            break;
    }
    AcDbObjectId id;
    if (store->setAt(key, table, id) != Acad::eOk) {
        delete table;
        return false;
    }
    table->close();
    return true;
}

void readItemTable(AcDbDictionary* store, const ACHAR* key, BoundaryItemArray& items)
{
    items.removeAll();
    AcDbDataTable* table = nullptr;
    if (openDataTable(store, key, AcDb::kForRead, table) != Acad::eOk)
        return;
    const Adesk::UInt32 rows = table->numRows();
    // Every row has one cell per column: a table of fewer columns than the
    // store's has no item rows.
    if (table->numColumns() <= static_cast<Adesk::UInt32>(kColType)) {
        table->close();
        return;
    }
    // Room for every row at once: growing 8 items at a time would copy the
    // whole list again every 8 rows, which a project of thousands of
    // outlines feels.
    items.setPhysicalLength(static_cast<int>(rows));
    // The cells are read one at a time into one cell kept for the purpose
    // (its text keeps its room from row to row), and each item is filled
    // where it stands in the list: no row copy and no item copy per row.
    AcDbDataCell cell;
    for (Adesk::UInt32 r = 0; r < rows; ++r) {
        if (table->getCellAt(r, kColObjId, cell) != Acad::eOk)
            continue;
        items.append(BoundaryItem());
        BoundaryItem& item = items.last();
        item.objectId = static_cast<AcDbSoftPointerId&>(cell);
        if (table->getCellAt(r, kColName, cell) == Acad::eOk)
            item.name = static_cast<const ACHAR*>(cell);
        if (table->getCellAt(r, kColMode, cell) == Acad::eOk)
            item.mode = static_cast<int>(cell);
        if (table->getCellAt(r, kColType, cell) == Acad::eOk)
            item.type = static_cast<const ACHAR*>(cell);
    }
    table->close();
}

// eOk when the table's columns are exactly `columns`, in order and of their
// types, so that it takes rows made for them; eInvalidInput otherwise.
template <size_t N>
Acad::ErrorStatus checkColumns(const AcDbDataTable* table, const ColumnSpec (&columns)[N])
{
    if (table->numColumns() != N)
        return Acad::eInvalidInput;
    for (Adesk::UInt32 c = 0; c < N; ++c) {
        AcDbDataCell::CellType type = AcDbDataCell::kUnknown;
        if (table->getColumnTypeAt(c, type) != Acad::eOk || type != columns[c].type)
            return Acad::eInvalidInput;
    }
    return Acad::eOk;
}

// The first failure of two: `first` unless it is eOk.
Acad::ErrorStatus firstFailure(Acad::ErrorStatus first, Acad::ErrorStatus then)
{
    return first != Acad::eOk ? first : then;
}

Acad::ErrorStatus writeItemTable(AcDbDictionary* store, const ACHAR* key, const BoundaryItemArray& items)
{
    AcDbDataTable* table = nullptr;
    Acad::ErrorStatus es = openDataTable(store, key, AcDb::kForWrite, table);
    if (es != Acad::eOk)
        return es;
    // A table laid out otherwise (by another program) would refuse every
    // row: it keeps the rows it has rather than being emptied for nothing.
    if (!items.isEmpty())
        es = checkColumns(table, kItemColumns);
    for (Adesk::UInt32 r = table->numRows(); r > 0 && es == Acad::eOk; --r)
        es = table->removeRowAt(r - 1);
    AcDbDataCellArray row;
    for (int i = 0; i < items.length() && es == Acad::eOk; ++i) {
        const BoundaryItem& item = items[i];
        row.removeAll();
        row.append(AcDbDataCell(AcDbSoftPointerId(item.objectId)));
        row.append(AcDbDataCell(item.name.c_str()));
        row.append(AcDbDataCell(item.mode));
        row.append(AcDbDataCell(item.type.c_str()));
        es = table->appendRow(row, true);
    }
    return firstFailure(es, table->close());
}

} // namespace

bool storeExists(AcDbDatabase* database)
{
    AcDbDictionary* named = nullptr;
    Acad::ErrorStatus es = database->getNamedObjectsDictionary(named, AcDb::kForRead);
    if (es != Acad::eOk) {
        printStatus(es);
        return false;
    }
    AcDbObjectId storeId;
    AcDbObject* object = nullptr;
    if (named->getAt(kStoreKey, object, AcDb::kForRead) == Acad::eOk) {
        if (AcDbDictionary::cast(object) != nullptr)
            storeId = object->objectId();
        object->close();
    }
    named->close();
    return !storeId.isNull();
}

bool createStore(AcDbDatabase* database)
{
    AcDbDictionary* store = openStoreForWriteCreating(database);
    if (store == nullptr)
        return false;
    const bool created = createDataTable(store, kProjectTable, kProjectColumns, 1)
                         && createDataTable(store, kBoundaryTable, kItemColumns, 8)
                         && createDataTable(store, kBuildingTable, kItemColumns, 8);
    store->close();
    return created;
}

bool removeStore(AcDbDatabase* database)
{
    AcDbDictionary* named = nullptr;
    Acad::ErrorStatus es = database->getNamedObjectsDictionary(named, AcDb::kForWrite);
    if (es != Acad::eOk) {
        printStatus(es);
        return false;
    }
    es = named->remove(kStoreKey);
    named->close();
    return es == Acad::eOk;
}

bool readProjectInfo(AcDbDatabase* database, ProjectInfo& info)
{
    AcDbDictionary* store = openStoreForRead(database);
    if (store == nullptr)
        return false;
    AcDbDataTable* table = nullptr;
    if (openDataTable(store, kProjectTable, AcDb::kForRead, table) != Acad::eOk) {
        store->close();
        return false;
    }
    bool read = false;
    if (table->numRows() == 1) {
        AcDbDataCell code;
        AcDbDataCell name;
        if (table->getCellAt(0, 0, code) == Acad::eOk && table->getCellAt(0, 1, name) == Acad::eOk) {
            info.code = static_cast<const ACHAR*>(code);
            info.name = static_cast<const ACHAR*>(name);
            read = true;
        }
    }
    table->close();
    readItemTable(store, kBoundaryTable, info.boundaries);
    store->close();
    return read;
}

Acad::ErrorStatus writeProjectInfo(AcDbDatabase* database, const ProjectInfo& info)
{
    Acad::ErrorStatus es = Acad::eOk;
    AcDbDictionary* store = openStoreForRead(database, es);
    if (store == nullptr)
        return es;
    AcDbDataTable* table = nullptr;
    es = openDataTable(store, kProjectTable, AcDb::kForWrite, table);
    if (es != Acad::eOk) {
        store->close();
        return es;
    }
    const AcDbDataCell code(info.code.c_str());
    const AcDbDataCell name(info.name.c_str());
    const AcDbDataCell zero(0);
    AcDbDataCellArray row;
    if (table->numRows() > 0) {
        // "city" and "district" keep whatever the row holds.
        es = table->getRowAt(0, row);
        if (es == Acad::eOk && row.length() < 2)
            es = Acad::eInvalidInput;
        if (es == Acad::eOk) {
            row[0] = code;
            row[1] = name;
            es = table->setRowAt(0, row, true);
        }
    } else {
        row.append(code);
        row.append(name);
        row.append(zero);
        row.append(zero);
        es = table->appendRow(row, true);
    }
    es = firstFailure(es, table->close());
    // The boundaries are their own table: a refused project row does not
    // keep them from being written.
    es = firstFailure(es, writeItemTable(store, kBoundaryTable, info.boundaries));
    store->close();
    return es;
}

void readBuildingItems(AcDbDatabase* database, BoundaryItemArray& items)
{
    AcDbDictionary* store = openStoreForRead(database);
    if (store == nullptr)
        return;
    readItemTable(store, kBuildingTable, items);
    store->close();
}

Acad::ErrorStatus writeBuildingItems(AcDbDatabase* database, const BoundaryItemArray& items)
{
    Acad::ErrorStatus es = Acad::eOk;
    AcDbDictionary* store = openStoreForRead(database, es);
    if (store == nullptr)
        return es;
    es = writeItemTable(store, kBuildingTable, items);
    store->close();
    return es;
}
