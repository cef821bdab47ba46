// Interactive selection driven by headless script lines: picks by handle and
// by layer, removal, Enter, Escape, and what the transcript shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "arx/entname.h"
#include "arx/ssget.h"
#include "base/utf8.h"
#include "editor/selection/settable.h"
#include "headless/headless.h"
#include "selection_drawing.h"
#include "support/scriptedfrontend.h"
#include "support/selectionids.h"

using selectiontest::Drawing;
using selectiontest::Space;

namespace {

// Drives the interactive acedSSGet as a user would and checks its result code, the ids in the
// order they were selected, and the printed transcript. Most tests build a Drawing, write script
// lines with handles as hex text, and let runSelection feed them to a headless front end. Windows
// and crossings go through runInputs, which gives input values straight to the waiting selection.
// acedSSGet finds its front end and callbacks through process-wide settings, so these must be in
// place before the call. Callback tests pass data through the globals heard and answer.
std::string hex(AcDbObjectId id)
{
    ACHAR text[17];
    id.handle().getIntoAsciiBuffer(text);
    return arx::toUtf8(text);
}

// Runs one interactive acedSSGet while the headless front end reads the
// script; keeps the transcript and the selected ids.
struct Outcome {
    int result = 0;
    // Stays empty unless the result is RTNORM, since no set is read in the other cases.
    std::vector<AcDbObjectId> ids;
    std::string transcript;
};

Outcome runSelection(const std::string& script, const wchar_t* mode, const wchar_t* const* prompts = nullptr,
                     const resbuf* filter = nullptr, const wchar_t* keywords = nullptr)
{
    std::ostringstream out;
    std::istringstream in(script);
    arx::headless::HeadlessFrontEnd frontEnd(out);
    frontEnd.addInput(in, L"test", L".");
    arx::setFrontEnd(&frontEnd);
    Outcome run;
    ads_name set = {0, 0};
    run.result = acedSSGet(mode, prompts, keywords, filter, set);
    // The front end is a local object, so the global pointer to it is cleared before it goes out
    // of scope.
    arx::setFrontEnd(nullptr);
    // Only RTNORM comes with a set to read; after a cancel or an empty selection the name is still
    // the zeros it began with.
    if (run.result == RTNORM)
        run.ids = arx::test::takeSelectionIds(set);
    run.transcript = out.str();
    return run;
}

using Ids = std::vector<AcDbObjectId>;

TEST(SelectionInteractive, PicksWithPromptsAndFilterAsTheTranscriptShows)
{
    Drawing d;
    AcDbObjectId outline = d.rectangle(L"MNMRLINE", 0, 0, 10, 10);
    AcDbObjectId circle = d.circle(L"MNMRLINE", 3, 3, 1);
    AcDbObjectId second = d.rectangle(L"MNMRLINE", 20, 0, 30, 10);
    d.rectangle(L"MNMRLINE", 0, 0, 5, 5, true, Space::Paper);
    AcDbObjectId ref = d.insert(L"0", 40, 0);

    // The filter lets only inserts and lightweight polylines through, so the circle picked by
    // handle below is passed over.
    resbuf* filter = acutBuildList(-4, L"<or", RTDXF0, L"INSERT", RTDXF0, L"LWPOLYLINE", -4, L"or>", 0);
    const wchar_t* prompts[] = {L"添加", L"移除"};
    // The first line finds only the second rectangle, because the circle is filtered out. The
    // layer pick then counts just the outline: the second rectangle is already in, and the one in
    // paper space is not in the current space. The removal takes the total from 2 to 1, and the
    // insert brings it back to 2.
    std::string script = "pick " + hex(second) + " " + hex(circle) + "\n" + //
                         "picklayer mnmrline\n" +                           //
                         "unpick " + hex(second) + "\n" +                   //
                         "pick " + hex(ref) + "\n" +                        //
                         "enter\n";
    Outcome run = runSelection(script, L"_:$", prompts, filter);
    // The list has to live through the whole selection, because each pick is tested against it.
    acutRelRb(filter);

    EXPECT_EQ(run.result, RTNORM);
    // The order is that of selection, without the rectangle that was removed.
    EXPECT_EQ(run.ids, (Ids{outline, ref}));
    // The whole transcript is compared, so prompts count too: the removal prompt comes with the
    // first unpick, and going back to picking prints no prompt again.
    EXPECT_EQ(run.transcript, "+ selection: 添加\n"
                              "> pick "
                                  + hex(second) + " " + hex(circle)
                                  + "\n"
                                    "1 found, 1 total\n"
                                    "> picklayer mnmrline\n"
                                    "1 found, 2 total\n"
                                    "> unpick "
                                  + hex(second)
                                  + "\n"
                                    "移除\n"
                                    "1 removed, 1 total\n"
                                    "> pick "
                                  + hex(ref)
                                  + "\n"
                                    "1 found, 2 total\n"
                                    "> enter\n"
                                    "+ selection closed\n");
}

TEST(SelectionInteractive, HowASelectionEnds)
{
    Drawing d;
    AcDbObjectId a = d.rectangle(L"0", 0, 0, 10, 10);
    AcDbObjectId b = d.rectangle(L"0", 20, 0, 30, 10);
    // Escape, or a script that runs out, cancels and drops what was picked, while Enter on an
    // empty selection is RTERROR. ZZ is not hexadecimal and is refused. 7FFF is a well-formed
    // handle that names no entity here, so it finds 0 and the single selection keeps waiting; the
    // next pick finds one and ends it without Enter.
    struct Case {
        std::string name;
        std::string script;
        const wchar_t* mode;
        int result;
        Ids ids;
        std::string inTranscript;
    } cases[] = {
        {"Escape cancels", "pick " + hex(a) + "\nescape\n", L"_", RTCAN, {}, "+ selection closed"},
        {"Enter with nothing picked", "enter\n", L"_", RTERROR, {}, "+ selection: Select objects: "},
        {"the script ends first", "pick " + hex(a) + "\n", L"_", RTCAN, {}, "!! the input ended while a selection"},
        {"a bad handle is refused and the selection waits",
         "pick ZZ\npick " + hex(b) + "\nenter\n",
         L"_",
         RTNORM,
         {b},
         "!! line 1: not a handle: ZZ"},
        {"a handle picked twice counts once",
         "pick " + hex(a) + " " + hex(a) + "\nenter\n",
         L"_",
         RTNORM,
         {a},
         "1 found, 1 total"},
        {"single selection ends at the first find",
         "pick 7FFF\npick " + hex(b) + "\n",
         L"_:S",
         RTNORM,
         {b},
         "0 found, 0 total"},
    };
    for (const Case& c : cases) {
        // Each case gets a front end of its own over the same drawing, so line numbers in the
        // messages start again at 1.
        Outcome run = runSelection(c.script, c.mode);
        EXPECT_EQ(run.result, c.result) << c.name << "\n" << run.transcript;
        EXPECT_EQ(run.ids, c.ids) << c.name;
        EXPECT_NE(run.transcript.find(c.inTranscript), std::string::npos) << c.name << "\n" << run.transcript;
    }
}

TEST(SelectionInteractive, LinesWithTheWrongWordsAreRefusedAndTheSelectionWaits)
{
    Drawing d;
    AcDbObjectId a = d.rectangle(L"0", 0, 0, 10, 10);
    // Handle 0 is the null handle and is refused like a word that is not hexadecimal. One bad
    // handle refuses the whole line: "unpick 2A 2Q" prints its refusal and no removal count.
    const struct {
        std::string line;
        std::string refusal;
    } cases[] = {
        {"pick", "!! line 1: no handle given"},
        {"pick 0", "!! line 1: not a handle: 0"},
        {"unpick", "!! line 1: no handle given"},
        {"unpick 2A 2Q", "!! line 1: not a handle: 2Q"},
        {"picklayer A B", "!! line 1: give one layer name"},
        {"keyword", "!! line 1: give one word"},
        {"enter now", "!! line 1: enter takes no words"},
        {"escape now", "!! line 1: escape takes no words"},
    };
    for (const auto& c : cases) {
        // The good pick after the bad line shows that the selection is still waiting and took
        // nothing from that line.
        Outcome run = runSelection(c.line + "\npick " + hex(a) + "\nenter\n", L"_");
        EXPECT_EQ(run.result, RTNORM) << c.line << "\n" << run.transcript;
        EXPECT_EQ(run.ids, (Ids{a})) << c.line;
        // The refusal must stand directly between the echoed line and the next one, so any extra
        // output, such as a count or a repeated prompt, fails the check.
        EXPECT_NE(run.transcript.find("> " + c.line + "\n" + c.refusal + "\n> pick"), std::string::npos)
            << c.line << "\n"
            << run.transcript;
    }
}

TEST(SelectionInteractive, WithoutPromptsTheEditorsOwnPromptShows)
{
    Drawing d;
    AcDbObjectId a = d.rectangle(L"0", 0, 0, 10, 10);
    // ":$" without a prompt pair falls back on the editor's prompts too.
    for (const wchar_t* mode : {L"_", L"_:$"}) {
        // Taking out the only entity brings the total to 0 but does not end the selection, so the
        // same entity can be picked again.
        Outcome run = runSelection("pick " + hex(a) + "\nunpick " + hex(a) + "\npick " + hex(a) + "\nenter\n", mode);
        EXPECT_EQ(run.result, RTNORM);
        EXPECT_EQ(run.ids, (Ids{a}));
        // Both modes must give exactly this text.
        EXPECT_EQ(run.transcript, "+ selection: Select objects: \n"
                                  "> pick "
                                      + hex(a)
                                      + "\n"
                                        "1 found, 1 total\n"
                                        "> unpick "
                                      + hex(a)
                                      + "\n"
                                        "Remove objects: \n"
                                        "1 removed, 0 total\n"
                                        "> pick "
                                      + hex(a)
                                      + "\n"
                                        "1 found, 1 total\n"
                                        "> enter\n"
                                        "+ selection closed\n")
            << testing::PrintToString(std::wstring(mode));
    }
}

// The layer must exist already, so call this after something has been drawn on it. The table is
// closed as soon as the record is open, because the record stays open on its own; it is opened for
// write since its locked flag changes.
void lockLayer(AcDbDatabase* db, const wchar_t* name)
{
    AcDbLayerTable* table = nullptr;
    ASSERT_EQ(db->getSymbolTable(table, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableRecord* record = nullptr;
    ASSERT_EQ(table->getAt(name, record, AcDb::kForWrite), Acad::eOk);
    table->close();
    ASSERT_EQ(AcDbLayerTableRecord::cast(record)->setIsLocked(true), Acad::eOk);
    record->close();
}

// With :L the locked rectangle is dropped from both kinds of pick: two handles give 1 found, and
// "picklayer *" gives 2 of the 3 rectangles. With :D the same handle given twice makes two entries
// in the set, where without it the second would not count.
TEST(SelectionInteractive, ModeOptionsChangeWhatPicksTake)
{
    Drawing d;
    AcDbObjectId free = d.rectangle(L"0", 0, 0, 10, 10);
    AcDbObjectId locked = d.rectangle(L"LOCKED", 20, 0, 30, 10);
    AcDbObjectId last = d.rectangle(L"0", 40, 0, 50, 10);
    lockLayer(d.db(), L"LOCKED");
    // An empty inTranscript is found in any text, so that row checks only the result and the ids.
    // Last is the rectangle drawn last, and All takes the locked layer too when :L is absent. In a
    // single selection Last works only with +L and then ends it without Enter. The refused words
    // leave the selection waiting, which is why those scripts close with escape.
    struct Case {
        std::string name;
        std::string script;
        const wchar_t* mode;
        int result;
        Ids ids;
        std::string inTranscript;
    } cases[] = {
        {"locked layers are picked without :L", "pick " + hex(locked) + "\nenter\n", L"_", RTNORM, {locked}, ""},
        {"and passed over with :L",
         "pick " + hex(locked) + " " + hex(free) + "\nenter\n",
         L"_:L",
         RTNORM,
         {free},
         "1 found, 1 total"},
        {"picklayer too", "picklayer *\nenter\n", L"_:L", RTNORM, {free, last}, "2 found, 2 total"},
        {"duplicates count with :D",
         "pick " + hex(free) + " " + hex(free) + "\nenter\n",
         L"_:D",
         RTNORM,
         {free, free},
         "2 found, 2 total"},
        {"+. takes single picks only",
         "picklayer 0\npick " + hex(free) + "\n",
         L"_+.:S",
         RTNORM,
         {free},
         "!! line 1: this selection takes single picks only"},
        {"Last in a multiple selection", "keyword L\nenter\n", L"_", RTNORM, {last}, "1 found, 1 total"},
        {"All in a multiple selection", "keyword all\nenter\n", L"_", RTNORM, {free, locked, last}, "3 found, 3 total"},
        {"Last in a single selection with +L", "keyword _Last\n", L"_+L+.:S", RTNORM, {last}, "1 found, 1 total"},
        {"but not without it", "keyword Last\nescape\n", L"_+.:S", RTCAN, {}, "*Invalid selection*"},
        {"nor All", "keyword All\nescape\n", L"_:S", RTCAN, {}, "*Invalid selection*"},
    };
    for (const Case& c : cases) {
        Outcome run = runSelection(c.script, c.mode);
        EXPECT_EQ(run.result, c.result) << c.name << "\n" << run.transcript;
        EXPECT_EQ(run.ids, c.ids) << c.name;
        EXPECT_NE(run.transcript.find(c.inTranscript), std::string::npos) << c.name << "\n" << run.transcript;
    }
}

// What the input callbacks were given, and what they answer.
std::vector<std::wstring> heard;
// Set by a test before its run and handed out once; calls after that answer null.
resbuf* answer = nullptr;

resbuf* recordingCallback(const wchar_t* input)
{
    heard.emplace_back(input);
    // Clearing the pointer while returning the list keeps the Callbacks destructor from releasing
    // a list that has already gone to the host.
    return std::exchange(answer, nullptr);
}

// Installs the same function for keywords and for other input, so heard records both in the order
// they arrive. The destructor removes both, so a later test does not inherit them even when this
// one leaves early at a failed ASSERT.
struct Callbacks {
    Callbacks()
    {
        // The vector is global and would still hold the words of an earlier test.
        heard.clear();
        acedSSSetKwordCallbackPtr(&recordingCallback);
        acedSSSetOtherCallbackPtr(&recordingCallback);
    }
    ~Callbacks()
    {
        acedSSSetKwordCallbackPtr(nullptr);
        acedSSSetOtherCallbackPtr(nullptr);
        // Frees an answer that no callback picked up; if it was handed out, this is null and
        // nothing happens.
        acutRelRb(answer);
        answer = nullptr;
    }
};

Outcome runWithKeywords(const std::string& script, const wchar_t* mode, const wchar_t* keywords)
{
    const wchar_t* prompts[] = {L"Pick or [Item/Element]: ", L"Remove: "};
    return runSelection(script, mode, prompts, nullptr, keywords);
}

TEST(SelectionInteractive, KeywordsGoToTheKeywordCallbackWithTheirGlobalNames)
{
    Drawing d;
    AcDbObjectId a = d.rectangle(L"0", 0, 0, 10, 10);
    Callbacks installed;
    ads_name name = {0, 0};
    ASSERT_EQ(acdbGetAdsName(name, a), Acad::eOk);
    // The list asks for two things: the string is printed, and the entity is added as if it had
    // been picked, which gives the "1 found, 1 total" checked below.
    answer = acutBuildList(RTSTR, L"\nItem chosen", RTENAME, name, 0);

    // The words before the lone underscore are the local names and those after it the global ones,
    // paired by position: Item is One, Element is Two. So "item" is heard as One, and "_Two" names
    // the global word directly. Only the first of the two calls gets the answer list.
    Outcome run =
        runWithKeywords("keyword item\nkeyword _Two\nkeyword Other\nenter\n", L"_:$:K", L"Item Element _ One Two");
    EXPECT_EQ(run.result, RTNORM) << run.transcript;
    EXPECT_EQ(run.ids, (Ids{a}));
    // Without ":?" a word that is no keyword is refused.
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"One", L"Two"}));
    EXPECT_NE(run.transcript.find("Item chosen\n1 found, 1 total"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("> keyword Other\n*Invalid selection*"), std::string::npos) << run.transcript;
}

TEST(SelectionInteractive, OtherInputGoesToItsCallbackAndASetItAnswersIsTakenOver)
{
    Drawing d;
    AcDbObjectId a = d.rectangle(L"0", 0, 0, 10, 10);
    AcDbObjectId b = d.rectangle(L"0", 20, 0, 30, 10);
    d.rectangle(L"0", 0, 0, 5, 5, true, Space::Paper); // not in the current space
    Callbacks installed;
    resbuf* all = acutBuildList(RTDXF0, L"LWPOLYLINE", 0);
    ads_name set = {0, 0};
    // "X" searches the whole drawing, paper space included, so this set holds three rectangles.
    // The run below must still end with only the two in the current space.
    ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, all, set), RTNORM);
    acutRelRb(all);
    answer = acutNewRb(RTPICKS);
    // The buffer carries the name of the set, not its members.
    ads_name_set(set, answer->resval.rlname);
    // Counted while the callback's set is alive, so that the check at the end can tell whether it
    // was freed.
    std::size_t setsBefore = arx::selection::SetTable::instance().liveCount();

    // No keyword list is given, so the word can only reach the callback as other input, which :?
    // allows.
    Outcome run = runWithKeywords("keyword whatever\nenter\n", L"_:$:?", nullptr);
    EXPECT_EQ(run.result, RTNORM) << run.transcript;
    EXPECT_EQ(run.ids, (Ids{a, b}));
    EXPECT_EQ(heard, (std::vector<std::wstring>{L"whatever"}));
    EXPECT_EQ(acedSSFree(set), RTERROR); // freed by the editor
    // One fewer than before means that the callback's set is gone and that the set made by the run
    // is not left over either.
    EXPECT_EQ(arx::selection::SetTable::instance().liveCount(), setsBefore - 1);
}

