// AcDbObject's open protocol, identity and copying.
#include "arx/dbobject.h"

#include "arx/database.h"
#include "arx/dictionary.h"
#include "arx/entity.h"
#include "arx/symtab.h"
#include "internal.h"

namespace {
// The limit is tested before the count goes up, so the 256th simultaneous read open succeeds and
// the 257th gets eAtMaxReaders.
constexpr int kMaxReaders = 256;
}

ARX_DEFINE_MEMBERS(AcDbObject, AcRxObject, L"")

AcDbObject::AcDbObject() = default;

// The copy belongs to no database: the stub, owner and open counts are left at their defaults,
// since they describe the source's place and state. Kept tags are shared by pointer, and an erased
// source still yields a copy that is not erased.
AcDbObject::AcDbObject(const AcDbObject& other)
    : AcRxObject(other), m_keptTags(other.m_keptTags), m_erased(false), m_modifiedSinceLoad(true)
{}

AcDbObject::~AcDbObject()
{
    // A database deletes its objects after detaching them; an object deleted
    // by someone else while it is still the database's leaves its id naming
    // nothing rather than a dangling pointer.
    if (m_stub) {
        AcDbDatabase* db = m_stub->db;
        // Opens still held on this object leave the database's total with it; two readers and a
        // notifier take off 3.
        db->m_openCount -= m_readers + m_notifiers + (m_writer ? 1 : 0);
        m_stub->object = nullptr;
        m_stub = nullptr;
    }
}

AcDbObjectId AcDbObject::objectId() const { return arx::db::IdAccess::fromStub(m_stub); }

AcDbHandle AcDbObject::handle() const { return m_stub ? m_stub->handle : AcDbHandle(); }

AcDbDatabase* AcDbObject::database() const { return m_stub ? m_stub->db : nullptr; }

// Only the id is stored. Neither the old nor the new owner's list of members is touched here.
Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner)
{
    if (!isWriteEnabled())
        return Acad::eNotOpenForWrite;
    m_ownerId = owner;
    return Acad::eOk;
}

// Ends one open per call, taking the writer first, then a reader, then a notifier, since nothing
// records which caller holds which. With one reader and one notifier, the first close ends the
// read and the second the notification.
Acad::ErrorStatus AcDbObject::close()
{
    if (!m_stub)
        return Acad::eOk;
    AcDbDatabase* db = m_stub->db;
    if (m_writer) {
        // The write state ends before the observers are told, so they see the object already
        // closed.
        m_writer = false;
        --db->m_openCount;
        m_modifiedSinceLoad = true;
        db->m_modified = true;
        db->notifyModified(this);
        return Acad::eOk;
    }
    if (m_readers > 0) {
        --m_readers;
        --db->m_openCount;
        return Acad::eOk;
    }
    if (m_notifiers > 0) {
        --m_notifiers;
        --db->m_openCount;
        return Acad::eOk;
    }
    return Acad::eInvalidOpenState;
}

Acad::ErrorStatus AcDbObject::upgradeOpen()
{
    if (!m_stub)
        return Acad::eOk;
    if (m_writer)
        return Acad::eWasOpenForWrite;
    if (m_readers == 0)
        return Acad::eNotOpenForRead;
    // The caller's own read must be the only one, or others would be reading while the object
    // changes.
    if (m_readers > 1)
        return Acad::eHadMultipleReaders;
    Acad::ErrorStatus es = m_stub->db->checkWriteAccess();
    // A refusal leaves the reader count as it was, so the caller still holds its read open and
    // must close it.
    if (es != Acad::eOk)
        return es;
    // One open turns into another, so the database's open count stays the same.
    m_readers = 0;
    m_writer = true;
    return Acad::eOk;
}

// Counts as the end of a write: the change is marked and observers are told now. The later close
// ends a plain read and reports nothing more.
Acad::ErrorStatus AcDbObject::downgradeOpen()
{
    if (!m_stub)
        return Acad::eOk;
    if (!m_writer)
        return Acad::eNotOpenForWrite;
    AcDbDatabase* db = m_stub->db;
    m_writer = false;
    m_readers = 1;
    m_modifiedSinceLoad = true;
    db->m_modified = true;
    db->notifyModified(this);
    return Acad::eOk;
}

// An object of no database has no open state and can be written freely, which lets setters fill it
// before it is added.
bool AcDbObject::isWriteEnabled() const { return !m_stub || m_writer; }

// A notify open does not count as readable.
bool AcDbObject::isReadEnabled() const { return !m_stub || m_writer || m_readers > 0; }

bool AcDbObject::isNotifyEnabled() const { return m_notifiers > 0; }

bool AcDbObject::isErased() const { return m_erased; }

