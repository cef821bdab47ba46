// Symbol tables, their records and iterators.
#include "arx/symtab.h"

#include <algorithm>
#include <utility>

#include "arx/database.h"
#include "arx/entity.h"
#include "internal.h"

// Defines the symbol tables, their records and the iterators over both tables and block contents.
// A table keeps its record ids in one list and looks names up through an index from the folded
// name to positions in that list, so lookups ignore case and still respect table order. The
// records hold the names themselves, which means that renaming one must pass through its owning
// table to keep that index right. Typed tables add only their record class and a typed getAt().
// Iterators walk a copy of the id list and share one cursor type that can step over erased
// objects.
ARX_DEFINE_MEMBERS(AcDbSymbolTableRecord, AcDbObject, L"")
ARX_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject, L"TABLE")
ARX_DEFINE_MEMBERS(AcDbLayerTableRecord, AcDbSymbolTableRecord, L"LAYER")
ARX_DEFINE_MEMBERS(AcDbBlockTableRecord, AcDbSymbolTableRecord, L"BLOCK_RECORD")
ARX_DEFINE_MEMBERS(AcDbAbstractViewTableRecord, AcDbSymbolTableRecord, L"")
ARX_DEFINE_MEMBERS(AcDbViewTableRecord, AcDbAbstractViewTableRecord, L"VIEW")
ARX_DEFINE_MEMBERS(AcDbViewportTableRecord, AcDbAbstractViewTableRecord, L"VPORT")
ARX_DEFINE_MEMBERS(AcDbLinetypeTableRecord, AcDbSymbolTableRecord, L"LTYPE")
ARX_DEFINE_MEMBERS(AcDbTextStyleTableRecord, AcDbSymbolTableRecord, L"STYLE")
ARX_DEFINE_MEMBERS(AcDbRegAppTableRecord, AcDbSymbolTableRecord, L"APPID")
ARX_DEFINE_MEMBERS(AcDbDimStyleTableRecord, AcDbSymbolTableRecord, L"DIMSTYLE")
ARX_DEFINE_MEMBERS(AcDbUCSTableRecord, AcDbSymbolTableRecord, L"UCS")

#define ARX_DEFINE_SYMBOL_TABLE(TABLE, RECORD)                                                                         \
    ARX_DEFINE_MEMBERS(TABLE, AcDbSymbolTable, L"TABLE")                                                               \
    AcRxClass* TABLE::recordClass() const { return RECORD::desc(); }                                                   \
    Acad::ErrorStatus TABLE::getAt(const ACHAR* name, RECORD*& record, AcDb::OpenMode mode, bool openErasedRecord)     \
        const                                                                                                          \
    {                                                                                                                  \
        record = nullptr;                                                                                              \
        AcDbObjectId id;                                                                                               \
        Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, id, openErasedRecord);                                     \
        if (es != Acad::eOk)                                                                                           \
            return es;                                                                                                 \
        return acdbOpenObject(record, id, mode, openErasedRecord);                                                     \
    }

ARX_DEFINE_SYMBOL_TABLE(AcDbLayerTable, AcDbLayerTableRecord)
ARX_DEFINE_SYMBOL_TABLE(AcDbBlockTable, AcDbBlockTableRecord)
ARX_DEFINE_SYMBOL_TABLE(AcDbViewTable, AcDbViewTableRecord)
ARX_DEFINE_SYMBOL_TABLE(AcDbViewportTable, AcDbViewportTableRecord)
ARX_DEFINE_SYMBOL_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord)
ARX_DEFINE_SYMBOL_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord)
ARX_DEFINE_SYMBOL_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord)
ARX_DEFINE_SYMBOL_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord)
ARX_DEFINE_SYMBOL_TABLE(AcDbUCSTable, AcDbUCSTableRecord)
#undef ARX_DEFINE_SYMBOL_TABLE

// ---- records --------------------------------------------------------------

AcDbSymbolTableRecord::AcDbSymbolTableRecord() = default;
AcDbSymbolTableRecord::~AcDbSymbolTableRecord() = default;

