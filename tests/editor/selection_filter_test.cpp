// Wildcards, mode strings, result-buffer lists and filters of the selection
// calls, tested without a drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arx/resbuf.h"
#include "editor/selection/filter.h"
#include "editor/selection/mode.h"
#include "editor/selection/polygon.h"
#include "editor/selection/wildcard.h"

using namespace arx::selection;

namespace {

// Checks the parsing and matching behind selections on plain values: wildcard patterns, mode
// strings, result-buffer lists, the filters compiled from them, and the polygon tests for windows.
// Several tests walk a table of inputs with expected answers and name the failing row in the
// message. The filter tests mostly go through selectedBy, which takes over a list, compiles it and
// runs the filter over the fixed kEntities, so their expected results are indexes into that table.
struct WildcardCase {
    const wchar_t* pattern;
    const wchar_t* text;
    bool expected;
};

// A comma separates alternatives, a leading ~ negates its own alternative, and a backquote makes
// the next character literal. So "~*LINE,0" accepts "0", and "A`,B" is one pattern that matches
// "A,B" but not "A". An opening bracket that is never closed stands for itself. Case is ignored by
// default.
const WildcardCase kWildcardCases[] = {
    {L"MNMRLINE", L"MNMRLINE", true},
    {L"MNMRLINE", L"mnmrline", true},
    {L"MNMRLINE", L"MNMRLINE2", false},
    {L"LWPOLYLINE,INSERT", L"INSERT", true},
    {L"LWPOLYLINE,INSERT", L"LWPOLYLINE", true},
    {L"LWPOLYLINE,INSERT", L"POLYLINE", false},
    {L"*LINE", L"MNMRLINE", true},
    {L"*LINE", L"LINES", false},
    {L"A*B*C", L"AxxBxxC", true},
    {L"A*B*C", L"AxxBxxCx", false},
    {L"A*B*C", L"ABBC", true},
    {L"L?", L"L1", true},
    {L"L?", L"L", false},
    {L"L#", L"L7", true},
    {L"L#", L"Lx", false},
    {L"@1", L"x1", true},
    {L"@1", L"11", false},
    {L"A.B", L"A-B", true},
    {L"A.B", L"AXB", false},
    {L"[AB]X", L"bx", true},
    {L"[A-C]X", L"CX", true},
    {L"[A-C]X", L"DX", false},
    {L"[~A-C]X", L"DX", true},
    {L"[~A-C]X", L"AX", false},
    {L"~MNMRLINE", L"PREDLINE", true},
    {L"~MNMRLINE", L"MNMRLINE", false},
    {L"~*LINE,0", L"0", true},
    {L"A`,B", L"A,B", true},
    {L"A`,B", L"A", false},
    {L"A`*", L"A*", true},
    {L"A`*", L"AB", false},
    {L"", L"", true},
    {L"", L"A", false},
    {L"*", L"", true},
    {L"[A", L"[A", true},
    {L"建筑*", L"建筑外轮廓", true},
    {L"建筑*", L"地下室", false},
};

TEST(SelectionWildcard, MatchesTheTableOfCases)
{
    for (const auto& c : kWildcardCases) {
        EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.expected)
            << testing::PrintToString(std::wstring(c.pattern)) << " on "
            << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(SelectionWildcard, CaseIsKeptWhenAsked)
{
    // The third argument false turns off the case folding, so only the text with its capitals as
    // in the pattern matches.
    EXPECT_FALSE(wildcardMatch(L"MNMR*", L"mnmrline", false));
    EXPECT_TRUE(wildcardMatch(L"MNMR*", L"MNMRline", false));
}

// In rows where ok is false the method is only a filler and is not compared.
struct ModeCase {
    const wchar_t* text;
    bool ok;
    Method method;
};

// The underscore may be left out and letters may be in either case. One method at most is allowed,
// so "_X_WP" fails, while "_X:S" keeps the method and adds an option. A ":" or "+" needs a known
// option after it, but the bare underscore and the empty string are both plain interactive
// selections.
const ModeCase kModeCases[] = {
    {L"X", true, Method::All},
    {L"_X", true, Method::All},
    {L"_WP", true, Method::WindowPolygon},
    {L"_wp", true, Method::WindowPolygon},
    {L"_CP", true, Method::CrossingPolygon},
    {L"_W", true, Method::Window},
    {L"_C", true, Method::Crossing},
    {L"_", true, Method::Interactive},
    {L"", true, Method::Interactive},
    {L"_:$", true, Method::Interactive},
    {L"_+L+.:S:$:D:E:L:C:P:K:?", true, Method::Interactive},
    {L"_L", true, Method::Last},
    {L"_P", true, Method::Previous},
    {L"_I", true, Method::Implied},
    {L"_:Q", false, Method::Interactive},
    {L"_Z", false, Method::Interactive},
    {L"_X_WP", false, Method::Interactive},
    {L"_:", false, Method::Interactive},
    {L"_+", false, Method::Interactive},
    {L"_+Q", false, Method::Interactive},
    {L"_:N:U:V#", true, Method::Interactive},
    {L"_X:S", true, Method::All},
};

TEST(SelectionMode, ParsesMethodsAndRefusesUnknownTokens)
{
    for (const auto& c : kModeCases) {
        Mode mode;
        bool ok = parseMode(c.text, mode);
        EXPECT_EQ(ok, c.ok) << testing::PrintToString(std::wstring(c.text));
        // When parsing is refused only the return value counts, so the mode is looked at just when
        // both the parser and the table say it succeeded.
        if (ok && c.ok) {
            EXPECT_EQ(mode.method, c.method) << testing::PrintToString(std::wstring(c.text));
        }
    }
    // No mode string at all is an interactive selection, as on the platform.
    Mode mode;
    ASSERT_TRUE(parseMode(nullptr, mode));
    EXPECT_EQ(mode.method, Method::Interactive);
}

TEST(SelectionMode, ReadsEveryOptionTheModeBuilderWrites)
{
    Mode mode;
    // The checks below follow this string from left to right. The same letter has two meanings:
    // after "+" L sets singleAllowsLast, after ":" it sets rejectLocked.
    ASSERT_TRUE(parseMode(L"_+L+.:S:$:D:E:L:C:P:K:?", mode));
    EXPECT_TRUE(mode.singleAllowsLast);
    EXPECT_TRUE(mode.pointsOnly);
    EXPECT_TRUE(mode.single);
    EXPECT_TRUE(mode.prompts);
    EXPECT_TRUE(mode.duplicates);
    EXPECT_TRUE(mode.everything);
    EXPECT_TRUE(mode.rejectLocked);
    EXPECT_TRUE(mode.optionC);
    EXPECT_TRUE(mode.optionP);
    EXPECT_TRUE(mode.keywords);
    EXPECT_TRUE(mode.otherInput);

    // The same Mode object is used again on purpose of the checks below: single and rejectLocked
    // were true after the first parse, so they can only be false now if parseMode resets what it
    // is given.
    ASSERT_TRUE(parseMode(L"_:$", mode));
    EXPECT_TRUE(mode.prompts);
    EXPECT_FALSE(mode.single);
    EXPECT_FALSE(mode.rejectLocked);
}

TEST(SelectionResbuf, BuildListMakesTypedElementsAndCopiesStrings)
{
    wchar_t layer[] = L"MNMRLINE";
    ads_point p = {1.5, 2.5, 3.5};
    // The arguments are variadic, so each value must have the exact type its code calls for: a
    // 32-bit integer after RTLONG, a double after RTREAL. The final 0 ends the list.
    resbuf* list = acutBuildList(-4, L"<AND", RTDXF0, L"TEXT", 8, layer, RT3DPOINT, p, RTSHORT, 7, RTLONG,
                                 std::int32_t{70000}, RTREAL, 0.25, -4, L"AND>", 0);
    ASSERT_NE(list, nullptr);
    layer[0] = L'X'; // the list holds its own copy

    std::vector<short> types;
    for (resbuf* rb = list; rb != nullptr; rb = rb->rbnext)
        types.push_back(rb->restype);
    // The entity type is passed as RTDXF0 because a plain 0 would end the argument list, yet it is
    // stored as group code 0, as the second element shows.
    EXPECT_EQ(types, (std::vector<short>{-4, 0, 8, RT3DPOINT, RTSHORT, RTLONG, RTREAL, -4}));

    resbuf* rb = list;
    EXPECT_STREQ(rb->resval.rstring, L"<AND");
    rb = rb->rbnext;
    EXPECT_STREQ(rb->resval.rstring, L"TEXT");
    rb = rb->rbnext;
    EXPECT_STREQ(rb->resval.rstring, L"MNMRLINE");
    rb = rb->rbnext;
    EXPECT_EQ(rb->resval.rpoint[0], 1.5);
    EXPECT_EQ(rb->resval.rpoint[1], 2.5);
    EXPECT_EQ(rb->resval.rpoint[2], 3.5);
    rb = rb->rbnext;
    EXPECT_EQ(rb->resval.rint, 7);
    rb = rb->rbnext;
    EXPECT_EQ(rb->resval.rlong, 70000);
    rb = rb->rbnext;
    EXPECT_EQ(rb->resval.rreal, 0.25);
    // Releasing the head frees the whole chain, so the rb pointers taken along the way are dead
    // after this.
    EXPECT_EQ(acutRelRb(list), RTNORM);
}

TEST(SelectionResbuf, UnknownTypeGivesNullAndNewRbStartsEmpty)
{
    // One unknown code makes the whole call give null, even though the pair before it is good.
    EXPECT_EQ(acutBuildList(8, L"A", 4321, 1, 0), nullptr);
    resbuf* rb = acutNewRb(RT3DPOINT);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->restype, RT3DPOINT);
    EXPECT_EQ(rb->rbnext, nullptr);
    EXPECT_EQ(rb->resval.rpoint[2], 0.0);
    EXPECT_EQ(acutRelRb(rb), RTNORM);
    // Releasing null succeeds, which the List owner below relies on when a test passes no list.
    EXPECT_EQ(acutRelRb(nullptr), RTNORM);
}

// A list's owner: released at the end of the test.
struct List {
    resbuf* head;
    ~List() { acutRelRb(head); }
};

struct Entity {
    const wchar_t* type;
    const wchar_t* layer;
};

// The last row has its layer in lower case, so it shows up in results for MNMRLINE and proves that
// layer names are compared without case.
const Entity kEntities[] = {
    {L"TEXT", L"MNMRLINE"},       // 0
    {L"TEXT", L"PREDLINE"},       // 1
    {L"LWPOLYLINE", L"MNMRLINE"}, // 2
    {L"INSERT", L"0"},            // 3
    {L"CIRCLE", L"MNMRLINE"},     // 4
    {L"MTEXT", L"mnmrline"},      // 5
};

// Gives the indexes of the accepted rows in table order, so expected vectors must be in rising
// order. A filter that accepts nothing gives an empty vector.
std::vector<int> selected(const Filter& filter)
{
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(std::size(kEntities)); ++i) {
        if (filter.accepts({kEntities[i].type, kEntities[i].layer}))
            out.push_back(i);
    }
    return out;
}

