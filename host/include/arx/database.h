// AcDbDatabase: one drawing's objects, symbol tables, dictionaries and
// header variables, and the hooks through which the editor watches it.
//
// A database built with buildDefaultDrawing (the default) is a new drawing:
// the nine symbol tables, layer "0", the model and paper space block records,
// the "*Active" viewport, and the named-object dictionary. One built without
// is empty, for a reader that creates every object itself with its handle
// (addObjectWithHandle) and then calls addMissingDefaults.
//
// Databases are independent of each other. A database owns its objects and
// deletes them when it is destroyed; ids of a destroyed database are dead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arx/dbobject.h"
#include "arx/ge.h"

class AcDbDictionary;
class AcDbSymbolTable;
class AcDbBlockTable;
class AcDbLayerTable;
class AcDbViewTable;
class AcDbViewportTable;
class AcDbLinetypeTable;
class AcDbTextStyleTable;
class AcDbRegAppTable;
class AcDbDimStyleTable;
class AcDbUCSTable;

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

// The live database with this serial (AcDbDatabase::serial), or null.
AcDbDatabase* databaseBySerial(std::uint64_t serial);

} // namespace arx

// Names of the model and paper space block records.
#define ACDB_MODEL_SPACE L"*Model_Space"
#define ACDB_PAPER_SPACE L"*Paper_Space"

class AcDbDatabase : public AcRxObject {
    ARX_DECLARE_MEMBERS(AcDbDatabase);

public:
    explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    ~AcDbDatabase() override;
    AcDbDatabase(const AcDbDatabase&) = delete;
    AcDbDatabase& operator=(const AcDbDatabase&) = delete;

    // Symbol tables, opened in the given mode (closed by the caller).
    Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& table, AcDb::OpenMode mode);
    Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& table, AcDb::OpenMode mode);
    Acad::ErrorStatus getSymbolTable(AcDbViewTable*& table, AcDb::OpenMode mode);
    Acad::ErrorStatus getSymbolTable(AcDbViewportTable*& table, AcDb::OpenMode mode);
    Acad::ErrorStatus getSymbolTable(AcDbLinetypeTable*& table, AcDb::OpenMode mode);
    Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& table, AcDb::OpenMode mode);
    Acad::ErrorStatus getSymbolTable(AcDbRegAppTable*& table, AcDb::OpenMode mode);
    Acad::ErrorStatus getSymbolTable(AcDbDimStyleTable*& table, AcDb::OpenMode mode);
    Acad::ErrorStatus getSymbolTable(AcDbUCSTable*& table, AcDb::OpenMode mode);
    AcDbObjectId blockTableId() const;
    AcDbObjectId layerTableId() const;
    AcDbObjectId viewTableId() const;
    AcDbObjectId viewportTableId() const;
    AcDbObjectId linetypeTableId() const;
    AcDbObjectId textStyleTableId() const;
    AcDbObjectId regAppTableId() const;
    AcDbObjectId dimStyleTableId() const;
    AcDbObjectId UCSTableId() const;

    // The root dictionary of named objects (opened; the caller closes it).
    Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& dict, AcDb::OpenMode mode);
    AcDbObjectId namedObjectsDictionaryId() const;

    // Well-known records: layer "0", the current layer, model space, paper
    // space. Null when the database has none (an empty one being loaded).
    AcDbObjectId layerZero() const;
    AcDbObjectId clayer() const;
    Acad::ErrorStatus setClayer(AcDbObjectId layerId);
    AcDbObjectId modelSpaceId() const;
    AcDbObjectId paperSpaceId() const;

    // Adds an object of no database with the next free handle; it stays open
    // for write and gets no owner (containers' add calls use this and then
    // set the owner). eAlreadyInDb for an object of a database.
    Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* obj);
    // The id of the object with the handle. With createIfNotFound, a handle
    // not yet in use gets an id naming nothing yet (a reader's forward
    // reference); a later addObjectWithHandle fills it. Otherwise
    // eUnknownHandle.
    Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& handle,
                                      Adesk::UInt32 xRefId = 0);

    // Header variables.
    bool tilemode() const { return m_tilemode; }
    void setTilemode(bool on) { m_tilemode = on; }
    AcGePoint3d extmin() const { return m_extmin; }
    AcGePoint3d extmax() const { return m_extmax; }
    AcGePoint3d pextmin() const { return m_pextmin; }
    AcGePoint3d pextmax() const { return m_pextmax; }
    void setExtmin(const AcGePoint3d& p) { m_extmin = p; }
    void setExtmax(const AcGePoint3d& p) { m_extmax = p; }
    void setPextmin(const AcGePoint3d& p) { m_pextmin = p; }
    void setPextmax(const AcGePoint3d& p) { m_pextmax = p; }
    // Recomputes extmin/extmax from model space and pextmin/pextmax from
    // paper space (erased entities and entities without extents left out).
    // A space without extents gets the empty box (1e20, 1e20, 1e20) to
    // (-1e20, -1e20, -1e20), as a new drawing has.
    Acad::ErrorStatus updateExt(bool doBestFit = false);
    // The paper-space viewport: the one set with setPaperSpaceVportId, else
    // the first VIEWPORT entity of paper space; null when there is none.
    AcDbObjectId paperSpaceVportId() const;
    void setPaperSpaceVportId(AcDbObjectId id) { m_paperVport = id; }
    // The next handle to be given out; never below one past the largest
    // handle in use. setHandseed ignores values that would go below it.
    AcDbHandle handseed() const { return m_handseed; }
    void setHandseed(const AcDbHandle& seed);

    // Host internal: the version and code page the drawing was read with
    // ("AC1032", "ANSI_936"); new drawings have "AC1032" and "ANSI_1252".
    const std::wstring& dxfVersion() const { return m_version; }
    void setDxfVersion(const std::wstring& version) { m_version = version; }
    const std::wstring& codePage() const { return m_codePage; }
    void setCodePage(const std::wstring& codePage) { m_codePage = codePage; }
    // Host internal: header variables the host does not model, kept by the
    // DXF layer.
    const std::shared_ptr<arx::KeptTags>& keptHeader() const { return m_keptHeader; }
    void setKeptHeader(std::shared_ptr<arx::KeptTags> tags) { m_keptHeader = std::move(tags); }

    // Host internal, for a reader: adds an object of no database under the
    // given handle, with the given owner (the null id for root objects).
    // eHandleExists when an object already has the handle, eNullHandle for
    // the null handle. The handseed moves past the handle. Containers take
    // their members in the order added: an entity owned by a loaded block
    // record is appended to it, a record owned by a loaded symbol table is
    // added to it; the first symbol table of each kind without an owner
    // becomes the database's table of that kind, and the first dictionary
    // without an owner the named-object dictionary. Dictionary entries are
    // set by the reader (AcDbDictionary::setAtId). The object stays open for
    // write; the reader closes it.
    Acad::ErrorStatus addObjectWithHandle(AcDbObject* obj, const AcDbHandle& handle, AcDbObjectId ownerId,
                                          AcDbObjectId& id);
    // Host internal: moves the handseed past a handle the reader keeps outside
    // any object (such as a block's BLOCK and ENDBLK entities).
    void reserveHandle(const AcDbHandle& handle);
    // Host internal: takes the next handle for something a writer must name
    // outside any object.
    AcDbHandle allocateHandle();
    // Host internal, after loading: creates whatever a new drawing has that
    // the loaded one lacks (tables, layer "0", model and paper space, the
    // "*Active" viewport, the named-object dictionary).
    Acad::ErrorStatus addMissingDefaults();

    // Host internal: ids of every object with an object behind it, in handle
    // order; erased objects only when asked.
    std::vector<AcDbObjectId> objectIds(bool includeErased = true) const;
    // Host internal: how many opens of this database's objects are not closed
    // (readers and writers each count once per open).
    int openObjectCount() const;
    // Host internal: true when an object was changed since the last
    // setSaved() (or since construction).
    bool isModified() const { return m_modified; }
    void setSaved() { m_modified = false; }
    // Host internal: a number naming this database, unique in the process and
    // never reused.
    std::uint64_t serial() const { return m_serial; }

    void addObserver(arx::DatabaseObserver* observer);
    void removeObserver(arx::DatabaseObserver* observer);