Acad::ErrorStatus AcDbSymbolTableRecord::getName(const ACHAR*& name) const
{
    // Hands out the record's own buffer, not a copy: the pointer must not be kept across a
    // setName().
    name = m_name.c_str();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name)
{
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (!name || !*name)
        return Acad::eInvalidSymbolTableName;
    // Null for a record that has no table as its owner, such as one not added yet. Its name is
    // then not compared with others here; AcDbSymbolTable::add() does that when the record goes
    // in.
    AcDbSymbolTable* table = arx::peekAs<AcDbSymbolTable>(ownerId());
    if (table) {
        // Finding the record itself is no conflict. Lookups ignore case, so changing "Walls" to
        // "WALLS" finds this same record and must be let through.
        AcDbObjectId other;
        if (table->getAt(name, other) == Acad::eOk && other != objectId())
            return Acad::eDuplicateRecordName;
    }
    // The new name must be in place before renamed() runs: the table reads it back from the record
    // and gets only the old one as an argument.
    std::wstring old = std::exchange(m_name, name);
    if (table)
        table->renamed(objectId(), old);
    return Acad::eOk;
}

// ---- tables ---------------------------------------------------------------

AcDbSymbolTable::AcDbSymbolTable() = default;
AcDbSymbolTable::~AcDbSymbolTable() = default;

// Enters a record in the list and both indexes. It reads the name through the id, so the record
// must already be in the database under its final name. The new position is the largest so far,
// which is why a plain push_back keeps its name bucket sorted.
void AcDbSymbolTable::attach(AcDbObjectId id)
{
    const std::size_t pos = m_records.size();
    m_records.push_back(id);
    // Positions are kept here and in the name buckets. Taking an id out of the middle of m_records
    // would shift those behind it and leave both indexes pointing at the wrong records.
    m_position.emplace(id, pos);
    if (const AcDbSymbolTableRecord* rec = arx::peekAs<AcDbSymbolTableRecord>(id))
        m_byName[arx::foldCase(rec->getName())].push_back(pos);
}

// Moves a record's position from the bucket of its old name to that of its present one. A change
// of case alone gives equal folded keys and leaves the index as it is.
void AcDbSymbolTable::renamed(AcDbObjectId id, const std::wstring& oldName)
{
    const auto at = m_position.find(id);
    const AcDbSymbolTableRecord* rec = arx::peekAs<AcDbSymbolTableRecord>(id);
    if (at == m_position.end() || !rec)
        return;
    std::wstring from = arx::foldCase(oldName);
    std::wstring to = arx::foldCase(rec->getName());
    if (from == to)
        return;
    const std::size_t pos = at->second;
    if (auto old = m_byName.find(from); old != m_byName.end()) {
        // Removes the entry whose value is pos, not the one at index pos. A bucket left empty goes
        // too, so find() can take a missing bucket to mean that no record has the name.
        std::erase(old->second, pos);
        if (old->second.empty())
            m_byName.erase(old);
    }
    // Positions grow with the table, so a sorted bucket is in table order.
    std::vector<std::size_t>& bucket = m_byName[std::move(to)];
    // Putting position 4 into the bucket {2, 7} gives {2, 4, 7}. An append would put it last, and
    // find() would then prefer position 7 to 4.
    bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), pos), pos);
}

