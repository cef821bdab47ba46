// arxSelectionSet against a recording stand-in for the host's selection
// calls: the mode strings it sends, how it translates the host's answers,
// and that every set it comes to hold is freed exactly once.
#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arx/editor.h"
#include "editor/entityutil.h"
#include "editor/selectionset.h"

namespace {

// One instance is the whole state of the fake host. A test sets the fields down to unconvertible
// before it calls the class; the free functions below read those and fill the rest, which the test
// then checks. They find the instance through the global host pointer.
struct FakeHost {
    int answer = RTNORM;                  // what acedSSGet answers
    std::vector<std::int64_t> members;    // handles of the set acedSSGet makes
    int lengthAnswer = RTNORM;            // what acedSSLength answers
    std::set<std::int64_t> unconvertible; // handles whose names do not convert

    std::vector<std::wstring> modes;
    std::vector<std::wstring> prompts;
    std::vector<std::array<double, 3>> points;
    // Only the pointer is kept, so the text has to be read while its owner is still alive.
    const wchar_t* keywords = nullptr;
    const resbuf* filter = nullptr;
    int addCalls = 0;
    // Counted even when the set is unknown or already gone, so a double free shows as 2.
    std::map<std::int64_t, int> frees; // set serial -> acedSSFree calls
    // Sets made and not yet freed. Whatever is left here at the end of a test is a leak.
    std::map<std::int64_t, std::vector<std::int64_t>> live;
    // Starts at 1 so that a zeroed ads_name matches no live set, and is not reused within a test,
    // which keeps the counts in frees apart.
    std::int64_t nextSerial = 1;
    SelectionInputCallback keywordCallback = nullptr;
    SelectionInputCallback otherCallback = nullptr;
    std::wstring printed;

    // Sums the calls that ask for, make or free a set. Length, name and callback calls are not
    // counted.
    int hostCalls() const
    {
        int n = static_cast<int>(modes.size()) + addCalls;
        for (auto& [serial, count] : frees)
            n += count;
        return n;
    }
};

// Null outside a running test: SetUp points it at the fixture's instance and TearDown clears it.
FakeHost* host = nullptr;

} // namespace

// Defined outside the unnamed namespace because the class under test must link to it, as to the
// other host functions here. The arguments are recorded before the answer is looked at, so refused
// requests are logged too.
int acedSSGet(const wchar_t* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss)
{
    host->modes.push_back(mode);
    host->keywords = static_cast<const wchar_t*>(pt2);
    host->filter = filter;
    std::wstring m = mode;
    // With ":$" pt1 is an array of two prompts, the one for adding first. Both are copied into
    // strings, so neither may be null; the class has to put its defaults in before the call.
    if (m.find(L":$") != std::wstring::npos) {
        auto prompts = static_cast<const wchar_t* const*>(pt1);
        host->prompts = {prompts[0], prompts[1]};
    }
    // The polygon arrives as a linked list with one point per node. A wrong node type is reported
    // without stopping the walk.
    if (m == L"_WP") {
        for (auto rb = static_cast<const resbuf*>(pt1); rb != nullptr; rb = rb->rbnext) {
            EXPECT_EQ(rb->restype, RT3DPOINT);
            host->points.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]});
        }
    }
    // A refusal leaves ss untouched and uses up no serial, so the caller has nothing to free.
    if (host->answer != RTNORM)
        return host->answer;
    // The set gets its own copy of members, so a test can change the field later without altering
    // sets already handed out.
    std::int64_t serial = host->nextSerial++;
    host->live[serial] = host->members;
    ss[0] = serial;
    ss[1] = 0;
    return RTNORM;
}

int acedSSFree(const ads_name ss)
{
    host->frees[ss[0]]++;
    // Freeing a set a second time erases nothing and answers RTERROR.
    return host->live.erase(ss[0]) > 0 ? RTNORM : RTERROR;
}

int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result)
{
    // Only the form with two nulls is modelled, the one that makes a new empty set.
    EXPECT_EQ(entity, nullptr);
    EXPECT_EQ(ss, nullptr);
    ++host->addCalls;
    std::int64_t serial = host->nextSerial++;
    host->live[serial] = {};
    result[0] = serial;
    result[1] = 0;
    return RTNORM;
}

