// The drawing database's host-only calls: what the DXF layer, the editor and
// the database's own containers reach that the module's API leaves out.
//
// Each struct is the one friend of its platform class and forwards to the
// class's private members; the platform headers name the friend and nothing
// else. Host targets that link arxdb include this as "db/access.h"; the
// module cannot (it sees host/include only).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arx/database.h"
#include "arx/datatable.h"
#include "arx/dbents.h"
#include "arx/dbid.h"
#include "arx/dbobject.h"
#include "arx/dictionary.h"
#include "arx/symtab.h"

namespace arx {

// Consulted by every open for write and every upgradeOpen of an object of a
// database. A non-eOk answer refuses the write with that status (the editor
// answers eLockViolation for a document that is not locked). Without a hook
// every write is allowed.
using WriteAccessHook = std::function<Acad::ErrorStatus(AcDbDatabase*)>;
void setWriteAccessHook(WriteAccessHook hook);

// Told of changes to one database's objects. Calls come after the change; the
// object is passed as a pointer that may be read directly but not kept, and
// must not be opened or closed inside the call.
class DatabaseObserver {
public:
    virtual ~DatabaseObserver() = default;
    // A new object was added (it is still open for write by its adder; an
    // objectModified follows when the adder closes it).
    virtual void objectAppended(const AcDbDatabase* db, const AcDbObject* obj)
    {
        (void)db;
        (void)obj;
    }
    // An object opened for write was closed.
    virtual void objectModified(const AcDbDatabase* db, const AcDbObject* obj)
    {
        (void)db;
        (void)obj;
    }
    // erase(true) or erase(false) succeeded on the object.
    virtual void objectErased(const AcDbDatabase* db, const AcDbObject* obj, bool erased)
    {
        (void)db;
        (void)obj;
        (void)erased;
    }
    // The database is about to delete itself and its objects.
    virtual void databaseToBeDestroyed(const AcDbDatabase* db) { (void)db; }
};

// The DXF name the object is written with: its class's, or for generic
// objects and entities the name they were read with.
const ACHAR* dxfNameOf(const AcDbObject* obj);

// The live database with this serial (DatabaseAccess::serial), or null.
AcDbDatabase* databaseBySerial(std::uint64_t serial);

namespace db {

struct DatabaseAccess {
    // The version and code page the drawing was read with ("AC1032",
    // "ANSI_936"); new drawings have "AC1032" and "ANSI_1252".
    static const std::wstring& dxfVersion(const AcDbDatabase& db) { return db.dxfVersion(); }
    static void setDxfVersion(AcDbDatabase& db, const std::wstring& version) { db.setDxfVersion(version); }
    static const std::wstring& codePage(const AcDbDatabase& db) { return db.codePage(); }
    static void setCodePage(AcDbDatabase& db, const std::wstring& codePage) { db.setCodePage(codePage); }
    // Header variables the host does not model, kept by the DXF layer.
    static const std::shared_ptr<KeptTags>& keptHeader(const AcDbDatabase& db) { return db.keptHeader(); }
    static void setKeptHeader(AcDbDatabase& db, std::shared_ptr<KeptTags> tags) { db.setKeptHeader(std::move(tags)); }

    // For a process about to end: from now on a database destroyed tells
    // its observers as ever but frees none of its objects, which stay
    // reachable (from a list the databases hand them to) until the process
    // exits and its memory goes back at once. Nothing may use a database
    // after it is destroyed in any case; the host's main calls this once its
    // front end has finished, before modules are unloaded and documents
    // closed.
    static void keepObjectsUntilExit();

    // For a reader: adds an object of no database under the given handle,
    // with the given owner (the null id for root objects). eHandleExists when
    // an object already has the handle, eNullHandle for the null handle. The
    // handseed moves past the handle. Containers take their members in the
    // order added: an entity owned by a loaded block record is appended to
    // it, a record owned by a loaded symbol table is added to it; the first
    // symbol table of each kind without an owner becomes the database's table
    // of that kind, and the first dictionary without an owner the
    // named-object dictionary. Dictionary entries are set by the reader
    // (DictionaryAccess::setAtId). The object stays open for write; the
    // reader closes it.
    [[nodiscard]] static Acad::ErrorStatus addObjectWithHandle(AcDbDatabase& db, AcDbObject* obj,
                                                               const AcDbHandle& handle, AcDbObjectId ownerId,
                                                               AcDbObjectId& id)
    {
        return db.addObjectWithHandle(obj, handle, ownerId, id);
    }
    // Moves the handseed past a handle the reader keeps outside any object
    // (such as a block's BLOCK and ENDBLK entities).
    static void reserveHandle(AcDbDatabase& db, const AcDbHandle& handle) { db.reserveHandle(handle); }
    // Takes the next handle for something a writer must name outside any
    // object.
    static AcDbHandle allocateHandle(AcDbDatabase& db) { return db.allocateHandle(); }
    // Gives the object under handle `from` the handle `to`, for a reader that
    // named an object of its own making with a handle the file turns out to
    // use. Ids stay valid (they name the object, not the handle).
    // eHandleExists when `to` is taken or null, eUnknownHandle when nothing
    // has `from`.
    [[nodiscard]] static Acad::ErrorStatus moveHandle(AcDbDatabase& db, const AcDbHandle& from, const AcDbHandle& to)
    {
        return db.moveHandle(from, to);
    }
    // After loading: creates whatever a new drawing has that the loaded one
    // lacks (tables, layer "0", model and paper space, the "*Active"
    // viewport, the named-object dictionary).
    [[nodiscard]] static Acad::ErrorStatus addMissingDefaults(AcDbDatabase& db) { return db.addMissingDefaults(); }