// Several records may share a folded name when some are erased. The first live one in table order
// wins, even when erased ones are asked for and stand before it. An id that yields no record is
// passed over.
AcDbObjectId AcDbSymbolTable::find(const ACHAR* name, bool getErased) const
{
    const auto bucket = m_byName.find(arx::foldCase(name));
    if (bucket == m_byName.end())
        return AcDbObjectId();
    AcDbObjectId erasedMatch;
    for (std::size_t pos : bucket->second) {
        const AcDbObjectId rid = m_records[pos];
        const AcDbSymbolTableRecord* rec = arx::peekAs<AcDbSymbolTableRecord>(rid);
        if (!rec)
            continue;
        if (!rec->isErased())
            return rid;
        // Remembers only the first erased match and goes on, since a live record may still follow
        // in the bucket.
        if (erasedMatch.isNull())
            erasedMatch = rid;
    }
    return getErased ? erasedMatch : AcDbObjectId();
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErased) const
{
    // The id is cleared first, so a caller that overlooks the status holds a null id and not a
    // stale one.
    id.setNull();
    if (!name)
        return Acad::eInvalidKey;
    id = find(name, getErased);
    return id.isNull() ? Acad::eKeyNotFound : Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                         bool openErasedRecord) const
{
    record = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(name, id, openErasedRecord);
    if (es != Acad::eOk)
        return es;
    // The same flag governs the lookup and the opening, so an erased record found by name is also
    // opened as an erased one.
    return acdbOpenObject(record, id, mode, openErasedRecord);
}

bool AcDbSymbolTable::has(const ACHAR* name) const
{
    AcDbObjectId id;
    return getAt(name, id) == Acad::eOk;
}

// True only for a live record of this very table: erasing a record does not take its id out of
// m_position, hence the second test.
bool AcDbSymbolTable::has(AcDbObjectId id) const { return m_position.count(id) != 0 && !id.isErased(); }

// Makes a new record resident and enters it in this table. The checks all come before
// addAcDbObject(), so a record refused by one of them has not touched the database or the table.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* record)
{
    id.setNull();
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    AcDbDatabase* db = database();
    if (!db)
        return Acad::eNoDatabase;
    if (!record)
        return Acad::eNullObjectPointer;
    if (!record->isNewObject())
        return Acad::eAlreadyInDb;
    // recordClass() is the record type of the concrete table. This keeps, say, a linetype record
    // out of a layer table even when it is added through the base class.
    if (!record->isKindOf(recordClass()))
        return Acad::eWrongObjectType;
    if (!*record->getName())
        return Acad::eInvalidSymbolTableName;
    if (has(record->getName()))
        return Acad::eDuplicateRecordName;
    Acad::ErrorStatus es = db->addAcDbObject(id, record);
    if (es != Acad::eOk)
        return es;
    // Ownership is set only once the record is resident. attach() comes last because it looks the
    // record up by the id that addAcDbObject() has just given.
    arx::db::ObjectAccess::forceOwner(record, objectId());
    attach(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* record)
{
    AcDbObjectId id;
    return add(id, record);
}

Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning,
                                               bool skipDeleted) const
{
    // The constructor takes the ids by value, so the iterator has its own copy of the list:
    // records added later are not visited. The table keeps no pointer to the iterator; the caller
    // has to delete it.
    iterator = new AcDbSymbolTableIterator(m_records, skipDeleted, atBeginning);
    return Acad::eOk;
}

// ---- iterators ------------------------------------------------------------

namespace {
// An id with no object behind it counts as erased, so a cursor that skips erased objects steps
// over it as well.
bool isErasedId(AcDbObjectId id)
{
    AcDbObject* obj = arx::peek(id);
    return !obj || obj->isErased();
}
} // namespace

namespace arx {

void IdCursor::start(bool atBeginning, bool skipDeleted)
{
    m_skipDeleted = skipDeleted;
    // The position is signed so that -1 can mean "before the first". An empty list is done at once
    // either way: 0 is not below the size 0, and starting from the end gives -1.
    m_pos = atBeginning ? 0 : static_cast<long>(m_ids.size()) - 1;
    skip(atBeginning);
}

bool IdCursor::done() const { return m_pos < 0 || m_pos >= static_cast<long>(m_ids.size()); }

void IdCursor::skip(bool forward)
{
    // Goes on in the direction of travel until it meets a live object or leaves the list. With the
    // middle one of three ids erased, a step forward from 0 lands on 2, and a step back from 2
    // lands on 0.
    while (m_skipDeleted && !done() && isErasedId(m_ids[static_cast<std::size_t>(m_pos)]))
        m_pos += forward ? 1 : -1;
}

void IdCursor::step(bool forward, bool skipDeleted)
{
    m_skipDeleted = skipDeleted;
    // A finished cursor stays finished: stepping back after running off the end does not return to
    // the last id. Only start() sets it going again.
    if (!done())
        m_pos += forward ? 1 : -1;
    skip(forward);
}

// Leaves id as it was when the cursor is done.
Acad::ErrorStatus IdCursor::current(AcDbObjectId& id) const
{
    if (done())
        return Acad::eInvalidIndex;
    id = m_ids[static_cast<std::size_t>(m_pos)];
    return Acad::eOk;
}

} // namespace arx

