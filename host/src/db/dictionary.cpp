// AcDbDictionary: ordered, case-insensitive named entries.
#include "arx/dictionary.h"

#include <algorithm>

#include "arx/database.h"
#include "internal.h"

ARX_DEFINE_MEMBERS(AcDbDictionary, AcDbObject, L"DICTIONARY")

AcDbDictionary::AcDbDictionary() = default;
AcDbDictionary::~AcDbDictionary() = default;

namespace {
bool isLive(AcDbObjectId id)
{
    AcDbObject* obj = arx::peek(id);
    return obj && !obj->isErased();
}
} // namespace

// Entries are found through serial numbers, not positions. m_serials runs parallel to m_entries
// and stays ascending, because append() adds rising numbers at the back and eraseAt() keeps the
// order, so a binary search works. With serials 4, 7, 9, erasing the middle entry moves 9 to
// position 1 without any change to the key and id maps.
std::size_t AcDbDictionary::positionOf(std::uint64_t serial) const
{
    const auto at = std::lower_bound(m_serials.begin(), m_serials.end(), serial);
    return at != m_serials.end() && *at == serial ? static_cast<std::size_t>(at - m_serials.begin()) : npos;
}

// Finds the entry whatever the state of its object; callers that care about erased objects test
// isLive() themselves.
std::size_t AcDbDictionary::indexOf(const ACHAR* key) const
{
    if (!key)
        return npos;
    const auto at = m_byKey.find(arx::foldCase(key));
    return at == m_byKey.end() ? npos : positionOf(at->second);
}

std::vector<std::size_t> AcDbDictionary::positionsNaming(AcDbObjectId id) const
{
    std::vector<std::size_t> positions;
    const auto [first, last] = m_byId.equal_range(id);
    for (auto it = first; it != last; ++it) {
        if (const std::size_t pos = positionOf(it->second); pos != npos)
            positions.push_back(pos);
    }
    // The map yields matches in no useful order. Callers rely on ascending positions: nameAt()
    // takes the first, and the erasing loops run from the back.
    std::sort(positions.begin(), positions.end());
    return positions;
}

// The key must not be present yet. emplace() on m_byKey would keep the old mapping, and the new
// entry could not be found by its key. Both callers check indexOf() first.
void AcDbDictionary::append(const ACHAR* key, AcDbObjectId id)
{
    const std::uint64_t serial = m_nextSerial++;
    m_entries.emplace_back(key, id);
    m_serials.push_back(serial);
    m_byKey.emplace(arx::foldCase(key), serial);
    m_byId.emplace(id, serial);
}

void AcDbDictionary::setIdAt(std::size_t pos, AcDbObjectId id)
{
    auto& entry = m_entries[pos];
    const std::uint64_t serial = m_serials[pos];
    const auto [first, last] = m_byId.equal_range(entry.second);
    for (auto it = first; it != last; ++it) {
        // Several entries can name the same id, so the one to drop from the id map is picked by
        // its serial.
        if (it->second == serial) {
            m_byId.erase(it);
            break;
        }
    }
    entry.second = id;
    m_byId.emplace(id, serial);
}

void AcDbDictionary::renameAt(std::size_t pos, const ACHAR* key)
{
    auto& entry = m_entries[pos];
    // The old key goes out before the new one goes in. For a change of case such as "abc" to "ABC"
    // both fold to the same key, and the reverse order would delete the mapping just made.
    m_byKey.erase(arx::foldCase(entry.first));
    entry.first = key;
    m_byKey[arx::foldCase(entry.first)] = m_serials[pos];
}