// A keyword callback that makes selections of its own, with more filters
// than the host keeps compiled, while the outer selection waits.
resbuf* selectingCallback(const wchar_t*)
{
    // Only layer 0 holds entities in the test below, so the first nine calls find nothing and the
    // last makes a set.
    const wchar_t* layers[] = {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I", L"0"};
    for (const wchar_t* layer : layers) {
        resbuf* filter = acutBuildList(8, layer, 0);
        ads_name set = {0, 0};
        // There is a set to free only when something was found.
        if (acedSSGet(L"X", nullptr, nullptr, filter, set) == RTNORM)
            acedSSFree(set);
        acutRelRb(filter);
    }
    // Null adds nothing to the outer selection, so its outcome depends on its own picks alone.
    return nullptr;
}

TEST(SelectionInteractive, TheFilterHoldsWhileACallbackSelectsWithOthers)
{
    Drawing d;
    AcDbObjectId outline = d.rectangle(L"0", 0, 0, 10, 10);
    AcDbObjectId circle = d.circle(L"0", 30, 30, 2);
    acedSSSetKwordCallbackPtr(&selectingCallback);
    resbuf* filter = acutBuildList(RTDXF0, L"LWPOLYLINE", 0);
    std::ostringstream out;
    // The circle is named first after the callback has run. If the outer filter had been lost or
    // replaced by the one for layer 0, the circle would get in and the length would be 2.
    std::istringstream in("keyword Go\npick " + hex(circle) + " " + hex(outline) + "\nenter\n");
    arx::headless::HeadlessFrontEnd frontEnd(out);
    frontEnd.addInput(in, L"test", L".");
    arx::setFrontEnd(&frontEnd);
    ads_name set = {0, 0};
    int result = acedSSGet(L"_:K", nullptr, L"Go", filter, set);
    // The front end and the callback are taken down before the first ASSERT, which leaves the test
    // at once when it fails and would otherwise keep a global pointer to a dead local.
    arx::setFrontEnd(nullptr);
    acedSSSetKwordCallbackPtr(nullptr);
    acutRelRb(filter);

    ASSERT_EQ(result, RTNORM) << out.str();
    std::int32_t n = 0;
    ASSERT_EQ(acedSSLength(set, &n), RTNORM);
    // The length is checked first because the next call reads entry 0.
    ASSERT_EQ(n, 1);
    ads_name e;
    ASSERT_EQ(acedSSName(set, 0, e), RTNORM);
    AcDbObjectId id;
    ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
    EXPECT_EQ(id, outline);
    EXPECT_EQ(acedSSFree(set), RTNORM);
}

TEST(SelectionInteractive, PickLinesNeedAWaitingSelection)
{
    std::ostringstream out;
    std::istringstream in("pick 2A\nenter\n");
    arx::headless::HeadlessFrontEnd frontEnd(out);
    frontEnd.addInput(in, L"test", L".");
    arx::setFrontEnd(&frontEnd);
    // Here the script is run directly, with no acedSSGet waiting, so "pick" has no selection to go
    // to and the run reports failure with status 1.
    int status = frontEnd.run();
    arx::setFrontEnd(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.str().find("\"pick\" needs a selection to be up"), std::string::npos) << out.str();
}

} // namespace