AcDbSymbolTableIterator::AcDbSymbolTableIterator(std::vector<AcDbObjectId> ids, bool skipDeleted, bool atBeginning)
    : m_cursor(std::move(ids))
{
    // The cursor must be started here, since this is what puts it on the first id to visit, or on
    // the last when going backward.
    m_cursor.start(atBeginning, skipDeleted);
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                                     bool openErasedRecord) const
{
    record = nullptr;
    AcDbObjectId id;
    if (Acad::ErrorStatus es = getRecordId(id); es != Acad::eOk)
        return es;
    return acdbOpenObject(record, id, mode, openErasedRecord);
}

AcDbBlockTableRecordIterator::AcDbBlockTableRecordIterator(std::vector<AcDbObjectId> ids, bool skipDeleted,
                                                           bool atBeginning)
    : m_cursor(std::move(ids))
{
    m_cursor.start(atBeginning, skipDeleted);
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& entity, AcDb::OpenMode mode,
                                                          bool openErasedEntity) const
{
    entity = nullptr;
    AcDbObjectId id;
    if (Acad::ErrorStatus es = getEntityId(id); es != Acad::eOk)
        return es;
    return acdbOpenObject(entity, id, mode, openErasedEntity);
}

// ---- layer records --------------------------------------------------------

Acad::ErrorStatus AcDbLayerTableRecord::setColorIndex(Adesk::UInt16 index)
{
    // The condition lets through 1 to 255; 0 and 256 both fail it.
    return arx::setMember(this, m_color, index, index >= 1 && index <= 255);
}

Acad::ErrorStatus AcDbLayerTableRecord::setIsOff(bool value) { return arx::setMember(this, m_off, value); }
Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool value) { return arx::setMember(this, m_frozen, value); }
Acad::ErrorStatus AcDbLayerTableRecord::setIsLocked(bool value) { return arx::setMember(this, m_locked, value); }

Acad::ErrorStatus AcDbLayerTableRecord::setLinetypeName(const ACHAR* name)
{
    // The linetype is kept by name, and no linetype table is asked here whether it exists. A null
    // or empty name fails the condition.
    return arx::setMember(this, m_linetype, name, name && *name);
}

// ---- block records --------------------------------------------------------

AcDbBlockTableRecord::~AcDbBlockTableRecord() = default;

// The entity list is left out on purpose of ownership: an entity has one owner, so a copied record
// starts with no entities instead of listing those of the other block.
AcDbBlockTableRecord::AcDbBlockTableRecord(const AcDbBlockTableRecord& other)
    : AcDbSymbolTableRecord(other), m_origin(other.m_origin)
{}

AcDbObject* AcDbBlockTableRecord::copyObject() const { return new AcDbBlockTableRecord(*this); }

Acad::ErrorStatus AcDbBlockTableRecord::setOrigin(const AcGePoint3d& origin)
{
    return arx::setMember(this, m_origin, origin);
}

