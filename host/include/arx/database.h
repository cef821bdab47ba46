// AcDbDatabase: one drawing's objects, symbol tables, dictionaries and
// header variables. The hooks through which the editor watches and guards it
// are the host's own (db/access.h).
//
// A database built with buildDefaultDrawing (the default) is a new drawing:
// the nine symbol tables, layer "0", the model and paper space block records,
// the "*Active" viewport, and the named-object dictionary. One built without
// is empty, for a reader that creates every object itself with its handle
// (the host-only DatabaseAccess::addObjectWithHandle, db/access.h) and then
// calls DatabaseAccess::addMissingDefaults.
//
// Databases are independent of each other. A database owns its objects and
// deletes them when it is destroyed; ids of a destroyed database are dead.
#pragma once

#include <cstdint>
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

namespace arx::db {
struct DatabaseAccess;
} // namespace arx::db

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

private:
    // The host's own calls, for the DXF layer and the editor; reached through
    // arx::db::DatabaseAccess (db/access.h), which gives their contracts.
    friend struct arx::db::DatabaseAccess;
    const std::wstring& dxfVersion() const { return m_version; }
    void setDxfVersion(const std::wstring& version) { m_version = version; }
    const std::wstring& codePage() const { return m_codePage; }
    void setCodePage(const std::wstring& codePage) { m_codePage = codePage; }
    const std::shared_ptr<arx::KeptTags>& keptHeader() const { return m_keptHeader; }
    void setKeptHeader(std::shared_ptr<arx::KeptTags> tags) { m_keptHeader = std::move(tags); }
    [[nodiscard]] Acad::ErrorStatus addObjectWithHandle(AcDbObject* obj, const AcDbHandle& handle, AcDbObjectId ownerId,
                                                        AcDbObjectId& id);
    void reserveHandle(const AcDbHandle& handle);
    AcDbHandle allocateHandle();
    [[nodiscard]] Acad::ErrorStatus moveHandle(const AcDbHandle& from, const AcDbHandle& to);
    [[nodiscard]] Acad::ErrorStatus addMissingDefaults();
    std::vector<AcDbObjectId> objectIds(bool includeErased = true) const;
    int openObjectCount() const;
    bool isModified() const { return m_modified; }
    void setSaved() { m_modified = false; }
    std::uint64_t serial() const { return m_serial; }

    friend class AcDbObject;
    friend struct arx::ObjectStub;
    friend struct arx::db::ObjectAccess;
    friend Acad::ErrorStatus acdbOpenObject(AcDbObject*&, AcDbObjectId, AcDb::OpenMode, bool, const AcRxClass*);
    struct Impl;

    [[nodiscard]] Acad::ErrorStatus checkWriteAccess();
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
