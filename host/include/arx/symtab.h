// Symbol tables and their records: layers, blocks, views, viewports, and the
// tables the host keeps without modelling much (linetypes, text styles,
// registered applications, dimension styles, coordinate systems).
//
// A table owns its records and finds them by name, compared without regard
// to letter case; erased records are left out unless asked for. A block
// table record owns its entities in the order they were appended.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "arx/dbobject.h"
#include "arx/ge.h"

class AcDbEntity;
class AcDbSymbolTableIterator;
class AcDbBlockTableRecordIterator;
namespace arx::db {
struct SymbolTableAccess;
} // namespace arx::db

class AcDbSymbolTableRecord : public AcDbObject {
    ARX_DECLARE_MEMBERS(AcDbSymbolTableRecord);

public:
    AcDbSymbolTableRecord();
    ~AcDbSymbolTableRecord() override;

    // The name; never null (empty for a new record).
    Acad::ErrorStatus getName(const ACHAR*& name) const;
    const ACHAR* getName() const { return m_name.c_str(); }
    // eInvalidSymbolTableName for a null or empty name; eDuplicateRecordName
    // when another record of the same table has it.
    Acad::ErrorStatus setName(const ACHAR* name);

protected:
    AcDbSymbolTableRecord(const AcDbSymbolTableRecord&) = default;

private:
    std::wstring m_name;
};

class AcDbSymbolTable : public AcDbObject {
    ARX_DECLARE_MEMBERS(AcDbSymbolTable);

public:
    AcDbSymbolTable();
    ~AcDbSymbolTable() override;

    // The record's id; eKeyNotFound when there is none (erased ones count only
    // with getErased), eInvalidKey for a null name.
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErased = false) const;
    Acad::ErrorStatus getIdAt(const ACHAR* name, AcDbObjectId& id, bool getErased = false) const
    {
        return getAt(name, id, getErased);
    }
    // Looks up and opens the record.
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                            bool openErasedRecord = false) const;
    bool has(const ACHAR* name) const;
    bool has(AcDbObjectId id) const;

    // Adds a record of no database (it stays open for write; the caller
    // closes it). Needs the table open for write and in a database.
    // eInvalidSymbolTableName for a record without a name,
    // eDuplicateRecordName for a name in use by a record that is not erased,
    // eWrongObjectType for a record of another table's kind.
    Acad::ErrorStatus add(AcDbSymbolTableRecord* record);
    Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* record);

    // Records in the order added; delete the iterator when done.
    Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning = true,
                                  bool skipDeleted = true) const;

private:
    // The records' ids in order, for the DXF layer; reached through
    // arx::db::SymbolTableAccess (db/access.h).
    friend struct arx::db::SymbolTableAccess;
    const std::vector<AcDbObjectId>& recordIds() const { return m_records; }
    // The class of record this table holds (add and the database check
    // records against it).
    virtual AcRxClass* recordClass() const = 0;

    friend class AcDbDatabase;
    friend class AcDbSymbolTableRecord;
    // Takes a loaded record into the table without checks.
    void attach(AcDbObjectId id);
    // Moves a record of the table from the old name's place in the index to
    // its new name's (a record not in the table is ignored).
    void renamed(AcDbObjectId id, const std::wstring& oldName);
    // The first record of the name in table order, erased ones only when
    // nothing else has it and they are asked for; null when none.
    AcDbObjectId find(const ACHAR* name, bool getErased) const;

    std::vector<AcDbObjectId> m_records;
    // The index by name: for each folded name, the positions in m_records
    // of the records that have it, in table order (erased records stay, as
    // they stay in m_records).
    std::unordered_map<std::wstring, std::vector<std::size_t>> m_byName;
    // Each record's position in m_records.
    std::unordered_map<AcDbObjectId, std::size_t> m_position;
};

namespace arx {
// A position in a list of ids that can pass over erased objects: what the
// record and entity iterators share.
class IdCursor {
public:
    explicit IdCursor(std::vector<AcDbObjectId> ids) : m_ids(std::move(ids)) {}
    void start(bool atBeginning, bool skipDeleted);
    bool done() const;
    void step(bool forward, bool skipDeleted);
    // eInvalidIndex when done.
    Acad::ErrorStatus current(AcDbObjectId& id) const;

private:
    void skip(bool forward);
    std::vector<AcDbObjectId> m_ids;
    long m_pos = 0;
    bool m_skipDeleted = true;
};
} // namespace arx

class AcDbSymbolTableIterator {
public:
    AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipDeleted, bool atBeginning);
    void start(bool atBeginning = true, bool skipDeleted = true) { m_cursor.start(atBeginning, skipDeleted); }
    bool done() const { return m_cursor.done(); }
    void step(bool forward = true, bool skipDeleted = true) { m_cursor.step(forward, skipDeleted); }
    Acad::ErrorStatus getRecordId(AcDbObjectId& id) const { return m_cursor.current(id); }
    Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                bool openErasedRecord = false) const;