// Adds a new entity to the database, or moves a resident one here from its present block. Either
// way it ends up last in this block's order.
Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity)
{
    id.setNull();
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    AcDbDatabase* db = database();
    if (!db)
        return Acad::eNoDatabase;
    if (!entity)
        return Acad::eNullEntityPointer;
    if (!entity->isNewObject()) {
        // A resident entity can only move within its own database, since its id is kept and
        // belongs to that database.
        if (entity->database() != db)
            return Acad::eWrongDatabase;
        id = entity->objectId();
        // The entity leaves its old block before it is listed here, so it is never in two lists.
        // Appending one that this block already owns works too: it is taken out and put back at
        // the end.
        if (AcDbBlockTableRecord* old = arx::peekAs<AcDbBlockTableRecord>(entity->ownerId()))
            old->detach(id);
    } else {
        Acad::ErrorStatus es = db->addAcDbObject(id, entity);
        if (es != Acad::eOk)
            return es;
    }
    arx::db::ObjectAccess::forceOwner(entity, objectId());
    m_entities.push_back(id);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* entity)
{
    AcDbObjectId id;
    return appendAcDbEntity(id, entity);
}

// Takes out the first entry with this id and keeps the order of the rest; an id that is not listed
// changes nothing. The entity and its owner are not touched, so the caller must set the new owner.
void AcDbBlockTableRecord::detach(AcDbObjectId id)
{
    for (auto it = m_entities.begin(); it != m_entities.end(); ++it) {
        if (*it == id) {
            m_entities.erase(it);
            return;
        }
    }
}

Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning,
                                                    bool skipDeletedEntities) const
{
    iterator = new AcDbBlockTableRecordIterator(m_entities, skipDeletedEntities, atBeginning);
    return Acad::eOk;
}

bool AcDbBlockTableRecord::isLayout() const
{
    const std::wstring name = getName();
    auto startsWith = [&](const wchar_t* prefix) {
        std::wstring p(prefix);
        // The length is compared first, so a name shorter than the prefix cannot match. Model
        // space must match in full, while paper space matches by its beginning, which lets in
        // names with a number after it.
        return name.size() >= p.size() && arx::sameFolded(name.substr(0, p.size()), p.c_str());
    };
    return arx::sameFolded(name, ACDB_MODEL_SPACE) || startsWith(ACDB_PAPER_SPACE);
}

bool AcDbBlockTableRecord::isAnonymous() const
{
    const ACHAR* name = getName();
    // Layout blocks also begin with '*' and are ruled out here. An empty name is no problem:
    // name[0] is then the terminator.
    return name[0] == L'*' && !isLayout();
}

// ---- view records ---------------------------------------------------------

Acad::ErrorStatus AcDbAbstractViewTableRecord::setCenterPoint(const AcGePoint2d& value)
{
    return arx::setMember(this, m_center, value);
}
Acad::ErrorStatus AcDbAbstractViewTableRecord::setHeight(double value) { return arx::setMember(this, m_height, value); }
Acad::ErrorStatus AcDbAbstractViewTableRecord::setWidth(double value) { return arx::setMember(this, m_width, value); }
Acad::ErrorStatus AcDbAbstractViewTableRecord::setTarget(const AcGePoint3d& value)
{
    return arx::setMember(this, m_target, value);
}
// The vector is passed on with the length it was given, not normalised as AcDbMText::setNormal()
// does, so code that needs a unit direction must see to that itself.
Acad::ErrorStatus AcDbAbstractViewTableRecord::setViewDirection(const AcGeVector3d& value)
{
    return arx::setMember(this, m_direction, value);
}
Acad::ErrorStatus AcDbAbstractViewTableRecord::setViewTwist(double value)
{
    return arx::setMember(this, m_twist, value);
}
Acad::ErrorStatus AcDbAbstractViewTableRecord::setLensLength(double value)
{
    return arx::setMember(this, m_lens, value);
}
// Each corner is set on its own and not compared with the other. A caller that moves both may pass
// through a state where the lower left one lies beyond the upper right.
Acad::ErrorStatus AcDbViewportTableRecord::setLowerLeftCorner(const AcGePoint2d& value)
{
    return arx::setMember(this, m_lowerLeft, value);
}
Acad::ErrorStatus AcDbViewportTableRecord::setUpperRightCorner(const AcGePoint2d& value)
{
    return arx::setMember(this, m_upperRight, value);
}