void AcDbDictionary::eraseAt(std::size_t pos)
{
    const std::uint64_t serial = m_serials[pos];
    const auto& entry = m_entries[pos];
    // Both maps are cleaned while the entry still exists, since its key and id are needed to find
    // their records.
    m_byKey.erase(arx::foldCase(entry.first));
    const auto [first, last] = m_byId.equal_range(entry.second);
    for (auto it = first; it != last; ++it) {
        if (it->second == serial) {
            m_byId.erase(it);
            break;
        }
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
    m_serials.erase(m_serials.begin() + static_cast<std::ptrdiff_t>(pos));
}

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObjectId& id) const
{
    id.setNull();
    if (!key)
        return Acad::eInvalidKey;
    const std::size_t i = indexOf(key);
    // An entry whose object is erased is reported as not found, though it stays in the list.
    if (i == npos || !isLive(m_entries[i].second))
        return Acad::eKeyNotFound;
    id = m_entries[i].second;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObject*& obj, AcDb::OpenMode mode) const
{
    obj = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(key, id);
    if (es != Acad::eOk)
        return es;
    return acdbOpenObject(obj, id, mode);
}

Acad::ErrorStatus AcDbDictionary::nameAt(AcDbObjectId id, std::wstring& key) const
{
    const std::vector<std::size_t> positions = positionsNaming(id);
    if (positions.empty() || !isLive(id))
        return Acad::eKeyNotFound;
    key = m_entries[positions.front()].first;
    return Acad::eOk;
}

bool AcDbDictionary::has(const ACHAR* key) const
{
    AcDbObjectId id;
    return getAt(key, id) == Acad::eOk;
}

bool AcDbDictionary::has(AcDbObjectId id) const
{
    std::wstring key;
    return nameAt(id, key) == Acad::eOk;
}

// Counts live entries by walking the whole list, so the result can be smaller than
// m_entries.size().
Adesk::UInt32 AcDbDictionary::numEntries() const
{
    Adesk::UInt32 n = 0;
    for (const auto& entry : m_entries)
        n += isLive(entry.second) ? 1 : 0;
    return n;
}

// Stores an object under a key, adding it to the database if it has no id yet. The dictionary
// becomes its owner, and an object previously stored under that key is erased. The argument checks
// come before any change.
Acad::ErrorStatus AcDbDictionary::setAt(const ACHAR* key, AcDbObject* newValue, AcDbObjectId& retId)
{
    retId.setNull();
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    AcDbDatabase* db = database();
    if (!db)
        return Acad::eNoDatabase;
    if (!key || !*key)
        return Acad::eInvalidKey;
    if (!newValue)
        return Acad::eNullObjectPointer;
    if (newValue == this)
        return Acad::eInvalidInput;

    AcDbObjectId id = newValue->objectId();
    if (!id.isNull()) {
        if (id.database() != db)
            return Acad::eWrongDatabase;
        // Moving an entry: take it out of the dictionary that held it.
        if (AcDbDictionary* old = arx::peekAs<AcDbDictionary>(newValue->ownerId()); old && old != this) {
            if (const std::vector<std::size_t> positions = old->positionsNaming(id); !positions.empty())
                old->eraseAt(positions.front());
        }
    } else {
        Acad::ErrorStatus es = db->addAcDbObject(id, newValue);
        if (es != Acad::eOk)
            return es;
    }
    // Ownership is set after the object has an id and has left its old dictionary, because the
    // lookup of that dictionary uses the old owner.
    arx::db::ObjectAccess::forceOwner(newValue, objectId());

    // An object is named by one key only: drop any other entry naming it.
    const std::vector<std::size_t> naming = positionsNaming(id);
    // Runs from the highest position down, since each erase shifts the later entries.
    for (auto it = naming.rbegin(); it != naming.rend(); ++it) {
        if (!arx::sameFolded(m_entries[*it].first, key))
            eraseAt(*it);
    }
    // Looked up after the erasures above, which may have moved the entry.
    const std::size_t i = indexOf(key);
    if (i != npos) {
        if (m_entries[i].second != id) {
            AcDbObject* old = arx::peek(m_entries[i].second);
            // The entry is switched to the new id before the old object is erased, so it no longer
            // names that object by then. The entry keeps its position and the spelling of its key.
            setIdAt(i, id);
            if (old && !old->isErased())
                arx::db::ObjectAccess::forceErase(old, true);
        }
    } else {
        append(key, id);
    }
    retId = id;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key, AcDbObjectId& returnId)
{
    returnId.setNull();
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk)
        return es;
    if (!key)
        return Acad::eInvalidKey;
    const std::size_t i = indexOf(key);
    if (i == npos || !isLive(m_entries[i].second))
        return Acad::eKeyNotFound;
    // The id is copied out first, as the entry is gone after eraseAt(). The owner is cleared just
    // when it is still this dictionary, so an object owned elsewhere keeps its owner.
    returnId = m_entries[i].second;
    eraseAt(i);
    if (AcDbObject* obj = arx::peek(returnId); obj && obj->ownerId() == objectId())
        arx::db::ObjectAccess::forceOwner(obj, AcDbObjectId());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key)
{
    AcDbObjectId id;
    return remove(key, id);
}

