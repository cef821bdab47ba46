// AcDbDictionary: named entries pointing at objects of the same database.
//
// Keys are compared without regard to letter case and kept as first given;
// iteration follows the order in which entries were added. A dictionary owns
// its entries: setAt adds a new object to the database under the dictionary.
// Erasing an entry's object takes its entry out of the dictionary for good:
// unerasing the object does not bring the entry back (setAt it again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "arx/dbobject.h"

class AcDbDictionaryIterator;
namespace arx::db {
struct DictionaryAccess;
} // namespace arx::db

class AcDbDictionary : public AcDbObject {
    ARX_DECLARE_MEMBERS(AcDbDictionary);

public:
    AcDbDictionary();
    ~AcDbDictionary() override;

    // The entry's id; eKeyNotFound when the key is missing (or its object
    // erased), eInvalidKey for a null key.
    Acad::ErrorStatus getAt(const ACHAR* key, AcDbObjectId& id) const;
    // Looks up and opens the entry's object.
    Acad::ErrorStatus getAt(const ACHAR* key, AcDbObject*& obj, AcDb::OpenMode mode) const;
    // The key of the entry naming the id; eKeyNotFound when none does.
    Acad::ErrorStatus nameAt(AcDbObjectId id, std::wstring& key) const;
    bool has(const ACHAR* key) const;
    bool has(AcDbObjectId id) const;
    Adesk::UInt32 numEntries() const;

    // Adds or replaces the entry (needs the dictionary open for write and in a
    // database: eNoDatabase otherwise). An object of no database is added to
    // the dictionary's database (it stays open for write; the caller closes
    // it), an object of the same database is moved under this dictionary, one
    // of another database is refused with eWrongDatabase. A replaced entry's
    // old object is erased. eInvalidKey for a null or empty key, eNullObjectPointer
    // for no object. On failure the object is untouched and still the caller's.
    Acad::ErrorStatus setAt(const ACHAR* key, AcDbObject* newValue, AcDbObjectId& retId);
    // Removes the entry without erasing its object (the object loses its
    // owner). eKeyNotFound when missing; needs the dictionary open for write.
    Acad::ErrorStatus remove(const ACHAR* key);
    Acad::ErrorStatus remove(const ACHAR* key, AcDbObjectId& returnId);
    Acad::ErrorStatus remove(AcDbObjectId id);
    // Renames an entry; false when oldName is missing or newName taken.
    bool setName(const ACHAR* oldName, const ACHAR* newName);

    // Entries in order; delete the iterator when done. The iterator reads a
    // snapshot of the entries taken now.
    AcDbDictionaryIterator* newIterator() const;

    // DXF's hard-owner flag (group 280), kept for writing back.
    bool isTreatElementsAsHard() const { return m_hard; }
    void setTreatElementsAsHard(bool hard) { m_hard = hard; }

protected:
    AcDbObject* copyObject() const override { return new AcDbDictionary(*this); }
    AcDbDictionary(const AcDbDictionary&) = default;

private:
    // The host's own calls, for the DXF layer and the database; reached
    // through arx::db::DictionaryAccess (db/access.h).
    friend struct arx::db::DictionaryAccess;
    [[nodiscard]] Acad::ErrorStatus setAtId(const ACHAR* key, AcDbObjectId id);
    const std::vector<std::pair<std::wstring, AcDbObjectId>>& entries() const { return m_entries; }
    void dropEntriesNaming(AcDbObjectId id);

    // The entry's position in m_entries; npos when the key is missing.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t indexOf(const ACHAR* key) const;
    std::size_t positionOf(std::uint64_t serial) const;
    void append(const ACHAR* key, AcDbObjectId id);
    void setIdAt(std::size_t pos, AcDbObjectId id);
    void renameAt(std::size_t pos, const ACHAR* key);
    void eraseAt(std::size_t pos);
    // The positions of the entries naming the id, in order.
    std::vector<std::size_t> positionsNaming(AcDbObjectId id) const;

    std::vector<std::pair<std::wstring, AcDbObjectId>> m_entries;
    // Beside each entry, a serial number given when it was added; serials grow
    // with the order of the entries, so an entry's position is found from its
    // serial by a binary search, and positions may shift as entries go.
    std::vector<std::uint64_t> m_serials;
    std::uint64_t m_nextSerial = 0;
    // The index: each folded key's entry serial, and the serials of the
    // entries naming each object.
    std::unordered_map<std::wstring, std::uint64_t> m_byKey;
    std::unordered_multimap<AcDbObjectId, std::uint64_t> m_byId;
    bool m_hard = false;
};

class AcDbDictionaryIterator {
public:
    explicit AcDbDictionaryIterator(std::vector<std::pair<std::wstring, AcDbObjectId>> entries);
    bool done() const;
    // Moves on; false when it went past the end.
    bool next();
    const ACHAR* name() const;
    AcDbObjectId objectId() const;
    Acad::ErrorStatus getObject(AcDbObject*& obj, AcDb::OpenMode mode);

private:
    std::vector<std::pair<std::wstring, AcDbObjectId>> m_entries;
    std::size_t m_pos = 0;
};