private:
    arx::IdCursor m_cursor;
};

// Declares one table with its record class.
#define ARX_DECLARE_SYMBOL_TABLE(TABLE, RECORD)                                                                        \
    class TABLE : public AcDbSymbolTable {                                                                             \
        ARX_DECLARE_MEMBERS(TABLE);                                                                                    \
                                                                                                                       \
    public:                                                                                                            \
        TABLE() = default;                                                                                             \
        using AcDbSymbolTable::getAt;                                                                                  \
        Acad::ErrorStatus getAt(const ACHAR* name, RECORD*& record, AcDb::OpenMode mode,                               \
                                bool openErasedRecord = false) const;                                                  \
                                                                                                                       \
    private:                                                                                                           \
        AcRxClass* recordClass() const override;                                                                       \
    }

// ---- layers ---------------------------------------------------------------

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
    ARX_DECLARE_MEMBERS(AcDbLayerTableRecord);

public:
    AcDbLayerTableRecord() = default;

    // Colour index 1..255 (7 for a new layer).
    Adesk::UInt16 colorIndex() const { return m_color; }
    Acad::ErrorStatus setColorIndex(Adesk::UInt16 index);
    bool isOff() const { return m_off; }
    Acad::ErrorStatus setIsOff(bool off);
    bool isFrozen() const { return m_frozen; }
    Acad::ErrorStatus setIsFrozen(bool frozen);
    bool isLocked() const { return m_locked; }
    Acad::ErrorStatus setIsLocked(bool locked);
    // The linetype's name ("Continuous" for a new layer).
    const ACHAR* linetypeName() const { return m_linetype.c_str(); }
    Acad::ErrorStatus setLinetypeName(const ACHAR* name);

protected:
    AcDbObject* copyObject() const override { return new AcDbLayerTableRecord(*this); }
    AcDbLayerTableRecord(const AcDbLayerTableRecord&) = default;

private:
    Adesk::UInt16 m_color = 7;
    bool m_off = false;
    bool m_frozen = false;
    bool m_locked = false;
    std::wstring m_linetype = L"Continuous";
};

ARX_DECLARE_SYMBOL_TABLE(AcDbLayerTable, AcDbLayerTableRecord);

// ---- blocks ---------------------------------------------------------------

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
    ARX_DECLARE_MEMBERS(AcDbBlockTableRecord);

public:
    AcDbBlockTableRecord() = default;
    ~AcDbBlockTableRecord() override;

    // The base point that block references place at their position.
    AcGePoint3d origin() const { return m_origin; }
    Acad::ErrorStatus setOrigin(const AcGePoint3d& origin);

    // Appends an entity of no database (it stays open for write; the caller
    // closes it) or moves one of the same database out of its block into this
    // one. Needs the record open for write and in a database; eWrongDatabase
    // for an entity of another database, eNullEntityPointer for none.
    Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity);
    Acad::ErrorStatus appendAcDbEntity(AcDbEntity* entity);

    // The entities in order; delete the iterator when done.
    Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning = true,
                                  bool skipDeletedEntities = true) const;

    // True for model and paper space ("*Model_Space", "*Paper_Space" and the
    // further "*Paper_Space0"...).
    bool isLayout() const;
    bool isAnonymous() const;

protected:
    // A copy has the record's properties but no entities.
    AcDbObject* copyObject() const override;
    AcDbBlockTableRecord(const AcDbBlockTableRecord& other);

private:
    // The entity ids in order, erased ones included; reached through
    // arx::db::SymbolTableAccess (db/access.h).
    friend struct arx::db::SymbolTableAccess;
    const std::vector<AcDbObjectId>& entityIds() const { return m_entities; }

    friend class AcDbDatabase;
    friend class AcDbEntity;
    void attach(AcDbObjectId id) { m_entities.push_back(id); }
    void detach(AcDbObjectId id);

    AcGePoint3d m_origin;
    std::vector<AcDbObjectId> m_entities;
};

class AcDbBlockTableRecordIterator {
public:
    AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids, bool skipDeleted, bool atBeginning);
    void start(bool atBeginning = true, bool skipDeleted = true) { m_cursor.start(atBeginning, skipDeleted); }
    bool done() const { return m_cursor.done(); }
    void step(bool forward = true, bool skipDeleted = true) { m_cursor.step(forward, skipDeleted); }
    Acad::ErrorStatus getEntityId(AcDbObjectId& id) const { return m_cursor.current(id); }
    Acad::ErrorStatus getEntity(AcDbEntity*& entity, AcDb::OpenMode mode, bool openErasedEntity = false) const;

private:
    arx::IdCursor m_cursor;
};

ARX_DECLARE_SYMBOL_TABLE(AcDbBlockTable, AcDbBlockTableRecord);

// ---- views and viewports --------------------------------------------------