// Removes the first live entry naming the id, going through its key.
Acad::ErrorStatus AcDbDictionary::remove(AcDbObjectId id)
{
    std::wstring key;
    if (nameAt(id, key) != Acad::eOk)
        return Acad::eKeyNotFound;
    return remove(key.c_str());
}

bool AcDbDictionary::setName(const ACHAR* oldName, const ACHAR* newName)
{
    if (!isWriteEnabled() || !newName || !*newName)
        return false;
    const std::size_t i = indexOf(oldName);
    if (i == npos)
        return false;
    const std::size_t j = indexOf(newName);
    // Finding the entry itself under the new name is allowed, so a rename can change just the
    // case.
    if (j != npos && j != i)
        return false;
    renameAt(i, newName);
    return true;
}

// The iterator gets its own copy of the live keys and ids, so later changes to the dictionary do
// not disturb it or show up in it. The caller owns the returned object.
AcDbDictionaryIterator* AcDbDictionary::newIterator() const
{
    std::vector<std::pair<std::wstring, AcDbObjectId>> live;
    for (const auto& entry : m_entries) {
        if (isLive(entry.second))
            live.push_back(entry);
    }
    return new AcDbDictionaryIterator(std::move(live));
}

void AcDbDictionary::dropEntriesNaming(AcDbObjectId id)
{
    const std::vector<std::size_t> positions = positionsNaming(id);
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        eraseAt(*it);
}

// Edits the entry alone: unlike setAt(), it changes no owner and does not erase the object whose
// id it replaces.
Acad::ErrorStatus AcDbDictionary::setAtId(const ACHAR* key, AcDbObjectId id)
{
    if (!key || !*key)
        return Acad::eInvalidKey;
    const std::size_t i = indexOf(key);
    if (i != npos)
        setIdAt(i, id);
    else
        append(key, id);
    return Acad::eOk;
}

AcDbDictionaryIterator::AcDbDictionaryIterator(std::vector<std::pair<std::wstring, AcDbObjectId>> entries)
    : m_entries(std::move(entries))
{}

bool AcDbDictionaryIterator::done() const { return m_pos >= m_entries.size(); }

// Steps on and tells whether there is a current entry. With two entries, calls from position 0
// return true, then false; further calls stay at the end.
bool AcDbDictionaryIterator::next()
{
    if (m_pos < m_entries.size())
        ++m_pos;
    return !done();
}

const ACHAR* AcDbDictionaryIterator::name() const { return done() ? nullptr : m_entries[m_pos].first.c_str(); }

AcDbObjectId AcDbDictionaryIterator::objectId() const { return done() ? AcDbObjectId() : m_entries[m_pos].second; }

Acad::ErrorStatus AcDbDictionaryIterator::getObject(AcDbObject*& obj, AcDb::OpenMode mode)
{
    obj = nullptr;
    if (done())
        return Acad::eInvalidIndex;
    return acdbOpenObject(obj, m_entries[m_pos].second, mode);
}
