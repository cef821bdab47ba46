// The lines that move between open drawings: `switch` and `closedrawing`,
// through the front end's own loop with three drawings open.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "arx/database.h"
#include "arx/docman.h"
#include "base/utf8.h"
#include "editor/editorsys.h"
#include "headless/headless.h"

namespace {

// Gives each test an editor with four drawings open and c.dxf current. The drawings are empty
// databases with a path attached, so no file has to exist under /work or /other.
class DrawingLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before any document is added. The activation at the end picks documents()[2],
        // which is c.dxf only because it is opened third, so keep that index in step with the list
        // of paths.
        arx::editor::start();
        // Opened in this order, so c.dxf is current; a second a.dxf in
        // another folder shares a title with the first.
        for (const wchar_t* path : {L"/work/a.dxf", L"/work/b.dxf", L"/work/c.dxf", L"/other/a.dxf"})
            (void)arx::editor::addDocument(std::make_unique<AcDbDatabase>(true, false), path);
        (void)acDocManagerPtr()->activateDocument(arx::editor::documents()[2]);
    }
    void TearDown() override { arx::editor::shutdown(); }

    // Runs the script; the transcript.
    static std::string run(const std::string& script)
    {
        std::ostringstream out;
        std::istringstream in(script);
        {
            arx::headless::HeadlessFrontEnd frontEnd(out);
            // The editor is handed a pointer to a local object, so it is set back to nullptr
            // before the block ends and the front end is destroyed.
            arx::setFrontEnd(&frontEnd);
            // The last argument is the folder that relative names start from: "../other/a.dxf" is
            // looked up from /work and becomes /other/a.dxf.
            frontEnd.addInput(in, L"test", L"/work");
            (void)frontEnd.run();
            arx::setFrontEnd(nullptr);
        }
        return out.str();
    }

    // The current drawing's path, and whether the working database follows it.
    static std::string current()
    {
        AcApDocument* doc = acDocManagerPtr()->curDocument();
        // With no current drawing there must be no working database either. A mismatch gets a text
        // of its own, here and below, so that comparing one string checks both facts and a failure
        // shows which one broke.
        if (doc == nullptr)
            return acdbHostApplicationServices()->workingDatabase() == nullptr ? "(none)" : "(none, but working)";
        const bool working = acdbHostApplicationServices()->workingDatabase() == doc->database();
        return arx::toUtf8(doc->fileName()) + (working ? "" : " (not working)");
    }
};

TEST_F(DrawingLines, TheLinesMoveBetweenDrawingsAsTabClicksDo)
{
    // In the case that closes all of them, the drawings go in reverse order of use: c.dxf,
    // /other/a.dxf, b.dxf, /work/a.dxf. SetUp opened /other/a.dxf last and then activated c.dxf,
    // so that is the one used just before it. The fifth and sixth lines then find nothing open and
    // are refused.
    const struct {
        const char* what;
        std::string script;
        std::string transcript;
        std::string current;
    } cases[] = {
        {"by title", "switch b.dxf\n", "> switch b.dxf\nThe current drawing is b.dxf.\n", "/work/b.dxf"},
        {"by path, relative to the script", "switch ../other/a.dxf\n",
         "> switch ../other/a.dxf\nThe current drawing is a.dxf.\n", "/other/a.dxf"},
        {"a title two drawings share", "switch a.dxf\n",
         "> switch a.dxf\n!! line 1: several open drawings are called \"a.dxf\"; name one by its path: "
         "/work/a.dxf, /other/a.dxf\n",
         "/work/c.dxf"},
        {"a name no drawing has", "switch d.dxf\n",
         "> switch d.dxf\n!! line 1: no open drawing is called \"d.dxf\"; open: \"a.dxf\", \"b.dxf\", \"c.dxf\", "
         "\"a.dxf\"\n",
         "/work/c.dxf"},
        // The drawing used before the closed one comes back, not the one
        // opened last.
        {"the current one", "switch /work/a.dxf\nswitch b.dxf\nclosedrawing\n",
         "> switch /work/a.dxf\nThe current drawing is a.dxf.\n> switch b.dxf\nThe current drawing is b.dxf.\n"
         "> closedrawing\nClosed b.dxf; the current drawing is a.dxf.\n",
         "/work/a.dxf"},
        {"another one", "closedrawing b.dxf\n", "> closedrawing b.dxf\nClosed b.dxf; the current drawing is c.dxf.\n",
         "/work/c.dxf"},
        {"all of them", "closedrawing\nclosedrawing\nclosedrawing\nclosedrawing\nclosedrawing\nswitch b.dxf\n",
         "> closedrawing\nClosed c.dxf; the current drawing is a.dxf.\n> closedrawing\nClosed a.dxf; the current "
         "drawing is b.dxf.\n> closedrawing\nClosed b.dxf; the current drawing is a.dxf.\n> closedrawing\nClosed "
         "a.dxf; no drawing is open.\n> closedrawing\n!! line 5: no drawing is open\n> switch b.dxf\n!! line 6: no "
         "drawing is open\n",
         "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the editor afresh for each case, since the scripts close and switch drawings. The
        // first TearDown undoes the fixture's own SetUp, and the last SetUp is undone by the
        // fixture's TearDown, so the calls stay paired.
        TearDown();
        SetUp();
        EXPECT_EQ(run(c.script), c.transcript);
        EXPECT_EQ(current(), c.current);
    }
}

TEST_F(DrawingLines, ALockedDrawingStaysOpen)
{
    AcApDocument* doc = acDocManagerPtr()->curDocument();
    // The lock is taken outside the script and held across it, so the line meets a drawing that is
    // in use.
    ASSERT_EQ(acDocManagerPtr()->lockDocument(doc), Acad::eOk);
    EXPECT_EQ(run("closedrawing\n"), "> closedrawing\n!! line 1: cannot close c.dxf while it is locked\n");
    EXPECT_EQ(arx::editor::documents().size(), 4U);
    // The refused close left doc valid, so it can be unlocked through the same pointer; this way
    // the fixture shuts down with no lock held.
    EXPECT_EQ(acDocManagerPtr()->unlockDocument(doc), Acad::eOk);
}

} // namespace
