// Selection sets made and changed by name: acedSSAdd, acedSSLength,
// acedSSName, acedSSDel and acedSSFree, without a drawing.
#include <gtest/gtest.h>

#include "arx/ssget.h"

namespace {

TEST(SelectionSetCalls, AddGrowsASetWithoutRepeatsInOrder)
{
    ads_name set = {0, 0};
    // Two null arguments ask for a new, empty set, whose name comes back in the third argument.
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, set), RTNORM);
    EXPECT_FALSE(ads_name_nil(set));
    // Starts at -1 so that the 0 expected below can only have been written by the call.
    std::int32_t length = -1;
    ASSERT_EQ(acedSSLength(set, &length), RTNORM);
    EXPECT_EQ(length, 0);

    const ads_name a = {1, 0x2A}, b = {1, 0x2B};
    ads_name same = {0, 0};
    ASSERT_EQ(acedSSAdd(a, set, same), RTNORM);
    EXPECT_TRUE(ads_name_equal(same, set));
    ASSERT_EQ(acedSSAdd(b, set, same), RTNORM);
    // Adding a again answers RTNORM but leaves the length at 2: a repeat is accepted, not
    // reported.
    ASSERT_EQ(acedSSAdd(a, set, same), RTNORM);
    ASSERT_EQ(acedSSLength(set, &length), RTNORM);
    EXPECT_EQ(length, 2);

    ads_name entity = {0, 0};
    ASSERT_EQ(acedSSName(set, 1, entity), RTNORM);
    EXPECT_TRUE(ads_name_equal(entity, b));
    // Positions run from 0 to length - 1, so with two members 1 is b, while 2 and -1 are refused.
    EXPECT_EQ(acedSSName(set, 2, entity), RTERROR);
    EXPECT_EQ(acedSSName(set, -1, entity), RTERROR);

    EXPECT_EQ(acedSSDel(a, set), RTNORM);
    // Removing an entity the set no longer holds is an error, unlike adding one twice. The gap
    // left by a closes up, so b moves from position 1 to 0.
    EXPECT_EQ(acedSSDel(a, set), RTERROR);
    ASSERT_EQ(acedSSName(set, 0, entity), RTNORM);
    EXPECT_TRUE(ads_name_equal(entity, b));
    EXPECT_EQ(acedSSFree(set), RTNORM);
}

TEST(SelectionSetCalls, FreedAndMadeUpNamesAreRefused)
{
    ads_name set = {0, 0};
    ASSERT_EQ(acedSSAdd(nullptr, nullptr, set), RTNORM);
    ASSERT_EQ(acedSSFree(set), RTNORM);

    std::int32_t length = 0;
    ads_name entity = {0, 0};
    EXPECT_EQ(acedSSFree(set), RTERROR);
    EXPECT_EQ(acedSSLength(set, &length), RTERROR);
    EXPECT_EQ(acedSSName(set, 0, entity), RTERROR);

    // Keeps the first word of a name the host really gave out and puts 7 in the second, so a check
    // of the first word alone would not refuse it.
    const ads_name madeUp = {set[0], 7};
    const ads_name null = {0, 0};
    EXPECT_EQ(acedSSLength(madeUp, &length), RTERROR);
    EXPECT_EQ(acedSSLength(null, &length), RTERROR);
    ads_name result = {0, 0};
    EXPECT_EQ(acedSSAdd(null, nullptr, result), RTERROR); // the null entity is no entity
}

TEST(SelectionSetCalls, InstallingACallbackAnswersThePreviousOne)
{
    auto first = [](const wchar_t*) -> resbuf* { return nullptr; };
    // Stored once as a plain function pointer, so that the comparisons below are all against the
    // same value.
    SelectionInputCallback cb = first;
    EXPECT_EQ(acedSSSetKwordCallbackPtr(cb), nullptr);
    EXPECT_EQ(acedSSGetKwordCallbackPtr(), cb);
    // Putting nullptr back also keeps the test's callback from staying installed for the tests
    // that follow.
    EXPECT_EQ(acedSSSetKwordCallbackPtr(nullptr), cb);
    EXPECT_EQ(acedSSSetOtherCallbackPtr(cb), nullptr);
    EXPECT_EQ(acedSSSetOtherCallbackPtr(nullptr), cb);
}

} // namespace