// What a view and a viewport record share: a view of the drawing seen from
// viewDirection towards target, its display centre (in the view's own
// display coordinates), height and width in drawing units, and its twist.
class AcDbAbstractViewTableRecord : public AcDbSymbolTableRecord {
    ARX_DECLARE_MEMBERS(AcDbAbstractViewTableRecord);

public:
    AcDbAbstractViewTableRecord() = default;

    AcGePoint2d centerPoint() const { return m_center; }
    Acad::ErrorStatus setCenterPoint(const AcGePoint2d& center);
    double height() const { return m_height; }
    Acad::ErrorStatus setHeight(double height);
    double width() const { return m_width; }
    Acad::ErrorStatus setWidth(double width);
    AcGePoint3d target() const { return m_target; }
    Acad::ErrorStatus setTarget(const AcGePoint3d& target);
    // From the target towards the viewer; +z for a plan view.
    AcGeVector3d viewDirection() const { return m_direction; }
    Acad::ErrorStatus setViewDirection(const AcGeVector3d& direction);
    double viewTwist() const { return m_twist; }
    Acad::ErrorStatus setViewTwist(double angle);
    double lensLength() const { return m_lens; }
    Acad::ErrorStatus setLensLength(double length);

protected:
    AcDbAbstractViewTableRecord(const AcDbAbstractViewTableRecord&) = default;

private:
    AcGePoint2d m_center;
    double m_height = 1.0;
    double m_width = 1.0;
    AcGePoint3d m_target;
    AcGeVector3d m_direction{0.0, 0.0, 1.0};
    double m_twist = 0.0;
    double m_lens = 50.0;
};

class AcDbViewTableRecord : public AcDbAbstractViewTableRecord {
    ARX_DECLARE_MEMBERS(AcDbViewTableRecord);

public:
    AcDbViewTableRecord() = default;
    bool isPaperspaceView() const { return m_paper; }
    void setIsPaperspaceView(bool paper) { m_paper = paper; }

protected:
    AcDbObject* copyObject() const override { return new AcDbViewTableRecord(*this); }
    AcDbViewTableRecord(const AcDbViewTableRecord&) = default;

private:
    bool m_paper = false;
};

ARX_DECLARE_SYMBOL_TABLE(AcDbViewTable, AcDbViewTableRecord);

// A model-space viewport configuration ("*Active" is the current one). Its
// window on the screen runs from lowerLeftCorner to upperRightCorner in
// fractions of the drawing window.
class AcDbViewportTableRecord : public AcDbAbstractViewTableRecord {
    ARX_DECLARE_MEMBERS(AcDbViewportTableRecord);

public:
    AcDbViewportTableRecord() = default;
    AcGePoint2d lowerLeftCorner() const { return m_lowerLeft; }
    Acad::ErrorStatus setLowerLeftCorner(const AcGePoint2d& p);
    AcGePoint2d upperRightCorner() const { return m_upperRight; }
    Acad::ErrorStatus setUpperRightCorner(const AcGePoint2d& p);

protected:
    AcDbObject* copyObject() const override { return new AcDbViewportTableRecord(*this); }
    AcDbViewportTableRecord(const AcDbViewportTableRecord&) = default;

private:
    AcGePoint2d m_lowerLeft{0.0, 0.0};
    AcGePoint2d m_upperRight{1.0, 1.0};
};

ARX_DECLARE_SYMBOL_TABLE(AcDbViewportTable, AcDbViewportTableRecord);

// ---- tables kept by name --------------------------------------------------
// Their records carry a name; everything else of them is kept by the DXF
// layer as tags.

#define ARX_DECLARE_NAMED_RECORD(RECORD)                                                                               \
    class RECORD : public AcDbSymbolTableRecord {                                                                      \
        ARX_DECLARE_MEMBERS(RECORD);                                                                                   \
                                                                                                                       \
    public:                                                                                                            \
        RECORD() = default;                                                                                            \
                                                                                                                       \
    protected:                                                                                                         \
        AcDbObject* copyObject() const override { return new RECORD(*this); }                                          \
        RECORD(const RECORD&) = default;                                                                               \
    }

ARX_DECLARE_NAMED_RECORD(AcDbLinetypeTableRecord);
ARX_DECLARE_SYMBOL_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord);
ARX_DECLARE_NAMED_RECORD(AcDbTextStyleTableRecord);
ARX_DECLARE_SYMBOL_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord);
ARX_DECLARE_NAMED_RECORD(AcDbRegAppTableRecord);
ARX_DECLARE_SYMBOL_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord);
ARX_DECLARE_NAMED_RECORD(AcDbDimStyleTableRecord);
ARX_DECLARE_SYMBOL_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord);
ARX_DECLARE_NAMED_RECORD(AcDbUCSTableRecord);
ARX_DECLARE_SYMBOL_TABLE(AcDbUCSTable, AcDbUCSTableRecord);
