// AcDbDatabase: the object table by handle, roots, defaults and hooks.
#include "arx/database.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "arx/dictionary.h"
#include "arx/entity.h"
#include "arx/symtab.h"
#include "internal.h"
#include "stubindex.h"

namespace {

// Keeps a drawing's objects in a table keyed by handle and manages their identity, ownership and
// lifetime. An AcDbObjectId points to a stub, which holds the handle, the database and, once
// added, the object, so an id can exist before its object does. Additions pass through
// addWithHandle, which ties object and stub together, moves the handle seed on and tells the
// observers; addObjectWithHandle then links the object to its owner or registers it as a root.
// Shared by all databases are the write hook, the map of live databases and the serial counter.
arx::WriteAccessHook& writeHook()
{
    static arx::WriteAccessHook hook;
    return hook;
}

// Databases by serial number, entered by the constructor and removed by the destructor. Looking up
// a serial kept from earlier gives null once that database is gone, where a kept pointer would
// dangle.
std::unordered_map<std::uint64_t, AcDbDatabase*>& liveDatabases()
{
    static std::unordered_map<std::uint64_t, AcDbDatabase*> dbs;
    return dbs;
}

// Counts up from 1 and is not wound back, so a later database does not take over the serial of a
// destroyed one.
std::uint64_t g_nextSerial = 1;

// The kinds of root tables, in the order a new drawing creates them.
enum TableKind {
    kBlocks,
    kLayers,
    kTextStyles,
    kLinetypes,
    kViews,
    kUcs,
    kViewports,
    kRegApps,
    kDimStyles,
    // The number of kinds, so it has to stay last: it sizes Impl::tables and bounds the loop in
    // addMissingDefaults. A new kind also needs its case in tableKindOf and makeTable.
    kTableKinds
};

} // namespace

struct AcDbDatabase::Impl {
    arx::StubIndex stubs; // by handle; a stub never moves
    // Not owned: the destructor tells the observers but does not delete them.
    std::vector<arx::DatabaseObserver*> observers;
    AcDbObjectId tables[kTableKinds];
    AcDbObjectId nod;
};

namespace arx {

// There is one hook for the whole process, and a new one replaces the old. Setting an empty hook
// lets checkWriteAccess answer eOk again.
void setWriteAccessHook(WriteAccessHook hook) { writeHook() = std::move(hook); }

AcDbDatabase* databaseBySerial(std::uint64_t serial)
{
    auto it = liveDatabases().find(serial);
    return it == liveDatabases().end() ? nullptr : it->second;
}

} // namespace arx

namespace {

// Finds the slot of Impl::tables that a root object belongs in; -1 means it is no symbol table,
// which registerRoot takes as a cue to try the dictionary.
int tableKindOf(const AcDbObject* obj)
{
    if (AcDbBlockTable::cast(obj))
        return kBlocks;
    if (AcDbLayerTable::cast(obj))
        return kLayers;
    if (AcDbTextStyleTable::cast(obj))
        return kTextStyles;
    if (AcDbLinetypeTable::cast(obj))
        return kLinetypes;
    if (AcDbViewTable::cast(obj))
        return kViews;
    if (AcDbUCSTable::cast(obj))
        return kUcs;
    if (AcDbViewportTable::cast(obj))
        return kViewports;
    if (AcDbRegAppTable::cast(obj))
        return kRegApps;
    if (AcDbDimStyleTable::cast(obj))
        return kDimStyles;
    return -1;
}

// The caller owns the new table until a database accepts it. Any kind without a case of its own
// yields a dimension style table, so a new kind must get its case here.
AcDbSymbolTable* makeTable(int kind)
{
    switch (kind) {
    case kBlocks: return new AcDbBlockTable;
    case kLayers: return new AcDbLayerTable;
    case kTextStyles: return new AcDbTextStyleTable;
    case kLinetypes: return new AcDbLinetypeTable;
    case kViews: return new AcDbViewTable;
    case kUcs: return new AcDbUCSTable;
    case kViewports: return new AcDbViewportTable;
    case kRegApps: return new AcDbRegAppTable;
    default: return new AcDbDimStyleTable;
    }
}

} // namespace

ARX_DEFINE_MEMBERS(AcDbDatabase, AcRxObject, L"")

namespace {
bool g_keepObjectsUntilExit = false;
} // namespace

