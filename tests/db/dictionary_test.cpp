// Named-object dictionary: lookup, adding with ownership, detaching,
// replacing and iterating.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers.h"

namespace {

// Runs each test on a database of its own and works on its named-object dictionary. Each helper
// opens what it needs, does one thing and closes it again, so no pointer outlives the call, and
// the tests close their own dictionary pointer before they use a helper. That is why many tests
// end by expecting no open objects.
class DictionaryTest : public ::testing::Test {
protected:
    // Adds a new dictionary under key to the named-object dictionary.
    AcDbObjectId addEntry(const ACHAR* key)
    {
        AcDbDictionary* nod = nullptr;
        // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function returning
        // void.
        EXPECT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        // Allocated with new because the dictionary takes the object in: once setAt succeeds, the
        // caller closes it and must not delete it.
        auto* d = new AcDbDictionary;
        AcDbObjectId id;
        EXPECT_EQ(nod->setAt(key, d, id), Acad::eOk);
        d->close();
        nod->close();
        return id;
    }

    // Lists the keys in the iterator's order, which the tests rely on to see where an entry
    // stands. The iterator belongs to the caller and is deleted before the dictionary is closed.
    std::vector<std::wstring> keys()
    {
        std::vector<std::wstring> out;
        AcDbDictionary* nod = nullptr;
        db.getNamedObjectsDictionary(nod, AcDb::kForRead);
        AcDbDictionaryIterator* it = nod->newIterator();
        for (; !it->done(); it->next())
            out.push_back(it->name());
        delete it;
        nod->close();
        return out;
    }

    // The id under key in the named-object dictionary, or the null id.
    AcDbObjectId lookup(const ACHAR* key)
    {
        AcDbDictionary* nod = nullptr;
        EXPECT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
        AcDbObjectId id;
        const Acad::ErrorStatus es = nod->getAt(key, id);
        // Status and id must agree on each lookup: eOk comes with an id, and a failure leaves the
        // null id.
        EXPECT_EQ(es == Acad::eOk, !id.isNull());
        nod->close();
        return id;
    }

    // The key naming the id in the named-object dictionary; empty when none.
    std::wstring keyOf(AcDbObjectId id)
    {
        AcDbDictionary* nod = nullptr;
        EXPECT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
        std::wstring key;
        const Acad::ErrorStatus es = nod->nameAt(id, key);
        // Asks the same question in two ways, so each use of this helper also checks that has()
        // and nameAt() agree.
        EXPECT_EQ(nod->has(id), es == Acad::eOk);
        nod->close();
        return key;
    }

    // Hands back the answer of setName instead of expecting success, because some callers expect a
    // refusal.
    bool rename(const ACHAR* oldName, const ACHAR* newName)
    {
        AcDbDictionary* nod = nullptr;
        EXPECT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        const bool done = nod->setName(oldName, newName);
        nod->close();
        return done;
    }

    // Erases through the object and not through the dictionary, so the tests see how the entries
    // react when their object goes. A failed ASSERT leaves only this helper.
    void erase(AcDbObjectId id)
    {
        AcDbObject* obj = nullptr;
        ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForWrite), Acad::eOk);
        EXPECT_EQ(obj->erase(), Acad::eOk);
        obj->close();
    }

    AcDbDatabase db;
};