private:
    friend class AcDbObject;
    friend struct arx::ObjectStub;
    friend void arx::forceErase(AcDbObject*, bool);
    friend Acad::ErrorStatus acdbOpenObject(AcDbObject*&, AcDbObjectId, AcDb::OpenMode, bool, const AcRxClass*);
    struct Impl;

    Acad::ErrorStatus checkWriteAccess();
    void notifyAppended(const AcDbObject* obj);
    void notifyModified(const AcDbObject* obj);
    void notifyErased(const AcDbObject* obj, bool erased);
    Acad::ErrorStatus addWithHandle(AcDbObject* obj, const AcDbHandle& handle, AcDbObjectId& id);
    void registerRoot(AcDbObject* obj, AcDbObjectId id);
    template <class T>
    Acad::ErrorStatus openRoot(T*& obj, AcDbObjectId id, AcDb::OpenMode mode);

    std::unique_ptr<Impl> m_impl;
    std::uint64_t m_serial = 0;
    AcDbHandle m_handseed{1};
    bool m_tilemode = true;
    bool m_modified = false;
    AcGePoint3d m_extmin{1e20, 1e20, 1e20};
    AcGePoint3d m_extmax{-1e20, -1e20, -1e20};
    AcGePoint3d m_pextmin{1e20, 1e20, 1e20};
    AcGePoint3d m_pextmax{-1e20, -1e20, -1e20};
    AcDbObjectId m_paperVport;
    AcDbObjectId m_clayer;
    std::wstring m_version = L"AC1032";
    std::wstring m_codePage = L"ANSI_1252";
    std::shared_ptr<arx::KeptTags> m_keptHeader;
    int m_openCount = 0;
};