namespace {

// Runs one interactive acedSSGet answered by `inputs`, given straight to the
// selection as a desktop front end gives them.
Outcome runInputs(const std::vector<arx::SelectionInput>& inputs, const wchar_t* mode, std::vector<bool>* taken)
{
    arx::test::ScriptedFrontEnd frontEnd;
    for (const arx::SelectionInput& input : inputs)
        frontEnd.inputs.push_back([input, taken](arx::Modal& m) {
            std::wstring error;
            // The cast is to a reference, so if something other than a selection were up it would
            // throw instead of going on with a null pointer.
            auto& selection = dynamic_cast<arx::SelectionModal&>(m);
            const bool ok = selection.take(input, error);
            // Callers that don't care whether an input was accepted may pass null. Otherwise the
            // vector gets one entry for each input given, in order.
            if (taken != nullptr)
                taken->push_back(ok);
        });
    Outcome run;
    ads_name set = {0, 0};
    run.result = acedSSGet(mode, nullptr, nullptr, nullptr, set);
    if (run.result == RTNORM)
        run.ids = arx::test::takeSelectionIds(set);
    run.transcript = arx::toUtf8(frontEnd.printed);
    return run;
}

// The corners are stored as they come, without sorting, so a test can drag a rectangle in any
// direction.
arx::SelectionInput rectangleInput(arx::SelectionInput::Kind kind, double x0, double y0, double x1, double y1)
{
    arx::SelectionInput input;
    input.kind = kind;
    input.corners[0] = x0;
    input.corners[1] = y0;
    input.corners[2] = x1;
    input.corners[3] = y1;
    return input;
}

} // namespace

