// Named-object dictionary: lookup, adding with ownership, detaching,
// replacing and iterating.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers.h"

namespace {

class DictionaryTest : public ::testing::Test {
protected:
    // Adds a new dictionary under key to the named-object dictionary.
    AcDbObjectId addEntry(const ACHAR* key)
    {
        AcDbDictionary* nod = nullptr;
        EXPECT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
        auto* d = new AcDbDictionary;
        AcDbObjectId id;
        EXPECT_EQ(nod->setAt(key, d, id), Acad::eOk);
        d->close();
        nod->close();
        return id;
    }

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
    EXPECT_TRUE(found.isNull());
    AcDbObject* obj = nullptr;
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
    ASSERT_EQ(nod->upgradeOpen(), Acad::eOk);
    EXPECT_EQ(nod->setAt(L"", d, id), Acad::eInvalidKey);
    EXPECT_EQ(nod->setAt(L"X", nullptr, id), Acad::eNullObjectPointer);

    AcDbDatabase other;
    AcDbDictionary* foreign = nullptr;
    ASSERT_EQ(other.getNamedObjectsDictionary(foreign, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(nod->setAt(L"X", foreign, id), Acad::eWrongDatabase);
    foreign->close();
    nod->close();
    delete d;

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
    EXPECT_EQ(nod->remove(L"VORA_DATATABLES"), Acad::eKeyNotFound);
    EXPECT_FALSE(nod->has(L"VORA_DATATABLES"));
    nod->close();

    AcDbDictionary* d = nullptr;
    ASSERT_EQ(acdbOpenObject(d, id, AcDb::kForRead), Acad::eOk) << "still in the database";
    EXPECT_FALSE(d->isErased());
    EXPECT_TRUE(d->ownerId().isNull());
    d->close();
    EXPECT_EQ(arx::test::openObjectCount(db), 0);
}

TEST_F(DictionaryTest, ReplacingAnEntryErasesTheOldObject)
{
    AcDbObjectId first = addEntry(L"K");
    AcDbObjectId second = addEntry(L"k");
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.isErased());
    EXPECT_EQ(keys(), std::vector<std::wstring>{L"K"});
}

TEST_F(DictionaryTest, IterationFollowsInsertionAndSkipsErasedEntries)
{
    addEntry(L"b");
    AcDbObjectId a = addEntry(L"a");
    addEntry(L"c");
    EXPECT_EQ(keys(), (std::vector<std::wstring>{L"b", L"a", L"c"}));

    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, a, AcDb::kForWrite), Acad::eOk);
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
    ASSERT_EQ(obj->erase(false), Acad::eOk);
    obj->close();
    EXPECT_FALSE(a.isErased());
    EXPECT_EQ(keys(), std::vector<std::wstring>{L"b"}) << "the erase took the entry out for good";

    AcDbDictionary* nod = nullptr;
    ASSERT_EQ(db.getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(nod->getAt(L"a", id), Acad::eKeyNotFound);
    ASSERT_EQ(acdbOpenObject(obj, a, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(nod->setAt(L"a", obj, id), Acad::eOk);
    obj->close();
    EXPECT_EQ(id, a);
    EXPECT_EQ(nod->numEntries(), 2u);
    nod->close();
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
    ASSERT_EQ(nod->setAt(L"NEW", obj, again), Acad::eOk);
    obj->close();
    nod->close();
    EXPECT_EQ(again, id);
    EXPECT_FALSE(id.isErased());
    EXPECT_EQ(keys(), std::vector<std::wstring>{L"NEW"});
}

} // namespace