// There is no way back: from this call on, each database destroyed leaves its objects in memory.
void arx::db::DatabaseAccess::keepObjectsUntilExit() { g_keepObjectsUntilExit = true; }

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : m_impl(std::make_unique<Impl>())
{
    m_serial = g_nextSerial++;
    liveDatabases()[m_serial] = this;
    if (buildDefaultDrawing) {
        // Nothing can refuse the defaults of an empty database: every handle
        // is free and every table new.
        (void)addMissingDefaults();
        // Adding the defaults marks the database as modified, but a drawing nobody has touched yet
        // should not count as changed.
        m_modified = false;
    }
}

AcDbDatabase::~AcDbDatabase()
{
    // A copy, because an observer may remove itself while it is being told. The objects are still
    // there and the serial can still be looked up during these calls.
    auto observers = m_impl->observers;
    for (arx::DatabaseObserver* o : observers)
        o->databaseToBeDestroyed(this);
    liveDatabases().erase(m_serial);
    if (g_keepObjectsUntilExit) {
        // Reachable to the end, so that a leak check at exit sees no leak.
        static auto* kept = new std::vector<std::unique_ptr<Impl>>;
        kept->push_back(std::move(m_impl));
        return;
    }
    for (arx::ObjectStub* stub : m_impl->stubs.inOrder()) {
        if (AcDbObject* obj = stub->object) {
            // Both links are cut before the delete, so the object's destructor finds no stub, and
            // ids to objects already deleted read as invalid while the rest are torn down.
            obj->m_stub = nullptr;
            stub->object = nullptr;
            delete obj;
        }
    }
}

// ---- roots ----------------------------------------------------------------

template <class T>
Acad::ErrorStatus AcDbDatabase::openRoot(T*& obj, AcDbObjectId id, AcDb::OpenMode mode)
{
    // Cleared first so that a caller is not left with an old pointer when there is no such root,
    // as in a database built without the default drawing.
    obj = nullptr;
    if (id.isNull())
        return Acad::eNullObjectId;
    return acdbOpenObject(obj, id, mode);
}