    // Ids of every object with an object behind it, in handle order; erased
    // objects only when asked.
    static std::vector<AcDbObjectId> objectIds(const AcDbDatabase& db, bool includeErased = true)
    {
        return db.objectIds(includeErased);
    }
    // How many opens of this database's objects are not closed (readers and
    // writers each count once per open).
    static int openObjectCount(const AcDbDatabase& db) { return db.openObjectCount(); }
    // True when an object was changed since the last setSaved (or since
    // construction).
    static bool isModified(const AcDbDatabase& db) { return db.isModified(); }
    static void setSaved(AcDbDatabase& db) { db.setSaved(); }
    // A number naming this database, unique in the process and never reused.
    static std::uint64_t serial(const AcDbDatabase& db) { return db.serial(); }

    // Adds an observer of the database's changes (once; adding it again does
    // nothing) and takes it out again. The observer is not owned.
    static void addObserver(AcDbDatabase& db, DatabaseObserver* observer);
    static void removeObserver(AcDbDatabase& db, DatabaseObserver* observer);
};

struct ObjectAccess {
    // The DXF layer's kept tags (shared between an object and its clones;
    // the DXF layer treats them as read-only).
    static const std::shared_ptr<KeptTags>& keptTags(const AcDbObject& obj) { return obj.keptTags(); }
    static void setKeptTags(AcDbObject& obj, std::shared_ptr<KeptTags> tags) { obj.setKeptTags(std::move(tags)); }
    // Set when a write open is closed (and for new objects), cleared by the
    // DXF reader after loading.
    static bool isModifiedSinceLoad(const AcDbObject& obj) { return obj.isModifiedSinceLoad(); }
    static void setModifiedSinceLoad(AcDbObject& obj, bool modified) { obj.setModifiedSinceLoad(modified); }

    // Marks an object erased or not and tells the observers, without the
    // open protocol (a dictionary replacing an entry erases the old object
    // this way).
    static void forceErase(AcDbObject* obj, bool erasing);
    // Sets the owner of a database object without the open protocol.
    static void forceOwner(AcDbObject* obj, AcDbObjectId owner) { obj->m_ownerId = owner; }
};

struct IdAccess {
    // The record behind the id (null for the null id), and back.
    static ObjectStub* stub(AcDbObjectId id) { return id.m_stub; }
    static AcDbObjectId fromStub(ObjectStub* stub) { return AcDbObjectId(stub); }
};

struct DictionaryAccess {
    // For a reader: sets an entry to an id without opening or adding anything
    // (the object may not be loaded yet) and without changing its owner.
    [[nodiscard]] static Acad::ErrorStatus setAtId(AcDbDictionary& dict, const ACHAR* key, AcDbObjectId id)
    {
        return dict.setAtId(key, id);
    }
    // The entries in order, also those whose object is not loaded (yet).
    static const std::vector<std::pair<std::wstring, AcDbObjectId>>& entries(const AcDbDictionary& dict)
    {
        return dict.entries();
    }
    // Takes out every entry naming the id (its object was erased).
    static void dropEntriesNaming(AcDbDictionary& dict, AcDbObjectId id) { dict.dropEntriesNaming(id); }
};

struct DataTableAccess {
    // Room for `rows` rows of the table's columns, made at once (a reader
    // that knows how many rows follow).
    static void reserveRows(AcDbDataTable& table, std::size_t rows)
    {
        table.m_cells.reserve(rows * table.m_columns.size());
    }
};

struct SymbolTableAccess {
    // The records' ids in order, erased ones included.
    static const std::vector<AcDbObjectId>& recordIds(const AcDbSymbolTable& table) { return table.recordIds(); }
    // The block's entity ids in order, erased ones included.
    static const std::vector<AcDbObjectId>& entityIds(const AcDbBlockTableRecord& block) { return block.entityIds(); }
};

struct PolylineAccess {
    // The handle of the DXF SEQEND that ends the polyline's vertices.
    static AcDbHandle seqendHandle(const AcDb2dPolyline& pline) { return pline.m_seqend; }
    static AcDbHandle seqendHandle(const AcDb3dPolyline& pline) { return pline.m_seqend; }
    static void setSeqendHandle(AcDb2dPolyline& pline, const AcDbHandle& handle) { pline.m_seqend = handle; }
    static void setSeqendHandle(AcDb3dPolyline& pline, const AcDbHandle& handle) { pline.m_seqend = handle; }
};

} // namespace db
} // namespace arx
