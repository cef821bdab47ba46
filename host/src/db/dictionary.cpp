// AcDbDictionary: ordered, case-insensitive named entries.
#include "arx/dictionary.h"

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

int AcDbDictionary::indexOf(const ACHAR* key) const
{
    if (!key)
        return -1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (arx::sameFolded(m_entries[i].first, key))
            return static_cast<int>(i);
    }
    return -1;
}

Acad::ErrorStatus AcDbDictionary::getAt(const ACHAR* key, AcDbObjectId& id) const
{
    id.setNull();
    if (!key)
        return Acad::eInvalidKey;
    int i = indexOf(key);
    if (i < 0 || !isLive(m_entries[static_cast<std::size_t>(i)].second))
        return Acad::eKeyNotFound;
    id = m_entries[static_cast<std::size_t>(i)].second;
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
    for (const auto& [k, v] : m_entries) {
        if (v == id && isLive(v)) {
            key = k;
            return Acad::eOk;
        }
    }
    return Acad::eKeyNotFound;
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

Adesk::UInt32 AcDbDictionary::numEntries() const
{
    Adesk::UInt32 n = 0;
    for (const auto& entry : m_entries)
        n += isLive(entry.second) ? 1 : 0;
    return n;
}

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
            auto& e = old->m_entries;
            for (auto it = e.begin(); it != e.end(); ++it) {
                if (it->second == id) {
                    e.erase(it);
                    break;
                }
            }
        }
    } else {
        Acad::ErrorStatus es = db->addAcDbObject(id, newValue);
        if (es != Acad::eOk)
            return es;
    }
    arx::db::ObjectAccess::forceOwner(newValue, objectId());

    // An object is named by one key only: drop any other entry naming it.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second == id && !arx::sameFolded(it->first, key))
            it = m_entries.erase(it);
        else
            ++it;
    }
    int i = indexOf(key);
    if (i >= 0) {
        auto& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.second != id) {
            AcDbObject* old = arx::peek(entry.second);
            entry.second = id;
            if (old && !old->isErased())
                arx::db::ObjectAccess::forceErase(old, true);
        }
    } else {
        m_entries.emplace_back(key, id);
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
    int i = indexOf(key);
    if (i < 0 || !isLive(m_entries[static_cast<std::size_t>(i)].second))
        return Acad::eKeyNotFound;
    returnId = m_entries[static_cast<std::size_t>(i)].second;
    m_entries.erase(m_entries.begin() + i);
    if (AcDbObject* obj = arx::peek(returnId); obj && obj->ownerId() == objectId())
        arx::db::ObjectAccess::forceOwner(obj, AcDbObjectId());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDictionary::remove(const ACHAR* key)
{
    AcDbObjectId id;
    return remove(key, id);
}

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
    int i = indexOf(oldName);
    if (i < 0)
        return false;
    int j = indexOf(newName);
    if (j >= 0 && j != i)
        return false;
    m_entries[static_cast<std::size_t>(i)].first = newName;
    return true;
}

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
    std::erase_if(m_entries, [id](const auto& entry) { return entry.second == id; });
}

Acad::ErrorStatus AcDbDictionary::setAtId(const ACHAR* key, AcDbObjectId id)
{
    if (!key || !*key)
        return Acad::eInvalidKey;
    int i = indexOf(key);
    if (i >= 0)
        m_entries[static_cast<std::size_t>(i)].second = id;
    else
        m_entries.emplace_back(key, id);
    return Acad::eOk;
}

AcDbDictionaryIterator::AcDbDictionaryIterator(std::vector<std::pair<std::wstring, AcDbObjectId>> entries)
    : m_entries(std::move(entries))
{}

bool AcDbDictionaryIterator::done() const { return m_pos >= m_entries.size(); }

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
