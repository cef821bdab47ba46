// AcArray: growth by the grow length, inserting and removing, and values
// that are elements of the array they are added to.
#include <gtest/gtest.h>

#include <string>

#include "arx/array.h"

namespace {

// Long enough that the text lives on the heap and a dangling copy shows.
const std::wstring kLong(40, L'x');

TEST(AcArray, ManyAppendsGrowTheCapacityGeometrically)
{
    // By the grow length alone, 100,000 appends would move the array 12,500
    // times (quadratic in all); by half its capacity, a few dozen.
    AcArray<int> a;
    int grown = 0;
    for (int i = 0; i < 100000; ++i) {
        const int before = a.physicalLength();
        a.append(i);
        grown += a.physicalLength() != before;
    }
    EXPECT_LT(grown, 40);
    EXPECT_EQ(a.length(), 100000);
    EXPECT_EQ(a.at(99999), 99999);
}

TEST(AcArray, CapacityGrowsByTheGrowLength)
{
    AcArray<int> a(2, 5);
    EXPECT_EQ(a.physicalLength(), 2);
    EXPECT_EQ(a.growLength(), 5);
    a.append(1);
    a.append(2);
    a.append(3);
    EXPECT_EQ(a.physicalLength(), 7);
    EXPECT_EQ(a.length(), 3);
    AcArray<int> b(0, 0);
    EXPECT_EQ(b.growLength(), 1) << "a grow length below one grows by one";
    a.setPhysicalLength(1);
    EXPECT_EQ(a.length(), 1) << "shrinking the capacity drops the elements past it";
    EXPECT_EQ(a.first(), 1);
}

TEST(AcArray, InsertAndRemoveKeepTheOrder)
{
    AcArray<int> a;
    for (int v : {10, 20, 30})
        a.append(v);
    EXPECT_TRUE(a.insertAt(1, 15));
    EXPECT_TRUE(a.insertAt(4, 40)) << "inserting at the length appends";
    EXPECT_FALSE(a.insertAt(9, 0));
    EXPECT_FALSE(a.insertAt(-1, 0));
    int index = -1;
    ASSERT_TRUE(a.find(30, index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(a.remove(20));
    EXPECT_FALSE(a.remove(99));
    EXPECT_TRUE(a.removeFirst());
    EXPECT_FALSE(a.removeAt(3));
    EXPECT_EQ(a.findFrom(40, 0), 2);
    EXPECT_EQ(a.findFrom(15, 1), -1);
    const int want[] = {15, 30, 40};
    ASSERT_EQ(a.length(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a[i], want[i]);
    a.removeAll();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(a.removeLast());
}

// A ring closed by appending its own first point: the array is full, so the
// append must copy the point before it makes room.
TEST(AcArray, AnElementAddedToItsOwnFullArraySurvivesTheGrowth)
{
    AcArray<std::wstring> a(1, 1);
    a.append(kLong + L"0");
    ASSERT_EQ(a.length(), a.physicalLength());
    a.append(a.first());
    ASSERT_EQ(a.length(), 2);
    EXPECT_EQ(a[1], kLong + L"0");

    ASSERT_EQ(a.length(), a.physicalLength());
    ASSERT_TRUE(a.insertAt(0, a.last()));
    EXPECT_EQ(a[0], kLong + L"0");

    a.append(a);
    ASSERT_EQ(a.length(), 6);
    for (const std::wstring& s : a)
        EXPECT_EQ(s, kLong + L"0");

    AcGePoint3dArray ring(4, 1);
    for (const AcGePoint3d& p :
         {AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 0), AcGePoint3d(0, 1, 0)})
        ring.append(p);
    ring.append(ring.first());
    EXPECT_TRUE(ring.last() == AcGePoint3d::kOrigin);
}

} // namespace
