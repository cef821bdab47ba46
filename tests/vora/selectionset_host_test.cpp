// arxSelectionSet against the host's own selections, driven by headless
// picks: the prompts it shows, the statuses of the ways a selection ends,
// and the host sets it holds and frees.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "arx/entname.h"
#include "base/utf8.h"
#include "editor/selection/settable.h"
#include "editor/selectionset.h"
#include "headless/headless.h"
#include "selection_drawing.h"

using selectiontest::Drawing;

namespace {

// Writes the handle as the scripts and transcripts spell it. A handle has 64 bits, at most 16
// hexadecimal digits, so 17 characters hold it with its terminator.
std::string hex(AcDbObjectId id)
{
    ACHAR text[17];
    id.handle().getIntoAsciiBuffer(text);
    return arx::toUtf8(text);
}

// The table is shared by the whole process, so the count is only compared with an earlier one and
// never taken as an absolute number.
std::size_t liveSets() { return arx::selection::SetTable::instance().liveCount(); }

// Runs one selection of a fresh arxSelectionSet while the headless front end
// reads the script; the set is read and destroyed before the run returns.
struct Outcome {
    arxSelectionSet::Status status = arxSelectionSet::kSelCancelled;
    // Filled only after kSelOk or kSelNothing; a cancelled selection leaves it empty without the
    // set being read.
    std::vector<AcDbObjectId> ids;
    std::size_t heldWhileAlive = 0; // host sets held by the object
    std::string transcript;
};

// The select argument is a callable that takes the new set and returns its status. The front end
// and its streams are locals installed by address, so the front end must be taken out again before
// the function returns, or the host would keep a dangling pointer.
template <class Select>
Outcome runSelection(const std::string& script, Select select)
{
    std::ostringstream out;
    std::istringstream in(script);
    arx::headless::HeadlessFrontEnd frontEnd(out);
    frontEnd.addInput(in, L"test", L".");
    arx::setFrontEnd(&frontEnd);
    Outcome r;
    std::size_t before = liveSets();
    {
        // The inner block ends the set's life before the count is checked below, while the front
        // end is still installed.
        arxSelectionSet set;
        r.status = select(set);
        // The difference is 1 when the object keeps a host set after the selection and 0 when it
        // keeps none.
        r.heldWhileAlive = liveSets() - before;
        if (r.status == arxSelectionSet::kSelOk || r.status == arxSelectionSet::kSelNothing) {
            AcDbObjectIdArray ids;
            set.toObjectIds(ids);
            for (int i = 0; i < ids.length(); ++i)
                r.ids.push_back(ids[i]);
        }
    }
    EXPECT_EQ(liveSets(), before) << "the object's set outlived it";
    arx::setFrontEnd(nullptr);
    r.transcript = out.str();
    return r;
}

using Ids = std::vector<AcDbObjectId>;

// The same script runs under three ways of prompting, so the picked ids agree and only the prompts
// differ. Two objects are picked and the first is taken out again, which leaves b alone.
TEST(SelectionSetOnTheHost, PromptsShowAsTheModeAsksForThem)
{
    Drawing d;
    AcDbObjectId a = d.rectangle(L"MNMRLINE", 0, 0, 10, 10);
    AcDbObjectId b = d.rectangle(L"MNMRLINE", 20, 0, 30, 10);
    const std::string script = "pick " + hex(a) + " " + hex(b) + "\nunpick " + hex(a) + "\nenter\n";
    // This shared part stops right after the echoed unpick line, because the removal prompt, which
    // differs from run to run, comes between that echo and "1 removed, 1 total".
    const std::string picks = "> pick " + hex(a) + " " + hex(b) + "\n2 found, 2 total\n> unpick " + hex(a) + "\n";

    // With userSelect the host shows its own prompts, the first on the same line as "+ selection:
    // ".
    Outcome own = runSelection(script, [](arxSelectionSet& s) { return s.userSelect(); });
    EXPECT_EQ(own.status, arxSelectionSet::kSelOk);
    EXPECT_EQ(own.ids, (Ids{b}));
    EXPECT_EQ(own.transcript, "+ selection: Select objects: \n" + picks
                                  + "Remove objects: \n1 removed, 1 total\n> enter\n+ selection closed\n");

    // An empty string and a null pointer both fall back to the default texts. The defaults start
    // on a new line, while the given texts of the next run appear exactly as passed.
    Outcome defaults = runSelection(script, [](arxSelectionSet& s) { return s.userSelectWithPrompts(L"", nullptr); });
    EXPECT_EQ(defaults.status, arxSelectionSet::kSelOk);
    EXPECT_EQ(defaults.ids, (Ids{b}));
    EXPECT_EQ(defaults.transcript, "+ selection: \n请选择对象: \n" + picks
                                       + "选择要取消选中的对象: \n1 removed, 1 total\n> enter\n+ selection closed\n");

    Outcome given = runSelection(script, [](arxSelectionSet& s) { return s.userSelectWithPrompts(L"添加", L"移除"); });
    EXPECT_EQ(given.status, arxSelectionSet::kSelOk);
    EXPECT_EQ(given.transcript,
              "+ selection: 添加\n" + picks + "移除\n1 removed, 1 total\n> enter\n+ selection closed\n");
}

TEST(SelectionSetOnTheHost, HowTheSelectionEndsGivesTheStatus)
{
    Drawing d;
    AcDbObjectId outline = d.rectangle(L"MNMRLINE", 0, 0, 10, 10);
    AcDbObjectId circle = d.circle(L"MNMRLINE", 30, 30, 2);
    AcDbObjectId ref = d.insert(L"0", 40, 0);
    // The building list's filter: block references and lightweight polylines.
    resbuf* filter = acutBuildList(-4, L"<OR", RTDXF0, L"INSERT", RTDXF0, L"LWPOLYLINE", -4, L"OR>", 0);
    // The lambda captures only the pointer, so the list must live until the last run and is
    // released after the loop.
    auto select = [filter](arxSelectionSet& s) { return s.userSelectWithPrompts(L"添加", L"移除", filter); };
    // In the first case the ids come in pick order without the circle, which the filter refuses:
    // the outline was drawn before the reference but is expected after it. In the two cancelled
    // cases the outline had already been picked, yet no ids come back and no host set is held.
    struct Case {
        const char* name;
        std::string script;
        arxSelectionSet::Status status;
        Ids ids;
        std::size_t held;
    } cases[] = {
        {"picks, then Enter",
         "pick " + hex(circle) + " " + hex(ref) + " " + hex(outline) + "\nenter\n",
         arxSelectionSet::kSelOk,
         {ref, outline},
         1},
        {"Escape", "pick " + hex(outline) + "\nescape\n", arxSelectionSet::kSelCancelled, {}, 0},
        {"the script ends", "pick " + hex(outline) + "\n", arxSelectionSet::kSelCancelled, {}, 0},
        // Nothing picked: the host answers RTERROR and the object holds an
        // empty set of its own, freed with it.
        {"Enter with only what the filter refuses",
         "pick " + hex(circle) + "\nenter\n",
         arxSelectionSet::kSelNothing,
         {},
         1},
    };
    for (const Case& c : cases) {
        Outcome r = runSelection(c.script, select);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.transcript;
        EXPECT_EQ(r.ids, c.ids) << c.name;
        EXPECT_EQ(r.heldWhileAlive, c.held) << c.name;
        // The message must not turn up in the transcript however the selection ends, whether
        // cancelled or empty.
        EXPECT_EQ(r.transcript.find("无效选择集"), std::string::npos) << c.name;
    }
    acutRelRb(filter);
}

// The polygon covers the 0 to 10 square. IN lies within it, while ACROSS starts at x 9 and runs
// past the edge at 10, so a window selection leaves it out.
TEST(SelectionSetOnTheHost, WindowPolygonOfTheHost)
{
    Drawing d;
    d.rectangle(L"MNMRLINE", 0, 0, 10, 10);
    AcDbObjectId inside = d.text(L"MNMRLINE", 1, 1, L"IN");
    d.text(L"MNMRLINE", 9, 1, L"ACROSS");
    AcGePoint3dArray polygon;
    // The first element spells out std::pair so that the type of the list can be deduced. The last
    // point repeats the first, closing the ring explicitly.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}, {0.0, 0.0}})
        polygon.append(AcGePoint3d(x, y, 0));
    resbuf* texts = acutBuildList(RTDXF0, L"TEXT", 0);
    // The script is empty because a polygon selection takes its points from the call and reads no
    // picks.
    Outcome found = runSelection("", [&](arxSelectionSet& s) { return s.windowPolygonSelect(polygon, texts); });
    EXPECT_EQ(found.status, arxSelectionSet::kSelOk);
    EXPECT_EQ(found.ids, (Ids{inside}));

    // A triangle far from everything drawn, this time without repeating its first point. Finding
    // nothing gives kSelNothing, and the object still holds one set.
    AcGePoint3dArray far;
    for (auto [x, y] : {std::pair{50.0, 50.0}, {60.0, 50.0}, {60.0, 60.0}})
        far.append(AcGePoint3d(x, y, 0));
    Outcome none = runSelection("", [&](arxSelectionSet& s) { return s.windowPolygonSelect(far, texts); });
    EXPECT_EQ(none.status, arxSelectionSet::kSelNothing);
    EXPECT_EQ(none.heldWhileAlive, 1u);
    acutRelRb(texts);

    // A polygon without points counts as cancelled, not as an empty result, so no set is held.
    Outcome empty = runSelection("", [](arxSelectionSet& s) { return s.windowPolygonSelect(AcGePoint3dArray{}); });
    EXPECT_EQ(empty.status, arxSelectionSet::kSelCancelled);
    EXPECT_EQ(empty.heldWhileAlive, 0u);
}

} // namespace