// Takes over the list and releases it on return. The filter is declared after the owner and so is
// destroyed first, which keeps the list alive for as long as the filter exists. A null list is
// allowed.
std::vector<int> selectedBy(resbuf* list)
{
    List owner{list};
    Filter filter;
    EXPECT_TRUE(filter.compile(list));
    return selected(filter);
}

// Tests next to each other must all hold, with or without an <AND group: TEXT and MNMRLINE
// together leave only row 0, since row 5 is an MTEXT. Group words may be in either case. A comma
// in a type pattern gives the same rows, 2 and 3, as an OR group of the two types. With no list at
// all, everything passes.
TEST(SelectionFilter, SelectsWhatEachListAsksFor)
{
    EXPECT_EQ(selectedBy(nullptr), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(selectedBy(acutBuildList(8, L"MNMRLINE", 0)), (std::vector<int>{0, 2, 4, 5}));
    EXPECT_EQ(selectedBy(acutBuildList(RTDXF0, L"TEXT", 8, L"MNMRLINE", 0)), (std::vector<int>{0}));
    EXPECT_EQ(selectedBy(acutBuildList(-4, L"<AND", RTDXF0, L"TEXT", 8, L"MNMRLINE", -4, L"AND>", 0)),
              (std::vector<int>{0}));
    EXPECT_EQ(selectedBy(acutBuildList(-4, L"<or", RTDXF0, L"INSERT", RTDXF0, L"LWPOLYLINE", -4, L"or>", 0)),
              (std::vector<int>{2, 3}));
    EXPECT_EQ(selectedBy(acutBuildList(RTDXF0, L"LWPOLYLINE,INSERT", 0)), (std::vector<int>{2, 3}));
    EXPECT_EQ(selectedBy(acutBuildList(RTDXF0, L"*TEXT", 8, L"MNMR*", 0)), (std::vector<int>{0, 5}));
}

// In the first list the inner AND takes row 0, and the two NOTs leave row 3, because row 1 is a
// text and rows 2, 4 and 5 are on the layer. In the XOR, row 0 passes both tests and row 3
// neither, so both drop out. In the last list the group and the layer test after it must both
// hold, which leaves 2 and 4.
TEST(SelectionFilter, NestedLogicalGroups)
{
    // Texts on MNMRLINE, or anything not on MNMRLINE that is not a text.
    EXPECT_EQ(selectedBy(acutBuildList(-4, L"<OR",                                                //
                                       -4, L"<AND", RTDXF0, L"TEXT", 8, L"MNMRLINE", -4, L"AND>", //
                                       -4, L"<AND",                                               //
                                       -4, L"<NOT", 8, L"MNMRLINE", -4, L"NOT>",                  //
                                       -4, L"<NOT", RTDXF0, L"TEXT", -4, L"NOT>",                 //
                                       -4, L"AND>",                                               //
                                       -4, L"OR>", 0)),
              (std::vector<int>{0, 3}));
    // Exactly one of: on MNMRLINE, a text.
    EXPECT_EQ(selectedBy(acutBuildList(-4, L"<Xor", 8, L"MNMRLINE", RTDXF0, L"TEXT", -4, L"xOR>", 0)),
              (std::vector<int>{1, 2, 4, 5}));
    // NOT around an OR.
    EXPECT_EQ(selectedBy(acutBuildList(-4, L"<NOT", -4, L"<OR", RTDXF0, L"TEXT", RTDXF0, L"MTEXT", -4, L"OR>", -4,
                                       L"NOT>", 8, L"MNMRLINE", 0)),
              (std::vector<int>{2, 4}));
}

TEST(SelectionFilter, RefusesMalformedLists)
{
    // Each of these is a proper list for acutBuildList, with known codes and matching values, so
    // it is the filter that has to refuse them.
    const std::vector<resbuf*> bad = {
        acutBuildList(-4, L"<AND", 8, L"A", 0),                       // never closed
        acutBuildList(8, L"A", -4, L"AND>", 0),                       // closed, never opened
        acutBuildList(-4, L"<AND", 8, L"A", -4, L"OR>", 0),           // wrong closing word
        acutBuildList(-4, L"<NOT", 8, L"A", 8, L"B", -4, L"NOT>", 0), // NOT of two
        acutBuildList(-4, L"<XOR", 8, L"A", -4, L"XOR>", 0),          // XOR of one
        acutBuildList(-4, L"<AND", -4, L"AND>", 0),                   // empty group
        acutBuildList(-4, L"<NAND", 8, L"A", -4, L"NAND>", 0),        // unknown word
        acutBuildList(62, 1, 0),                                      // a test it cannot make
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        List owner{bad[i]};
        // A null here would mean the list was never built. Compiling null succeeds as an empty
        // filter, so the check would then fail for a misleading reason.
        ASSERT_NE(bad[i], nullptr) << i;
        Filter filter;
        EXPECT_FALSE(filter.compile(bad[i])) << i;
        // After a failed compile the filter accepts nothing. Were it left like an empty filter, it
        // would accept every entity.
        EXPECT_EQ(selected(filter), std::vector<int>{}) << i;
    }
}

// A U-shaped polygon: 0..30 wide, 0..20 tall, with a notch from the top down
// to y = 5 between x = 10 and x = 20.
SelectionPolygon uShape()
{
    // The corners run counter-clockwise and the first is not repeated at the end; the polygon
    // closes itself.
    return SelectionPolygon({{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 5}, {10, 5}, {10, 20}, {0, 20}});
}

std::array<Point2, 4> box(double x0, double y0, double x1, double y1)
{
    return {Point2(x0, y0), Point2(x1, y0), Point2(x1, y1), Point2(x0, y1)};
}

TEST(SelectionWindow, InsideAndMeetingAConcavePolygon)
{
    // Touching the border still counts as inside. Corners alone don't settle it: box(5, 2, 25, 18)
    // has all four in the U, but the notch from x = 10 to 20 above y = 5 cuts through, so it only
    // meets. The enclosing box has no corner inside and still meets, and a box in the notch does
    // neither. The flat line has no height and must still work.
    struct Case {
        const char* name;
        std::array<Point2, 4> shape;
        bool inside;
        bool meets;
    } cases[] = {
        {"in the left arm", box(2, 2, 8, 18), true, true},
        {"across the bottom, under the notch", box(2, 1, 28, 4), true, true},
        {"touching the border from inside", box(0, 0, 10, 5), true, true},
        {"spanning the notch", box(5, 10, 25, 12), false, true},
        {"in the notch", box(12, 10, 18, 15), false, false},
        {"corners inside, notch cuts through", box(5, 2, 25, 18), false, true},
        {"outside", box(40, 40, 50, 50), false, false},
        {"enclosing the polygon", box(-1, -1, 31, 21), false, true},
        {"a horizontal line inside", box(1, 2, 29, 2), true, true},
        {"rotated, inside", {Point2(5, 1), Point2(9, 5), Point2(5, 9), Point2(1, 5)}, true, true},
        {"rotated, poking into the notch", {Point2(8, 10), Point2(12, 14), Point2(8, 18), Point2(4, 14)}, false, true},
    };
    SelectionPolygon polygon = uShape();
    EXPECT_FALSE(polygon.isAxisRectangle());
    for (const auto& c : cases) {
        EXPECT_EQ(polygon.containsShape(c.shape), c.inside) << c.name;
        EXPECT_EQ(polygon.meetsShape(c.shape), c.meets) << c.name;
    }
}

TEST(SelectionWindow, AClosedRectangleIsKnownAsOne)
{
    // As recognition sends it: five points, the last repeating the first.
    SelectionPolygon closed({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}});
    // The repeated last point must not count as a fifth corner, or the shape would not be taken
    // for a rectangle.
    EXPECT_TRUE(closed.isAxisRectangle());
    EXPECT_TRUE(closed.containsShape(box(1, 1, 9, 4)));
    // The box reaches x = 11 while the rectangle ends at 10.
    EXPECT_FALSE(closed.containsShape(box(1, 1, 11, 4)));
    // Four corners are not enough: the one at (12, 5) makes the right side lean.
    EXPECT_FALSE(SelectionPolygon({{0, 0}, {10, 0}, {12, 5}, {0, 5}}).isAxisRectangle());
    // Two points enclose no area, so the polygon reports itself as not valid.
    EXPECT_FALSE(SelectionPolygon({{0, 0}, {10, 0}}).valid());
}

} // namespace