TEST_F(DictionaryTest, SetAtAddsTheObjectUnderTheDictionary)
{
    AcDbObjectId id = addEntry(L"VORA_DATATABLES");
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(id.database(), &db);

    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
    AcDbObjectId found;
    EXPECT_EQ(nod->getAt(L"VORA_DATATABLES", found), Acad::eOk);
    EXPECT_EQ(found, id);
    EXPECT_EQ(nod->getAt(L"vora_datatables", found), Acad::eOk) << "keys ignore letter case";
    EXPECT_EQ(nod->getAt(L"MISSING", found), Acad::eKeyNotFound);
    // The variable still held the id of the successful lookup before, so a failed getAt must clear
    // it.
    EXPECT_TRUE(found.isNull());
    AcDbObject* obj = nullptr;
    // This overload would open the object as well. With the key missing it must open nothing,
    // which the count at the end confirms.
    EXPECT_EQ(nod->getAt(L"MISSING", obj, AcDb::kForRead), Acad::eKeyNotFound);
    nod->close();

    AcDbDictionary* d = nullptr;
    ASSERT_EQ(acdbOpenObject(d, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(d->ownerId(), db.namedObjectsDictionaryId());
    d->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(DictionaryTest, SetAtNeedsAWriteOpenAndAnObjectOfThisDatabase)
{
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
    auto* d = new AcDbDictionary;
    AcDbObjectId id;
    EXPECT_EQ(nod->setAt(L"X", d, id), Acad::eNotOpenForWrite);
    EXPECT_TRUE(d->isNewObject()) << "a refused object stays the caller's";
    // Turns the read open into a write open without closing, so from here on a refusal is due to
    // the arguments.
    ASSERT_EQ(nod->upgradeOpen(), Acad::eOk);
    EXPECT_EQ(nod->setAt(L"", d, id), Acad::eInvalidKey);
    EXPECT_EQ(nod->setAt(L"X", nullptr, id), Acad::eNullObjectPointer);

    AcDbDatabase other;
    AcDbDictionary* foreign = nullptr;
    ASSERT_EQ(other.getNamedObjectsDictionary(foreign, AcDb::kForRead), Acad::eOk);
    // An object that already lives in another database cannot be taken in, even though its pointer
    // is valid.
    EXPECT_EQ(nod->setAt(L"X", foreign, id), Acad::eWrongDatabase);
    foreign->close();
    nod->close();
    // None of the calls accepted this object, so the test still owns it and has to delete it.
    delete d;

    // Both live on the stack and belong to no database. The refusal matters here: an entry taken
    // over would later be destroyed by its scope as well.
    AcDbDictionary loose;
    AcDbDictionary entry;
    EXPECT_EQ(loose.setAt(L"X", &entry, id), Acad::eNoDatabase);
}

TEST_F(DictionaryTest, RemoveDetachesWithoutErasing)
{
    AcDbObjectId id = addEntry(L"VORA_DATATABLES");
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId removed;
    ASSERT_EQ(nod->remove(L"VORA_DATATABLES", removed), Acad::eOk);
    EXPECT_EQ(removed, id);
    // The overload without an id parameter; the key is already gone, so a second removal finds
    // nothing.
    EXPECT_EQ(nod->remove(L"VORA_DATATABLES"), Acad::eKeyNotFound);
    EXPECT_FALSE(nod->has(L"VORA_DATATABLES"));
    nod->close();

    AcDbDictionary* d = nullptr;
    // Removal cuts only the tie between dictionary and object: the old id still opens it, it is
    // not erased, and its owner id is null.
    ASSERT_EQ(acdbOpenObject(d, id, AcDb::kForRead), Acad::eOk) << "still in the database";
    EXPECT_FALSE(d->isErased());
    EXPECT_TRUE(d->ownerId().isNull());
    d->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(DictionaryTest, ReplacingAnEntryErasesTheOldObject)
{
    AcDbObjectId first = addEntry(L"K");
    // Differs from the first key only in letter case, so this replaces the entry instead of adding
    // one.
    AcDbObjectId second = addEntry(L"k");
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.isErased());
    // The entry keeps the spelling it was first added with, although it now names the second
    // object.
    EXPECT_EQ(keys(), std::vector<std::wstring>{L"K"});
}

TEST_F(DictionaryTest, IterationFollowsInsertionAndSkipsErasedEntries)
{
    // Added out of alphabetical order, so that sorted output could not pass for insertion order.
    addEntry(L"b");
    AcDbObjectId a = addEntry(L"a");
    addEntry(L"c");
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"b", L"a", L"c"}));

    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, a, AcDb::kForWrite), Acad::eOk);
    // The object is erased without telling the dictionary, which must still stop listing, counting
    // and finding it.
    obj->erase();
    obj->close();
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"b", L"c"}));
    AcDbDictionary* nod = nullptr;
    db.getNamedObjectsDictionary(nod, AcDb::kForRead);
    EXPECT_EQ(nod->numEntries(), 2u);
    AcDbObjectId id;
    EXPECT_EQ(nod->getAt(L"a", id), Acad::eKeyNotFound);
    nod->close();
}