// The type of the pointer passed in selects the overload and with it the table. As with other
// opened ObjectARX objects, the caller has to close the table.
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbBlockTable*& t, AcDb::OpenMode m)
{
    return openRoot(t, m_impl->tables[kBlocks], m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbLayerTable*& t, AcDb::OpenMode m)
{
    return openRoot(t, m_impl->tables[kLayers], m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbViewTable*& t, AcDb::OpenMode m)
{
    return openRoot(t, m_impl->tables[kViews], m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbViewportTable*& t, AcDb::OpenMode m)
{
    return openRoot(t, m_impl->tables[kViewports], m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbLinetypeTable*& t, AcDb::OpenMode m)
{
    return openRoot(t, m_impl->tables[kLinetypes], m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbTextStyleTable*& t, AcDb::OpenMode m)
{
    return openRoot(t, m_impl->tables[kTextStyles], m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbRegAppTable*& t, AcDb::OpenMode m)
{
    return openRoot(t, m_impl->tables[kRegApps], m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbDimStyleTable*& t, AcDb::OpenMode m)
{
    return openRoot(t, m_impl->tables[kDimStyles], m);
}
Acad::ErrorStatus AcDbDatabase::getSymbolTable(AcDbUCSTable*& t, AcDb::OpenMode m)
{
    return openRoot(t, m_impl->tables[kUcs], m);
}

// These ids are null until registerRoot has seen a table of the kind.
AcDbObjectId AcDbDatabase::blockTableId() const { return m_impl->tables[kBlocks]; }
AcDbObjectId AcDbDatabase::layerTableId() const { return m_impl->tables[kLayers]; }
AcDbObjectId AcDbDatabase::viewTableId() const { return m_impl->tables[kViews]; }
AcDbObjectId AcDbDatabase::viewportTableId() const { return m_impl->tables[kViewports]; }
AcDbObjectId AcDbDatabase::linetypeTableId() const { return m_impl->tables[kLinetypes]; }
AcDbObjectId AcDbDatabase::textStyleTableId() const { return m_impl->tables[kTextStyles]; }
AcDbObjectId AcDbDatabase::regAppTableId() const { return m_impl->tables[kRegApps]; }
AcDbObjectId AcDbDatabase::dimStyleTableId() const { return m_impl->tables[kDimStyles]; }
AcDbObjectId AcDbDatabase::UCSTableId() const { return m_impl->tables[kUcs]; }

Acad::ErrorStatus AcDbDatabase::getNamedObjectsDictionary(AcDbDictionary*& dict, AcDb::OpenMode mode)
{
    return openRoot(dict, m_impl->nod, mode);
}

AcDbObjectId AcDbDatabase::namedObjectsDictionaryId() const { return m_impl->nod; }

namespace {
// Looks the name up afresh on each call, so the answer follows changes in the table. Without the
// table the id stays null.
AcDbObjectId recordIn(AcDbObjectId tableId, const ACHAR* name)
{
    AcDbObjectId id;
    if (AcDbSymbolTable* t = arx::peekAs<AcDbSymbolTable>(tableId))
        t->getAt(name, id);
    return id;
}
} // namespace

AcDbObjectId AcDbDatabase::layerZero() const { return recordIn(m_impl->tables[kLayers], L"0"); }

// Until a current layer has been set, layer 0 stands in for it.
AcDbObjectId AcDbDatabase::clayer() const { return m_clayer.isNull() ? layerZero() : m_clayer; }

Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layerId)
{
    // Only a layer record of this same database will do; an id from another drawing is refused
    // even if it names a layer.
    if (!arx::peekAs<AcDbLayerTableRecord>(layerId) || layerId.database() != this)
        return Acad::eInvalidInput;
    m_clayer = layerId;
    return Acad::eOk;
}

AcDbObjectId AcDbDatabase::modelSpaceId() const { return recordIn(m_impl->tables[kBlocks], ACDB_MODEL_SPACE); }

AcDbObjectId AcDbDatabase::paperSpaceId() const { return recordIn(m_impl->tables[kBlocks], ACDB_PAPER_SPACE); }

// ---- adding objects -------------------------------------------------------

Acad::ErrorStatus AcDbDatabase::addWithHandle(AcDbObject* obj, const AcDbHandle& handle, AcDbObjectId& id)
{
    // The stub may exist already, made by getAcDbObjectId for a reference read before its object.
    // Filling that same stub makes the ids handed out earlier lead to the object.
    arx::ObjectStub* slot = &m_impl->stubs.findOrMake(handle.value());
    if (!slot->db) {
        slot->db = this;
        slot->handle = handle;
    }
    slot->object = obj;
    obj->m_stub = slot;
    // The object enters the database open for writing and is counted as open, so whoever adds it
    // has to close it.
    obj->m_writer = true;
    obj->m_readers = 0;
    obj->m_notifiers = 0;
    obj->m_modifiedSinceLoad = true;
    ++m_openCount;
    m_modified = true;
    // Keeps the seed above every handle added. With the seed at 20 and an object added under
    // handle 50 (hex), the seed becomes 51.
    if (m_handseed <= handle)
        m_handseed = handle + 1;
    id = arx::db::IdAccess::fromStub(slot);
    // Comes last, so that observers find the object with its stub, handle and open state in place.
    notifyAppended(obj);
    return Acad::eOk;
}

// Gives the object a fresh handle but no owner and no place as a root; addObjectWithHandle is the
// way in for those. If it is refused, the object remains the caller's.
Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* obj)
{
    if (!obj)
        return Acad::eNullObjectPointer;
    if (obj->m_stub)
        return Acad::eAlreadyInDb;
    return addWithHandle(obj, allocateHandle(), id);
}

Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& handle,
                                                Adesk::UInt32)
{
    id.setNull();
    if (handle.isNull())
        return Acad::eNullHandle;
    // A stub counts as found even while it holds no object, so success here does not mean that the
    // object can be opened.
    if (arx::ObjectStub* found = m_impl->stubs.find(handle.value())) {
        id = arx::db::IdAccess::fromStub(found);
        return Acad::eOk;
    }
    if (!createIfNotFound)
        return Acad::eUnknownHandle;
    // Makes an empty stub for an object still to come. Its id knows its handle and database, but
    // isValid stays false until addObjectWithHandle fills it.
    arx::ObjectStub& stub = m_impl->stubs.findOrMake(handle.value());
    stub.db = this;
    stub.handle = handle;
    id = arx::db::IdAccess::fromStub(&stub);
    // Otherwise the seed could remain at or below a handle that is already promised.
    reserveHandle(handle);
    return Acad::eOk;
}

void AcDbDatabase::registerRoot(AcDbObject* obj, AcDbObjectId id)
{
    int kind = tableKindOf(obj);
    if (kind >= 0) {
        // The first table of each kind becomes the root, and later ones do not displace it. The
        // first dictionary without an owner likewise becomes the named objects dictionary.
        if (m_impl->tables[kind].isNull())
            m_impl->tables[kind] = id;
        return;
    }
    if (AcDbDictionary::cast(obj) && m_impl->nod.isNull())
        m_impl->nod = id;
}

Acad::ErrorStatus AcDbDatabase::addObjectWithHandle(AcDbObject* obj, const AcDbHandle& handle, AcDbObjectId ownerId,
                                                    AcDbObjectId& id)
{
    id.setNull();
    if (!obj)
        return Acad::eNullObjectPointer;
    if (obj->m_stub)
        return Acad::eAlreadyInDb;
    if (handle.isNull())
        return Acad::eNullHandle;
    // Only a stub that holds an object blocks the handle; an empty one is a reference waiting for
    // this very object. An erased object still occupies its stub and so its handle.
    if (const arx::ObjectStub* found = m_impl->stubs.find(handle.value()); found && found->object)
        return Acad::eHandleExists;
    // All refusals up to here happen before anything is changed, so the object still belongs to
    // the caller.
    if (!ownerId.isNull() && ownerId.database() != this)
        return Acad::eWrongDatabase;
    if (const Acad::ErrorStatus es = addWithHandle(obj, handle, id); es != Acad::eOk)
        return es;
    obj->m_ownerId = ownerId;
    // Having no owner is what marks an object as a root.
    if (ownerId.isNull()) {
        registerRoot(obj, id);
        return Acad::eOk;
    }
    AcDbObject* owner = arx::peek(ownerId);
    // Block records take in entities, and symbol tables take in records of their own class. With
    // any other pairing the object still gets its owner id but is not listed by the owner.
    if (AcDbBlockTableRecord* btr = AcDbBlockTableRecord::cast(owner)) {
        if (AcDbEntity::cast(obj))
            btr->attach(id);
    } else if (AcDbSymbolTable* table = AcDbSymbolTable::cast(owner)) {
        if (obj->isKindOf(table->recordClass()))
            table->attach(id);
    }
    return Acad::eOk;
}

// Raises the seed past the handle when needed and does not lower it.
void AcDbDatabase::reserveHandle(const AcDbHandle& handle)
{
    if (m_handseed <= handle)
        m_handseed = handle + 1;
}

Acad::ErrorStatus AcDbDatabase::moveHandle(const AcDbHandle& from, const AcDbHandle& to)
{
    auto& stubs = m_impl->stubs;
    // An empty stub also makes the target handle taken, because ids may already point to it.
    if (to.isNull() || stubs.find(to.value()))
        return Acad::eHandleExists;
    arx::ObjectStub* stub = stubs.find(from.value());
    if (!stub)
        return Acad::eUnknownHandle;
    // The stub itself stays where it is (ids point at it); only its key and
    // its handle change.
    if (!stubs.rekey(from.value(), to.value()))
        return Acad::eHandleExists;
    // The key in the index and the handle in the stub must agree, since ids report the stub's. The
    // seed needs no change: allocateHandle steps over handles in use.
    stub->handle = to;
    return Acad::eOk;
}

AcDbHandle AcDbDatabase::allocateHandle()
{
    // The seed wraps to the null handle past a drawing's handle FFFFFFFFFFFFFFFF.
    while (m_handseed.isNull() || m_impl->stubs.find(m_handseed.value()))
        ++m_handseed;
    AcDbHandle h = m_handseed;
    // Moving on at once makes two calls in a row give different handles even if nothing is added
    // in between. A handle that goes unused leaves a gap.
    ++m_handseed;
    return h;
}

// A seed that is too low is raised to one past the largest handle in the index. With 2F (hex) the
// largest, asking for 10 gives 30; an empty database accepts anything from 1 up.
void AcDbDatabase::setHandseed(const AcDbHandle& seed)
{
    AcDbHandle least(1);
    if (!m_impl->stubs.empty())
        least = AcDbHandle(m_impl->stubs.largest() + 1);
    m_handseed = seed < least ? least : seed;
}

namespace {

// Adds a record to a table of the database during set-up, closed again,
// unless the table has one of that name already. eNullObjectId without the
// table; the status of the add when the database refuses the record (which
// is then deleted).
template <class Record>
[[nodiscard]] Acad::ErrorStatus addDefaultRecord(AcDbDatabase* db, AcDbObjectId tableId, const ACHAR* name)
{
    AcDbSymbolTable* table = arx::peekAs<AcDbSymbolTable>(tableId);
    if (!table)
        return Acad::eNullObjectId;
    AcDbObjectId id;
    if (table->getAt(name, id, true) == Acad::eOk)
        return Acad::eOk;
    // The record is named before it is added, so observers and the table meet it under its final
    // name.
    Record* rec = new Record;
    Acad::ErrorStatus es = rec->setName(name);
    if (es == Acad::eOk)
        es = arx::db::DatabaseAccess::addObjectWithHandle(*db, rec, arx::db::DatabaseAccess::allocateHandle(*db),
                                                          tableId, id);
    // Covers a refused name as well as a refused add; in both cases the record is still owned
    // here.
    if (es != Acad::eOk) {
        delete rec;
        return es;
    }
    // Ends the open-for-write state in which addWithHandle leaves a new object.
    rec->close();
    return Acad::eOk;
}

} // namespace

// Creates only what is absent, so it suits a drawing that already has some of its tables as well
// as an empty one. Tables come before records, because each record is added through its table's
// id.
Acad::ErrorStatus AcDbDatabase::addMissingDefaults()
{
    for (int kind = 0; kind < kTableKinds; ++kind) {
        // An id alone is not enough: it may lead to a stub whose object did not arrive, and then
        // the table is made anew.
        if (!m_impl->tables[kind].isNull() && arx::peek(m_impl->tables[kind]))
            continue;
        // registerRoot fills a slot only while it is null, so a leftover id would keep the new
        // table from becoming the root.
        m_impl->tables[kind].setNull();
        AcDbSymbolTable* table = makeTable(kind);
        AcDbObjectId id;
        // The null owner makes addObjectWithHandle register the table, which is what sets
        // tables[kind]; the local id is not used further.
        if (const Acad::ErrorStatus es = addObjectWithHandle(table, allocateHandle(), AcDbObjectId(), id);
            es != Acad::eOk) {
            delete table;
            return es;
        }
        table->close();
    }
    if (m_impl->nod.isNull() || !arx::peek(m_impl->nod)) {
        m_impl->nod.setNull();
        AcDbDictionary* nod = new AcDbDictionary;
        AcDbObjectId id;
        if (const Acad::ErrorStatus es = addObjectWithHandle(nod, allocateHandle(), AcDbObjectId(), id);
            es != Acad::eOk) {
            delete nod;
            return es;
        }
        nod->close();
    }
    // A braced list is evaluated from left to right, so new records take their handles in this
    // order. All of them are tried before the first failure is returned.
    const Acad::ErrorStatus statuses[] = {
        addDefaultRecord<AcDbBlockTableRecord>(this, m_impl->tables[kBlocks], ACDB_MODEL_SPACE),
        addDefaultRecord<AcDbBlockTableRecord>(this, m_impl->tables[kBlocks], ACDB_PAPER_SPACE),
        addDefaultRecord<AcDbLayerTableRecord>(this, m_impl->tables[kLayers], L"0"),
        addDefaultRecord<AcDbLinetypeTableRecord>(this, m_impl->tables[kLinetypes], L"ByBlock"),
        addDefaultRecord<AcDbLinetypeTableRecord>(this, m_impl->tables[kLinetypes], L"ByLayer"),
        addDefaultRecord<AcDbLinetypeTableRecord>(this, m_impl->tables[kLinetypes], L"Continuous"),
        addDefaultRecord<AcDbTextStyleTableRecord>(this, m_impl->tables[kTextStyles], L"Standard"),
        addDefaultRecord<AcDbRegAppTableRecord>(this, m_impl->tables[kRegApps], L"ACAD"),
        addDefaultRecord<AcDbDimStyleTableRecord>(this, m_impl->tables[kDimStyles], L"Standard"),
        addDefaultRecord<AcDbViewportTableRecord>(this, m_impl->tables[kViewports], L"*Active"),
    };
    for (const Acad::ErrorStatus es : statuses)
        if (es != Acad::eOk)
            return es;
    return Acad::eOk;
}

// ---- queries --------------------------------------------------------------

std::vector<AcDbObjectId> AcDbDatabase::objectIds(bool includeErased) const
{
    std::vector<AcDbObjectId> ids;
    ids.reserve(m_impl->stubs.size());
    for (arx::ObjectStub* stub : m_impl->stubs.inOrder()) {
        // Stubs without an object are references that were not filled, and they are left out even
        // when erased objects are wanted.
        if (stub->object && (includeErased || !stub->object->isErased()))
            ids.push_back(arx::db::IdAccess::fromStub(stub));
    }
    return ids;
}

int AcDbDatabase::openObjectCount() const { return m_openCount; }

AcDbObjectId AcDbDatabase::paperSpaceVportId() const
{
    // The recorded viewport counts only while its object is there and not erased. Otherwise the
    // first unerased viewport in paper space is used, in the order the block lists its entities.
    if (AcDbObject* vp = arx::peek(m_paperVport); vp && !vp->isErased())
        return m_paperVport;
    if (AcDbBlockTableRecord* ps = arx::peekAs<AcDbBlockTableRecord>(paperSpaceId())) {
        for (AcDbObjectId id : ps->entityIds()) {
            AcDbObject* e = arx::peek(id);
            // Compared by DXF name; the std::wstring makes it a comparison of text rather than of
            // pointers.
            if (e && !e->isErased() && std::wstring(arx::dxfNameOf(e)) == L"VIEWPORT")
                return id;
        }
    }
    return {};
}

Acad::ErrorStatus AcDbDatabase::updateExt(bool)
{
    auto spaceBox = [](AcDbObjectId spaceId) {
        AcDbExtents box;
        if (AcDbBlockTableRecord* space = arx::peekAs<AcDbBlockTableRecord>(spaceId)) {
            for (AcDbObjectId id : space->entityIds()) {
                AcDbEntity* e = arx::peekAs<AcDbEntity>(id);
                AcDbExtents ext;
                // An entity that cannot give its extents is passed over and does not fail the
                // whole update.
                if (e && !e->isErased() && e->getGeomExtents(ext) == Acad::eOk)
                    box.addExt(ext);
            }
        }
        return box;
    };
    AcDbExtents model = spaceBox(modelSpaceId());
    AcDbExtents paper = spaceBox(paperSpaceId());
    // For a space with nothing measurable, these are the corners of a freshly made AcDbExtents,
    // not of a real box.
    m_extmin = model.minPoint();
    m_extmax = model.maxPoint();
    m_pextmin = paper.minPoint();
    m_pextmax = paper.maxPoint();
    return Acad::eOk;
}

// ---- hooks ----------------------------------------------------------------

Acad::ErrorStatus AcDbDatabase::checkWriteAccess()
{
    const arx::WriteAccessHook& hook = writeHook();
    // With no hook set, writing is allowed.
    return hook ? hook(this) : Acad::eOk;
}

// Null and repeated registrations are ignored, so an observer is told once per event however often
// it was added. It has to be removed before it is destroyed, as only its pointer is kept.
void arx::db::DatabaseAccess::addObserver(AcDbDatabase& db, DatabaseObserver* observer)
{
    auto& v = db.m_impl->observers;
    if (observer && std::find(v.begin(), v.end(), observer) == v.end())
        v.push_back(observer);
}

// Removing an observer that is not registered does nothing.
void arx::db::DatabaseAccess::removeObserver(AcDbDatabase& db, DatabaseObserver* observer)
{
    auto& v = db.m_impl->observers;
    v.erase(std::remove(v.begin(), v.end(), observer), v.end());
}

namespace {

// Tells each observer of the moment: those of a copy, since an observer
// told may add or remove observers. The copy is on the stack for the few a
// database has, as it is told of every object added while a drawing is read.
template <typename Tell>
void tellObservers(const std::vector<arx::DatabaseObserver*>& observers, Tell tell)
{
    // Up to this many observers the copy needs no heap allocation. Either way, an observer removed
    // during a round is still told in it, and one added waits for the next event.
    constexpr std::size_t kFew = 8;
    if (observers.size() > kFew) {
        const std::vector<arx::DatabaseObserver*> copy = observers;
        for (arx::DatabaseObserver* o : copy)
            tell(o);
        return;
    }
    std::array<arx::DatabaseObserver*, kFew> few{};
    // Taken before the first call, since the list itself may grow or shrink during the calls.
    const std::size_t n = observers.size();
    std::copy(observers.begin(), observers.end(), few.begin());
    for (std::size_t i = 0; i < n; ++i)
        tell(few[i]);
}

} // namespace

void AcDbDatabase::notifyAppended(const AcDbObject* obj)
{
    tellObservers(m_impl->observers, [&](arx::DatabaseObserver* o) { o->objectAppended(this, obj); });
}

void AcDbDatabase::notifyModified(const AcDbObject* obj)
{
    tellObservers(m_impl->observers, [&](arx::DatabaseObserver* o) { o->objectModified(this, obj); });
}

void AcDbDatabase::notifyErased(const AcDbObject* obj, bool erased)
{
    tellObservers(m_impl->observers, [&](arx::DatabaseObserver* o) { o->objectErased(this, obj, erased); });
}

// ---- ids and handles ------------------------------------------------------

const AcDbObjectId AcDbObjectId::kNull;

// True for an erased object too, which keeps its stub; false for a null id and for a reference
// whose object has not arrived. Use isErased to tell the first case apart.
bool AcDbObjectId::isValid() const { return m_stub && m_stub->object; }

bool AcDbObjectId::isErased() const { return m_stub && m_stub->object && m_stub->object->isErased(); }

// Reads the stub rather than the object, so it also works for an id whose object is not there yet.
AcDbHandle AcDbObjectId::handle() const { return m_stub ? m_stub->handle : AcDbHandle(); }

AcDbDatabase* AcDbObjectId::database() const { return m_stub ? m_stub->db : nullptr; }

AcRxClass* AcDbObjectId::objectClass() const { return (m_stub && m_stub->object) ? m_stub->object->isA() : nullptr; }

// Orders by handle first. Ids from two databases can share a handle, and then the address of the
// database decides, through std::less because plain < on unrelated pointers has no guaranteed
// order. moveHandle changes where an id sorts, so an ordered container holding that id must not be
// relied on across the call.
bool AcDbObjectId::operator<(const AcDbObjectId& other) const
{
    AcDbHandle a = handle(), b = other.handle();
    if (a != b)
        return a < b;
    return std::less<const void*>()(database(), other.database());
}

// Reads hex digits in either case, without a prefix: "2F" gives 2, then 2 * 16 + 15 = 47. Null,
// empty or malformed text leaves m_value at its initial value.
AcDbHandle::AcDbHandle(const ACHAR* hex)
{
    if (!hex || !*hex)
        return;
    Adesk::UInt64 v = 0;
    int digits = 0;
    for (const ACHAR* p = hex; *p; ++p) {
        int d;
        if (*p >= L'0' && *p <= L'9')
            d = *p - L'0';
        else if (*p >= L'a' && *p <= L'f')
            d = *p - L'a' + 10;
        else if (*p >= L'A' && *p <= L'F')
            d = *p - L'A' + 10;
        else
            return;
        // Sixteen digits fill the 64 bits. Leading zeros count as well, so a longer text is
        // refused even if its value would fit.
        if (++digits > 16)
            return;
        v = (v << 4) | static_cast<Adesk::UInt64>(d);
    }
    // Set only after the whole text has passed, so a bad character late in the text does not leave
    // half a handle behind.
    m_value = v;
}

Acad::ErrorStatus AcDbHandle::getIntoAsciiBuffer(ACHAR* buffer, std::size_t length) const
{
    // Room for the 16 digits of a 64-bit value and one character more.
    ACHAR tmp[17];
    int n = 0;
    Adesk::UInt64 v = m_value;
    // Produces the digits from the lowest up, to be reversed below: 2F (hex) is stored as F, 2.
    // Running at least once makes the value 0 come out as "0".
    do {
        int d = static_cast<int>(v & 0xF);
        tmp[n++] = static_cast<ACHAR>(d < 10 ? L'0' + d : L'A' + d - 10);
        v >>= 4;
    } while (v);
    // The length includes the closing zero, so 2F needs 3. If the buffer is too small but has any
    // room, it is left as an empty string rather than a cut-off handle.
    if (!buffer || length < static_cast<std::size_t>(n) + 1) {
        if (buffer && length > 0)
            buffer[0] = 0;
        return Acad::eBufferTooSmall;
    }
    for (int i = 0; i < n; ++i)
        buffer[i] = tmp[n - 1 - i];
    buffer[n] = 0;
    return Acad::eOk;
}