int acedSSLength(const ads_name ss, std::int32_t* length)
{
    auto it = host->live.find(ss[0]);
    // Fails on request or for a set that is no longer live. The length is left unwritten then, so
    // the caller must look at the answer first.
    if (host->lengthAnswer != RTNORM || it == host->live.end())
        return RTERROR;
    *length = static_cast<std::int32_t>(it->second.size());
    return RTNORM;
}

int acedSSName(const ads_name ss, std::int32_t i, ads_name entity)
{
    entity[0] = 1;
    // Both at() calls throw on a freed set or an index out of range, which fails the test instead
    // of yielding a made-up handle. The handle goes in the second half of the name, where
    // entityNameToId reads it.
    entity[1] = host->live.at(ss[0]).at(static_cast<std::size_t>(i));
    return RTNORM;
}

SelectionInputCallback acedSSSetKwordCallbackPtr(SelectionInputCallback cb)
{
    // Installs the new callback and hands back the one it replaces.
    return std::exchange(host->keywordCallback, cb);
}
SelectionInputCallback acedSSSetOtherCallbackPtr(SelectionInputCallback cb)
{
    return std::exchange(host->otherCallback, cb);
}

// The ids handed out are made from the handle alone; the stand-in never opens them.
Acad::ErrorStatus entityNameToId(const ads_name name, AcDbObjectId& id)
{
    if (host->unconvertible.count(name[1]) != 0) {
        // The message is printed here, so a test that expects exactly this text also shows that
        // the set adds none of its own.
        host->printed += L"\nARX 错误: eUnknownHandle";
        return Acad::eUnknownHandle;
    }
    id.setFromOldId(static_cast<Adesk::IntPtr>(name[1]));
    return Acad::eOk;
}

int acutPrintf(const wchar_t* format, ...)
{
    // The format is recorded unexpanded and the arguments are ignored.
    host->printed += format;
    return 0;
}