TEST_F(DictionaryTest, AnUnerasedObjectComesBackOnlyWhenSetAgain)
{
    AcDbObjectId a = addEntry(L"a");
    addEntry(L"b");
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, a, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(obj->erase(), Acad::eOk);
    // Passing false reverses the erase: the object is usable again, but nothing puts it back under
    // a key.
    ASSERT_EQ(obj->erase(false), Acad::eOk);
    obj->close();
    EXPECT_FALSE(a.isErased());
    EXPECT_EQ(keys(), std::vector<std::wstring>{L"b"}) << "the erase took the entry out for good";

    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(nod->getAt(L"a", id), Acad::eKeyNotFound);
    // The object needs only a read open here; it is the dictionary that is open for write.
    ASSERT_EQ(acdbOpenObject(obj, a, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(nod->setAt(L"a", obj, id), Acad::eOk);
    obj->close();
    EXPECT_EQ(id, a);
    EXPECT_EQ(nod->numEntries(), 2u);
    nod->close();
    // Setting the object again makes a new entry, so "a" now follows "b" although it was added
    // first.
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"b", L"a"}));
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(DictionaryTest, NestedDictionariesHoldOtherObjects)
{
    AcDbObjectId storeId = addEntry(L"VORA_DATATABLES");
    AcDbDictionary* store = nullptr;
    ASSERT_EQ(acdbOpenObject(store, storeId, AcDb::kForWrite), Acad::eOk);
    auto* table = new AcDbDataTable;
    AcDbObjectId tableId;
    // The owner becomes the dictionary the object was set in, here the nested one and not the
    // named-object dictionary.
    ASSERT_EQ(store->setAt(L"project", table, tableId), Acad::eOk);
    EXPECT_TRUE(table->isWriteEnabled()) << "the new entry stays open for the caller";
    table->close();
    store->close();

    AcDbDataTable* t = nullptr;
    ASSERT_EQ(acdbOpenObject(t, tableId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(t->ownerId(), storeId);
    t->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(DictionaryTest, MovingAnEntryToAnotherKeyLeavesOneKey)
{
    AcDbObjectId id = addEntry(L"OLD");
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, id, AcDb::kForRead), Acad::eOk);
    AcDbObjectId again;
    // The object already has a key in this dictionary, so setAt gives it the new key and drops the
    // old one; the id stays the same.
    ASSERT_EQ(nod->setAt(L"NEW", obj, again), Acad::eOk);
    obj->close();
    nod->close();
    EXPECT_EQ(again, id);
    EXPECT_FALSE(id.isErased());
    EXPECT_EQ(keys(), std::vector<std::wstring>{L"NEW"});
}

TEST_F(DictionaryTest, ARenamedEntryIsFoundUnderItsNewKeyInItsPlace)
{
    const AcDbObjectId a = addEntry(L"A");
    const AcDbObjectId b = addEntry(L"B");
    const AcDbObjectId c = addEntry(L"C");
    // The old name is matched without regard to letter case: "b" finds the entry "B".
    ASSERT_TRUE(rename(L"b", L"Bee"));
    struct Case {
        const ACHAR* key;
        AcDbObjectId expected;
    };
    // The new key is tried in two spellings, the old key must find nothing, and the neighbours
    // must be undisturbed.
    const Case cases[] = {{L"Bee", b}, {L"BEE", b}, {L"B", AcDbObjectId()}, {L"A", a}, {L"c", c}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "lookup " << k.key);
        EXPECT_EQ(lookup(k.key), k.expected);
    }
    EXPECT_EQ(keyOf(b), L"Bee");
    EXPECT_FALSE(rename(L"A", L"bee")) << "the key is taken";
    EXPECT_FALSE(rename(L"MISSING", L"D"));
    EXPECT_EQ(lookup(L"A"), a);
    // The new key equals the entry's own key when case is ignored. That must not count as a clash,
    // and the new spelling must be stored.
    ASSERT_TRUE(rename(L"A", L"a")) << "a change of case only";
    EXPECT_EQ(lookup(L"A"), a);
    EXPECT_EQ(keyOf(a), L"a");
    // The old key is free again: a new entry under it comes last.
    const AcDbObjectId again = addEntry(L"b");
    EXPECT_EQ(lookup(L"B"), again);
    EXPECT_EQ(lookup(L"bee"), b);
    // Renaming keeps an entry in its place, so "Bee" is still second, while the new "b" stands at
    // the end.
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"a", L"Bee", L"C", L"b"}));
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(DictionaryTest, EntriesStayFoundWhenOthersAreRemovedOrErased)
{
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(addEntry((L"K" + std::to_wstring(i)).c_str()));
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    // Entries go in three ways: removed by key in another letter case, removed by id, and erased
    // through the object. Each must leave the others findable.
    ASSERT_EQ(nod->remove(L"k1"), Acad::eOk);
    ASSERT_EQ(nod->remove(ids[4]), Acad::eOk);
    nod->close();
    erase(ids[6]);
    // The indexes left once 1, 4 and 6 are gone.
    const std::vector<int> kept = {0, 2, 3, 5, 7};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const std::wstring key = L"K" + std::to_wstring(i);
        const bool there = std::find(kept.begin(), kept.end(), i) != kept.end();
        EXPECT_EQ(lookup(key.c_str()), there ? ids[i] : AcDbObjectId());
        // Checks the way from id to key as well, so a leftover in either direction is noticed.
        EXPECT_EQ(keyOf(ids[i]), there ? key : L"");
    }
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"K0", L"K2", L"K3", L"K5", L"K7"}));
    // A key taken out may be used again; it comes last.
    const AcDbObjectId k4 = addEntry(L"K4");
    EXPECT_EQ(lookup(L"K4"), k4);
    EXPECT_EQ(keys().back(), L"K4");
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(DictionaryTest, MovingAnEntryOutLeavesTheOtherDictionaryWhole)
{
    const AcDbObjectId storeId = addEntry(L"STORE");
    AcDbDictionary* store = nullptr;
    ASSERT_EQ(acdbOpenObject(store, storeId, AcDb::kForWrite), Acad::eOk);
    std::vector<AcDbObjectId> ids(3);
    for (int i = 0; i < 3; ++i) {
        auto* d = new AcDbDictionary;
        ASSERT_EQ(store->setAt((L"E" + std::to_wstring(i)).c_str(), d, ids[i]), Acad::eOk);
        d->close();
    }
    store->close();

    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, ids[1], AcDb::kForRead), Acad::eOk);
    AcDbObjectId moved;
    // The object still belongs to the other dictionary, which is closed at this point. Setting it
    // here must take its entry out there too, as the lookups on the reopened store show.
    ASSERT_EQ(nod->setAt(L"MOVED", obj, moved), Acad::eOk);
    obj->close();
    nod->close();
    EXPECT_EQ(lookup(L"moved"), ids[1]);

    ASSERT_EQ(acdbOpenObject(store, storeId, AcDb::kForRead), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(store->getAt(L"E0", id), Acad::eOk);
    EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(store->getAt(L"E1", id), Acad::eKeyNotFound);
    EXPECT_EQ(store->getAt(L"E2", id), Acad::eOk);
    EXPECT_EQ(id, ids[2]);
    // Asked by id as well as by key, since the entry has to be gone both ways.
    EXPECT_FALSE(store->has(ids[1]));
    EXPECT_EQ(store->numEntries(), 2u);
    store->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

// What a reader builds: entries set by id, one object perhaps under two keys.
TEST_F(DictionaryTest, EntriesSetByIdAreFoundAndGoWithTheirObject)
{
    const AcDbObjectId shared = addEntry(L"FIRST");
    const AcDbObjectId other = addEntry(L"OTHER");
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    // Unlike setAt, this leaves the object's earlier key in place, so the object now has two keys.
    ASSERT_EQ(arx::db::DictionaryAccess::setAtId(*nod, L"SECOND", shared), Acad::eOk);
    // An existing key keeps its place and spelling and takes the new id.
    ASSERT_EQ(arx::db::DictionaryAccess::setAtId(*nod, L"other", other), Acad::eOk);
    EXPECT_EQ(arx::db::DictionaryAccess::setAtId(*nod, L"", other), Acad::eInvalidKey);
    nod->close();
    EXPECT_EQ(lookup(L"second"), shared);
    EXPECT_EQ(keyOf(shared), L"FIRST") << "the first key naming it";
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"FIRST", L"OTHER", L"SECOND"}));

    // Erasing the one object must take out both of its keys.
    erase(shared);
    EXPECT_EQ(lookup(L"FIRST"), AcDbObjectId());
    EXPECT_EQ(lookup(L"SECOND"), AcDbObjectId());
    EXPECT_EQ(lookup(L"OTHER"), other);
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(arx::db::DictionaryAccess::entries(*nod).size(), 1u) << "both keys went with the object";
    nod->close();
}