namespace {
// What a drawing cannot do without: its symbol tables, the named-object
// dictionary, layer "0", the current layer and the two spaces.
bool isIndispensable(const AcDbObject* obj, const AcDbDatabase* db)
{
    if (AcDbSymbolTable::cast(obj))
        return true;
    const AcDbObjectId id = obj->objectId();
    // The current layer is looked up at each call, so a layer other than "0" is protected only
    // while it is current.
    return id == db->namedObjectsDictionaryId() || id == db->layerZero() || id == db->clayer()
           || id == db->modelSpaceId() || id == db->paperSpaceId();
}
} // namespace

Acad::ErrorStatus AcDbObject::erase(bool erasing)
{
    if (!m_stub)
        return Acad::eNotInDatabase;
    if (!m_writer)
        return Acad::eNotOpenForWrite;
    if (m_erased == erasing)
        return erasing ? Acad::eWasErased : Acad::eWasNotErased;
    if (erasing && isIndispensable(this, m_stub->db))
        return Acad::eCannotBeErasedByCaller;
    // The object stays open for write, so its later close also reports a modification.
    arx::db::ObjectAccess::forceErase(this, erasing);
    return Acad::eOk;
}

AcRxObject* AcDbObject::clone() const { return copyObject(); }

Acad::ErrorStatus AcDbObject::assertWriteEnabled() const
{
    return isWriteEnabled() ? Acad::eOk : Acad::eNotOpenForWrite;
}

Acad::ErrorStatus AcDbObject::assertReadEnabled() const { return isReadEnabled() ? Acad::eOk : Acad::eNotOpenForRead; }

// Each failure returns before the database's count is raised and leaves obj null, so only a
// successful open needs a matching close.
Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased,
                                 const AcRxClass* cls)
{
    obj = nullptr;
    if (id.isNull())
        return Acad::eNullObjectId;
    AcDbObject* o = arx::db::IdAccess::stub(id)->object;
    if (!o)
        return Acad::eUnknownHandle;
    if (o->m_erased && !openErased)
        return Acad::eWasErased;
    if (cls && !o->isKindOf(cls))
        return Acad::eNotThatKindOfClass;
    AcDbDatabase* db = arx::db::IdAccess::stub(id)->db;
    switch (mode) {
    case AcDb::kForRead:
        if (o->m_writer)
            return Acad::eWasOpenForWrite;
        if (o->m_readers >= kMaxReaders)
            return Acad::eAtMaxReaders;
        ++o->m_readers;
        break;
    case AcDb::kForWrite: {
        if (o->m_writer)
            return Acad::eWasOpenForWrite;
        if (o->m_readers > 0)
            return Acad::eWasOpenForRead;
        // The hook is asked after the conflicts with other opens, so those are reported first and
        // the hook runs only for an open that could otherwise succeed.
        Acad::ErrorStatus es = db->checkWriteAccess();
        if (es != Acad::eOk)
            return es;
        o->m_writer = true;
        break;
    }
    // Allowed alongside readers or a writer, and without a limit.
    case AcDb::kForNotify: ++o->m_notifiers; break;
    default: return Acad::eInvalidOpenState;
    }
    ++db->m_openCount;
    obj = o;
    return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased)
{
    return acdbOpenObject(obj, id, mode, openErased, nullptr);
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode, bool openErased)
{
    entity = nullptr;
    AcDbObject* obj = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(obj, id, mode, openErased, AcDbEntity::desc());
    if (es == Acad::eNotThatKindOfClass)
        return Acad::eNotAnEntity;
    // The class check in acdbOpenObject makes this cast valid; after any other failure obj is null
    // and so is the result.
    entity = static_cast<AcDbEntity*>(obj);
    return es;
}

namespace arx {

void db::ObjectAccess::forceErase(AcDbObject* obj, bool erasing)
{
    obj->m_erased = erasing;
    // As on the platform, an erased object leaves the dictionary that names
    // it; an unerased one does not come back by itself.
    if (erasing) {
        // The owner is reached without opening it, so this works whatever its open state. An owner
        // of another kind casts to null and keeps its list, with the erased id still in it.
        if (AcDbDictionary* owner = arx::peekAs<AcDbDictionary>(obj->ownerId()))
            arx::db::DictionaryAccess::dropEntriesNaming(*owner, obj->objectId());
    }
    if (AcDbDatabase* db = obj->database()) {
        db->m_modified = true;
        db->notifyErased(obj, erasing);
    }
}

const ACHAR* dxfNameOf(const AcDbObject* obj)
{
    if (!obj)
        return L"";
    // The generic kinds come first because their name belongs to each object, while isA() can only
    // give one name for the whole class.
    if (const AcDbGenericEntity* e = AcDbGenericEntity::cast(obj))
        return e->genericDxfName();
    if (const AcDbGenericObject* o = AcDbGenericObject::cast(obj))
        return o->genericDxfName();
    return obj->isA()->dxfName();
}

} // namespace arx