namespace {

std::int64_t handleOf(const AcDbObjectId& id) { return static_cast<std::int64_t>(id.asOldId()); }

class SelectionSetTest : public ::testing::Test {
protected:
    void SetUp() override { host = &fake; }
    // Runs after the test's own sets are destroyed. The two checks belong together: a set freed
    // twice has a count of 2, while one not freed at all is missing from frees and shows up only
    // in live.
    void TearDown() override
    {
        for (auto& [serial, count] : fake.frees)
            EXPECT_EQ(count, 1) << "set " << serial << " freed " << count << " times";
        EXPECT_TRUE(fake.live.empty()) << fake.live.size() << " sets left held";
        host = nullptr;
    }
    FakeHost fake;
};

TEST_F(SelectionSetTest, ANewObjectIsCancelledAndCallsNothing)
{
    {
        arxSelectionSet set;
        EXPECT_EQ(set.lastStatus(), arxSelectionSet::kSelCancelled);
    }
    EXPECT_EQ(fake.hostCalls(), 0);
}

struct ModeCase {
    const char* name;
    void (*configure)(arxSelectionSet&);
    const wchar_t* withoutPrompts;
    const wchar_t* withPrompts;
};

// Used for both callbacks. Only its address matters, as the fake host stores callbacks without
// calling them.
resbuf* keywordCallback(const wchar_t*) { return nullptr; }

// The last row shows the full order: the single selection parts, then the prompts, then the other
// options. Prompts therefore go after ":S" but before ":D". The last-allowed flag counts only
// together with single selection, as the fourth row shows.
const ModeCase kModeCases[] = {
    {"defaults", [](arxSelectionSet&) {}, L"_", L"_:$"},
    {"single, last allowed", [](arxSelectionSet& s) { s.setSingleSelection(true); }, L"_+L+.:S", L"_+L+.:S:$"},
    {"single only", [](arxSelectionSet& s) { s.setSingleSelection(true, false); }, L"_+.:S", L"_+.:S:$"},
    {"last allowed alone changes nothing", [](arxSelectionSet& s) { s.setSingleSelection(false, true); }, L"_", L"_:$"},
    {"duplicates and locked layers",
     [](arxSelectionSet& s) {
         s.setAllowDuplicates(true);
         // This adds ":L" with a colon, which is separate from the "+L" of the single selection
         // rows.
         s.setRejectLockedLayers(true);
     },
     L"_:D:L", L"_:$:D:L"},
    {"everything",
     [](arxSelectionSet& s) {
         s.setSingleSelection(true);
         s.setAllowDuplicates(true);
         s.setSelectEverythingInAperture(true);
         s.setRejectLockedLayers(true);
         s.setOptionC(true);
         s.setOptionP(true);
         s.setKeywordCallback(L"Undo All", keywordCallback);
         s.setOtherInputCallback(keywordCallback);
     },
     L"_+L+.:S:D:E:L:C:P:K:?", L"_+L+.:S:$:D:E:L:C:P:K:?"},
};

TEST_F(SelectionSetTest, ModeStringFollowsTheOptionsInTheirOrder)
{
    for (const auto& c : kModeCases) {
        fake.modes.clear();
        {
            arxSelectionSet set;
            c.configure(set);
            set.userSelect();
            // The same object selects twice, so the second string also shows that the options
            // outlast a selection.
            set.userSelectWithPrompts(L"添加", L"移除");
        }
        ASSERT_EQ(fake.modes.size(), 2u) << c.name;
        EXPECT_EQ(fake.modes[0], c.withoutPrompts) << c.name;
        EXPECT_EQ(fake.modes[1], c.withPrompts) << c.name;
    }
}

TEST_F(SelectionSetTest, KeywordsAndCallbacksReachTheHostOnlyWhenACallbackIsSet)
{
    {
        arxSelectionSet set;
        set.userSelect();
        EXPECT_EQ(fake.keywords, nullptr);
        EXPECT_EQ(fake.keywordCallback, nullptr);
        EXPECT_EQ(fake.otherCallback, nullptr);

        set.setKeywordCallback(L"Undo All", keywordCallback);
        set.setOtherInputCallback(keywordCallback);
        set.userSelect();
        ASSERT_NE(fake.keywords, nullptr);
        EXPECT_STREQ(fake.keywords, L"Undo All");
        // The callbacks are still installed after the selection has returned.
        EXPECT_EQ(fake.keywordCallback, &keywordCallback);
        EXPECT_EQ(fake.otherCallback, &keywordCallback);
    }
}

TEST_F(SelectionSetTest, PromptsDefaultWhenNullOrEmpty)
{
    // Each prompt falls back by itself: the last row takes the default for the first and keeps the
    // given second.
    struct Case {
        const wchar_t* select;
        const wchar_t* remove;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"添加", L"移除", {L"添加", L"移除"}},
        {nullptr, nullptr, {L"\n请选择对象: ", L"\n选择要取消选中的对象: "}},
        {L"", L"", {L"\n请选择对象: ", L"\n选择要取消选中的对象: "}},
        {L"", L"移除", {L"\n请选择对象: ", L"移除"}},
    };
    for (const auto& c : cases) {
        arxSelectionSet set;
        set.userSelectWithPrompts(c.select, c.remove);
        EXPECT_EQ(fake.prompts, c.expected);
    }
}

TEST_F(SelectionSetTest, HostAnswersBecomeStatuses)
{
    // RTERROR, RTFAIL and RTNONE all mean that nothing was selected. The object then makes itself
    // an empty set with acedSSAdd, so toObjectIds gives no ids and prints no complaint. After
    // RTCAN or RTREJ it holds no set at all.
    struct Case {
        int answer;
        arxSelectionSet::Status status;
        bool holdsEmptySet;
    } cases[] = {
        {RTNORM, arxSelectionSet::kSelOk, false},      {RTCAN, arxSelectionSet::kSelCancelled, false},
        {RTREJ, arxSelectionSet::kSelRejected, false}, {RTERROR, arxSelectionSet::kSelNothing, true},
        {RTFAIL, arxSelectionSet::kSelNothing, true},  {RTNONE, arxSelectionSet::kSelNothing, true},
    };
    for (const auto& c : cases) {
        fake.answer = c.answer;
        fake.addCalls = 0;
        fake.printed.clear();
        {
            arxSelectionSet set;
            EXPECT_EQ(set.userSelect(), c.status) << c.answer;
            EXPECT_EQ(set.lastStatus(), c.status) << c.answer;
            EXPECT_EQ(fake.addCalls, c.holdsEmptySet ? 1 : 0) << c.answer;
            // The one live set comes from acedSSGet for RTNORM and from acedSSAdd for the three
            // empty answers.
            EXPECT_EQ(fake.live.size(), c.answer == RTNORM || c.holdsEmptySet ? 1u : 0u) << c.answer;
            if (c.holdsEmptySet) {
                AcDbObjectIdArray ids;
                set.toObjectIds(ids);
                EXPECT_EQ(ids.length(), 0);
                EXPECT_EQ(fake.printed, L"");
            }
        }
        EXPECT_TRUE(fake.live.empty()) << c.answer;
    }
}