// The remainder of i divided by 3 decides what happens to an entry: 0 is renamed from K to R, 1 is
// removed by id, 2 is left alone. The order of the keys must survive all of it.
TEST_F(DictionaryTest, ManyEntriesStayFoundThroughRenamesAndRemovals)
{
    constexpr int kCount = 2000;
    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    std::vector<AcDbObjectId> ids(kCount);
    for (int i = 0; i < kCount; ++i) {
        auto* d = new AcDbDictionary;
        ASSERT_EQ(nod->setAt((L"K" + std::to_wstring(i)).c_str(), d, ids[i]), Acad::eOk);
        d->close();
    }
    for (int i = 0; i < kCount; i += 3)
        ASSERT_TRUE(nod->setName((L"k" + std::to_wstring(i)).c_str(), (L"R" + std::to_wstring(i)).c_str()));
    for (int i = 1; i < kCount; i += 3)
        ASSERT_EQ(nod->remove(ids[i]), Acad::eOk);
    nod->close();
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        // Looked up in lower case although the keys are stored in upper case, renamed ones
        // included.
        const std::wstring key = (i % 3 == 0 ? L"r" : L"k") + std::to_wstring(i);
        EXPECT_EQ(lookup(key.c_str()), i % 3 == 1 ? AcDbObjectId() : ids[i]);
    }
    const std::vector<std::wstring> order = keys();
    // The removed indexes are 1, 4 and so on up to 1999, which is (2000 + 1) / 3 = 667 entries, so
    // 1333 remain.
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kCount - (kCount + 1) / 3));
    EXPECT_EQ(order[0], L"R0");
    EXPECT_EQ(order[1], L"K2");
    // Entry 1999 was removed (1999 % 3 is 1), so the last one is 1998, which is divisible by 3 and
    // was therefore renamed.
    EXPECT_EQ(order.back(), L"R1998");
}

} // namespace
