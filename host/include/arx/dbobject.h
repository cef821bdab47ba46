// AcDbObject, the base of everything a drawing database holds, and opening.
//
// Protocol: an object of a database is reached through its id with
// acdbOpenObject, used, and closed. Any number of readers, or one writer, may
// have it open at a time (kForNotify opens take no part in that exclusion).
// A new object made with `new` belongs to no database and counts as open for
// write; once added to a database (appendAcDbEntity, AcDbDictionary::setAt,
// AcDbSymbolTable::add) it is the database's, still open for write, and the
// adder closes it. The database owns and finally deletes its objects; an
// object of no database is deleted by whoever made it (close() leaves it
// alone).
//
// Writes go through a process-wide write-access hook (the host's own
// arx::setWriteAccessHook, db/access.h) so that an editor can refuse writes
// to an unlocked document.
#pragma once

#include <memory>

#include "arx/dbid.h"
#include "arx/rx.h"

namespace arx {
// Tags of an object that the host does not model, kept by the DXF layer so
// that they are written back. The DXF layer defines the type; here it is an
// opaque slot.
struct KeptTags;
} // namespace arx

namespace arx::db {
struct ObjectAccess;
} // namespace arx::db

class AcDbObject : public AcRxObject {
    ARX_DECLARE_MEMBERS(AcDbObject);

public:
    AcDbObject();
    ~AcDbObject() override;
    AcDbObject& operator=(const AcDbObject&) = delete;

    // The id; null for an object of no database.
    AcDbObjectId objectId() const;
    AcDbHandle handle() const;
    void getAcDbHandle(AcDbHandle& handle) const { handle = this->handle(); }
    AcDbObjectId ownerId() const { return m_ownerId; }
    // Only for objects of no database, or while loading; containers set their
    // members' owner themselves.
    Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
    // The database; null for an object of no database.
    AcDbDatabase* database() const;

    // Ends one open (read, write or notify). Closing after a write marks the
    // object modified and tells the database's observers. eOk also for an
    // object of no database (nothing happens to it).
    Acad::ErrorStatus close();
    // Turns the caller's read open into a write open. Fails with
    // eHadMultipleReaders when others read it too, eWasOpenForWrite when it is
    // already open for write, eNotOpenForRead when not open for read, or with
    // the write-access hook's refusal (the object stays open for read).
    Acad::ErrorStatus upgradeOpen();
    // Turns a write open back into a read open.
    Acad::ErrorStatus downgradeOpen();

    // An object of no database is always write-enabled.
    bool isWriteEnabled() const;
    bool isReadEnabled() const;
    bool isNotifyEnabled() const;
    bool isErased() const;
    // True while it belongs to no database.
    bool isNewObject() const { return m_stub == nullptr; }

    // Erases (true) or unerases (false); needs the object open for write.
    // eWasErased / eWasNotErased when it already is in that state. The object
    // stays in the database (its id keeps naming it); opens fail with
    // eWasErased unless they ask for erased objects. What the drawing cannot
    // do without (a symbol table, the named-object dictionary, layer "0",
    // the current layer, model and paper space) answers
    // eCannotBeErasedByCaller.
    Acad::ErrorStatus erase(bool erasing = true);

    // A copy of the object belonging to no database, open for write, with the
    // same properties and kept tags and no owner. Null for classes that do
    // not copy.
    AcRxObject* clone() const override;

protected:
    // Copies properties; the copy has no database, no owner and no open state.
    AcDbObject(const AcDbObject& other);
    // The copy behind clone(); classes that can be copied answer new T(*this).
    virtual AcDbObject* copyObject() const { return nullptr; }
    // eOk when the object may be changed / read now, else eNotOpenForWrite /
    // eNotOpenForRead.
    Acad::ErrorStatus assertWriteEnabled() const;
    Acad::ErrorStatus assertReadEnabled() const;

private:
    // The host's own calls, for the DXF layer and the database's containers;
    // reached through arx::db::ObjectAccess (db/access.h).
    friend struct arx::db::ObjectAccess;
    const std::shared_ptr<arx::KeptTags>& keptTags() const { return m_keptTags; }
    void setKeptTags(std::shared_ptr<arx::KeptTags> tags) { m_keptTags = std::move(tags); }
    bool isModifiedSinceLoad() const { return m_modifiedSinceLoad; }
    void setModifiedSinceLoad(bool modified) { m_modifiedSinceLoad = modified; }

    friend class AcDbDatabase;
    friend struct arx::ObjectStub;
    friend Acad::ErrorStatus acdbOpenObject(AcDbObject*&, AcDbObjectId, AcDb::OpenMode, bool, const AcRxClass*);

    arx::ObjectStub* m_stub = nullptr;
    AcDbObjectId m_ownerId;
    std::shared_ptr<arx::KeptTags> m_keptTags;
    int m_readers = 0;
    int m_notifiers = 0;
    bool m_writer = true; // a new object is open for write
    bool m_erased = false;
    bool m_modifiedSinceLoad = true;
};

// Opens the object with the id. Fails with eNullObjectId for the null id,
// eUnknownHandle for an id whose object is not there, eWasErased for an
// erased object unless openErased, eNotThatKindOfClass when `cls` is given
// and the object is not of it (or derived), eWasOpenForWrite / eWasOpenForRead
// on a reader/writer conflict, eAtMaxReaders past 256 readers, or with the
// write-access hook's refusal for a write open. obj is null on failure.
Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false,
                                 const AcRxClass* cls = nullptr);

// The same, accepting only objects of class T (or derived).
template <class T>
Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false)
{
    AcDbObject* o = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(o, id, mode, openErased, T::desc());
    obj = (es == Acad::eOk) ? static_cast<T*>(o) : nullptr;
    return es;
}

// The same, accepting any object / only entities (eNotAnEntity otherwise).
class AcDbEntity;
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& entity, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