TEST_F(SelectionSetTest, ASecondSelectionFreesTheFirstSet)
{
    // Set 1 is freed by the empty polygon, which makes none. The next selection makes set 2, and
    // the failed one frees it and makes the empty set 3. So frees holds one serial, then two.
    arxSelectionSet set;
    set.userSelect();
    set.windowPolygonSelect(AcGePoint3dArray{});
    EXPECT_EQ(fake.frees.size(), 1u);
    set.userSelect();
    fake.answer = RTERROR;
    set.userSelectWithPrompts(nullptr, nullptr);
    EXPECT_EQ(fake.frees.size(), 2u);
    EXPECT_EQ(fake.live.size(), 1u); // the empty set of the last answer
}

TEST_F(SelectionSetTest, WindowPolygonSendsThePointsInOrder)
{
    AcGePoint3dArray points;
    // The differing heights 1, 0 and 2 show that z is passed on and not flattened.
    points.append(AcGePoint3d(0, 0, 1));
    points.append(AcGePoint3d(10, 0, 0));
    points.append(AcGePoint3d(10, 5, 2));
    resbuf* filter = acutBuildList(RTDXF0, L"TEXT", 0);
    {
        arxSelectionSet set;
        EXPECT_EQ(set.windowPolygonSelect(points, filter), arxSelectionSet::kSelOk);
    }
    // The filter still belongs to the caller after the selection, so the test releases it.
    acutRelRb(filter);
    ASSERT_EQ(fake.modes, std::vector<std::wstring>{L"_WP"});
    EXPECT_EQ(fake.filter, filter);
    EXPECT_EQ(fake.points, (std::vector<std::array<double, 3>>{{0, 0, 1}, {10, 0, 0}, {10, 5, 2}}));
}

TEST_F(SelectionSetTest, AnEmptyPolygonIsCancelledWithoutAskingTheHost)
{
    arxSelectionSet set;
    set.userSelect(); // holds a set, released by the polygon selection
    fake.modes.clear();
    // The old set is given up although no new one is asked for, so the object does not keep a
    // selection that its status denies.
    EXPECT_EQ(set.windowPolygonSelect(AcGePoint3dArray{}), arxSelectionSet::kSelCancelled);
    EXPECT_EQ(set.lastStatus(), arxSelectionSet::kSelCancelled);
    EXPECT_TRUE(fake.modes.empty());
    EXPECT_TRUE(fake.live.empty());
}

TEST_F(SelectionSetTest, IdsComeInSetOrderSkippingNamesThatDoNotConvert)
{
    fake.members = {0x30, 0x2A, 0x51, 0x2B};
    fake.unconvertible = {0x51};
    arxSelectionSet set;
    ASSERT_EQ(set.userSelect(), arxSelectionSet::kSelOk);
    AcDbObjectIdArray ids;
    // An id already in the array shows that toObjectIds appends. The expected order is neither
    // sorted nor reversed, and 0x51 drops out without ending the loop.
    ids.append(AcDbObjectId().setFromOldId(Adesk::IntPtr{0x99}));
    set.toObjectIds(ids);
    std::vector<std::int64_t> handles;
    for (int i = 0; i < ids.length(); ++i)
        handles.push_back(handleOf(ids[i]));
    EXPECT_EQ(handles, (std::vector<std::int64_t>{0x99, 0x30, 0x2A, 0x2B}));
    EXPECT_EQ(fake.printed, L"\nARX 错误: eUnknownHandle");
}

TEST_F(SelectionSetTest, ASetWithoutLengthPrintsAndLeavesTheIds)
{
    fake.members = {0x30};
    arxSelectionSet set;
    ASSERT_EQ(set.userSelect(), arxSelectionSet::kSelOk);
    // Changed only after the selection has succeeded, so the failure is met inside toObjectIds.
    fake.lengthAnswer = RTERROR;
    AcDbObjectIdArray ids;
    set.toObjectIds(ids);
    EXPECT_EQ(ids.length(), 0);
    EXPECT_EQ(fake.printed, L"\n无效选择集.");
}

} // namespace