TEST(SelectionInteractive, WindowsTakeWhatLiesInsideAndCrossingsWhatMeetsToo)
{
    using Kind = arx::SelectionInput::Kind;
    Drawing d;
    const AcDbObjectId left = d.rectangle(L"0", 0, 0, 10, 10);
    const AcDbObjectId right = d.rectangle(L"0", 20, 0, 40, 10);
    const AcDbObjectId circle = d.circle(L"0", 30, 3, 1);
    d.rectangle(L"0", 0, 0, 5, 5, true, Space::Paper);
    // An input left at its defaults serves as Enter and ends the selection.
    const arx::SelectionInput enter{};
    // The first window is dragged from the upper right to (-1, -1) and still encloses the left
    // outline. The one from x = 5 to 25 cuts both outlines and so takes neither. The last
    // crossing, 28 to 32 by 1 to 5, lies wholly within the right outline and touches none of its
    // edges, but the outline still counts as met.
    const struct {
        const char* name;
        arx::SelectionInput rectangle;
        Ids picked;
    } cases[] = {
        {"a window around the left outline", rectangleInput(Kind::kWindow, 11, 11, -1, -1), {left}},
        {"a window through both outlines takes neither", rectangleInput(Kind::kWindow, 5, -1, 25, 11), {}},
        {"a crossing through both outlines takes both", rectangleInput(Kind::kCrossing, 25, 6, 5, 5), {left, right}},
        {"a crossing around the circle", rectangleInput(Kind::kCrossing, 28, 1, 32, 5), {right, circle}},
    };
    for (const auto& c : cases) {
        std::vector<bool> taken;
        // The result code is not compared, since the row that picks nothing ends in something
        // other than RTNORM; the ids show the difference.
        const Outcome run = runInputs({c.rectangle, enter}, L"", &taken);
        EXPECT_EQ(run.ids, c.picked) << c.name;
        EXPECT_EQ(taken, (std::vector<bool>{true, true})) << c.name;
    }

    // A selection of single picks refuses rectangles and keeps waiting.
    std::vector<bool> taken;
    // The same window as would take the left outline is refused here, hence false first. The Enter
    // after it is accepted and ends a selection that is still empty.
    const Outcome run = runInputs({rectangleInput(Kind::kWindow, -1, -1, 11, 11), enter}, L"+.", &taken);
    EXPECT_EQ(taken, (std::vector<bool>{false, true}));
    EXPECT_TRUE(run.ids.empty());
}
