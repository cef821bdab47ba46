// The menu bar as the front ends see it: its contents, choosing an item and
// typing its macro, and the settings file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arx/editor.h"
#include "editor/editorsys.h"
#include "held.h"
#include "support/scriptedfrontend.h"

namespace {

using namespace autotest;
namespace fs = std::filesystem;

// Builds a popup through the COM interfaces, then uses the menu bar through the plain functions a
// front end calls: menuBar to read it, chooseMenuItem to pick an entry by its labels. A chosen
// macro is typed into the editor, whose commands append their names to this string, so its content
// shows which commands ran and in what order. The settings test stands apart and needs neither the
// editor nor the model, only a configuration folder of its own.
std::wstring ran;
void one() { ran += L"one;"; }
void two() { ran += L"two;"; }

// Adds a running editor with one document and two commands to the fresh model of the base fixture.
// The editor starts after the model is configured and stops before the base releases the model and
// checks that no object is left.
class MenuChoice : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        arx::editor::start();
        arx::editor::newDocument();
        // The string outlives each test, so what an earlier one ran must go.
        ran.clear();
        AcEdCommandStack* stack = arx::editor::commandStack();
        ASSERT_EQ(stack->addCommand(L"t", L"one", L"one", ACRX_CMD_MODAL, &one), Acad::eOk);
        ASSERT_EQ(stack->addCommand(L"t", L"two", L"two", ACRX_CMD_MODAL, &two), Acad::eOk);
    }
    void TearDown() override
    {
        arx::editor::shutdown();
        ModelTest::TearDown();
    }
    // A popup "新" at the bar's end: item "a" typing `macro`, a separator,
    // item "b" typing "two ".
    void addPopup(const wchar_t* macro)
    {
        Held<IAcadPopupMenus> menus;
        hostMenus(menus);
        BSTR name = SysAllocString(L"新");
        Held<IAcadPopupMenu> popup;
        ASSERT_EQ(menus->Add(name, popup.out()), S_OK);
        SysFreeString(name);
        struct Row {
            const wchar_t* label;
            const wchar_t* macro;
        } rows[] = {{L"a", macro}, {nullptr, nullptr}, {L"b", L"two "}};
        // Goes up once per row, so each index equals the number of entries so far and the row
        // lands at the end.
        LONG at = 0;
        for (const Row& r : rows) {
            IAcadPopupMenuItem* item = nullptr;
            if (r.label == nullptr) {
                ASSERT_EQ(popup->AddSeparator(index(at++), &item), S_OK);
            } else {
                BSTR l = SysAllocString(r.label);
                BSTR m = SysAllocString(r.macro);
                ASSERT_EQ(popup->AddMenuItem(index(at++), l, m, &item), S_OK);
                SysFreeString(l);
                SysFreeString(m);
            }
            // The add call returned a reference. Keeping it would fail the live object check when
            // the fixture ends.
            item->Release();
        }
        // 99 is past the end, which appends: the popup becomes the sixth menu, at position 5.
        ASSERT_EQ(popup->InsertInMenuBar(index(99)), S_OK);
    }
    arx::test::ScriptedFrontEnd frontEnd;
};

TEST_F(MenuChoice, TheBarShowsEachMenuWithItsEntries)
{
    addPopup(L"one ");
    const std::vector<arx::automation::BarMenu> bar = arx::automation::menuBar();
    ASSERT_EQ(bar.size(), 6u);
    EXPECT_EQ(bar[4].name, L"Help");
    EXPECT_TRUE(bar[4].entries.empty());
    const arx::automation::BarMenu& added = bar[5];
    EXPECT_EQ(added.name, L"新");
    ASSERT_EQ(added.entries.size(), 3u);
    EXPECT_FALSE(added.entries[0].separator);
    EXPECT_EQ(added.entries[0].label, L"a");
    EXPECT_EQ(added.entries[0].macro, L"one ");
    EXPECT_TRUE(added.entries[1].separator);
    EXPECT_EQ(added.entries[2].macro, L"two ");
}

TEST_F(MenuChoice, AChosenItemTypesItsMacroWordByWord)
{
    struct Case {
        const wchar_t* macro;
        const wchar_t* ran;
        const wchar_t* printed;
    } cases[] = {
        {L"one ", L"one;", L""},
        {L"one;two ", L"one;two;", L""},
        {L"  one  two;", L"one;two;", L""},
        {L"one", L"", L""}, // typed, never entered
        {L"one two", L"one;", L""},
        {L"nope one ", L"", L"\nUnknown command \"nope\".\n"},
        {L"", L"", L""},
    };
    // A space or a semicolon enters the word before it, and extra ones do nothing. So "one two"
    // runs one and leaves two typed but not entered, while an unknown word drops the rest: in
    // "nope one " the command one never runs.
    for (const Case& c : cases) {
        // Starts again from the host's own menus. Otherwise the popups of earlier rows would still
        // be on the bar under the same name.
        arx::automation::configure({});
        addPopup(c.macro);
        ran.clear();
        frontEnd.printed.clear();
        std::wstring why;
        EXPECT_TRUE(arx::automation::chooseMenuItem({L"新", L"a"}, why)) << why;
        EXPECT_EQ(ran, c.ran) << "macro \"" << testing::PrintToString(std::wstring(c.macro)) << "\"";
        EXPECT_EQ(frontEnd.printed, c.printed);
    }
}

TEST_F(MenuChoice, LabelsThatNameNoItemAreRefused)
{
    addPopup(L"one ");
    struct Case {
        std::vector<std::wstring> labels;
        const wchar_t* why;
    } cases[] = {
        {{}, L"name a menu and one of its items"},
        {{L"窗口"}, L"the menu bar has no menu \"窗口\""},
        {{L"新"}, L"\"新\" is a menu: name one of its items"},
        {{L"新", L"c"}, L"the menu \"新\" has no item \"c\""},
        {{L"新", L"A"}, L"the menu \"新\" has no item \"A\""},
        {{L"新", L""}, L"a separator cannot be chosen"},
        {{L"新", L"a", L"x"}, L"\"a\" is an item, it has no items of its own"},
    };
    // The labels form a path of exactly two steps, menu then item, and item labels are compared
    // with regard to case. The empty label does find an entry, the separator, which gets a refusal
    // of its own.
    for (const Case& c : cases) {
        std::wstring why;
        EXPECT_FALSE(arx::automation::chooseMenuItem(c.labels, why));
        EXPECT_EQ(why, c.why);
    }
    EXPECT_EQ(ran, L"") << "a refused choice ran a command";
}

TEST(AutomationSettings, AreReadFromTheConfigurationFolder)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned. Later
    // the pointer is only compared with null.
    const std::string keep = saved != nullptr ? saved : "";
    const fs::path folder = fs::temp_directory_path() / ("arx_automation_" + std::to_string(::getpid()));
    fs::create_directories(folder / "arxhost");
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    EXPECT_EQ(arx::automation::settingsFile(), folder.wstring() + L"/arxhost/automation");

    struct Case {
        const char* file; // null: no file
        const wchar_t* group;
        bool available;
    } cases[] = {
        {nullptr, L"ACAD", true},
        {"menugroup = acad\n", L"acad", true},
        {"# no automation\nautomation=off\r\n", L"ACAD", false},
        {"MenuGroup=建筑\nautomation = on\n", L"建筑", true},
        {"menugroup =\nautomation = maybe\nunknown = 1\nno equals sign\n", L"ACAD", true},
    };
    // Keys match in any case, and blanks around the equals sign and a carriage return at the
    // line's end are dropped. An empty group or a value such as "maybe" leaves the default, ACAD
    // and available, and lines with an unknown key or no equals sign are passed over.
    for (const Case& c : cases) {
        fs::remove(folder / "arxhost" / "automation");
        if (c.file != nullptr)
            std::ofstream(folder / "arxhost" / "automation") << c.file;
        // The temporary stream above is closed at the end of its statement, so the whole text is
        // in the file by now.
        const arx::automation::Settings s = arx::automation::readSettings();
        EXPECT_EQ(s.menuGroup, c.group) << (c.file ? c.file : "(no file)");
        EXPECT_EQ(s.available, c.available) << (c.file ? c.file : "(no file)");
    }
    // A variable that was not set is removed again, not left behind as an empty one.
    if (saved != nullptr)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(folder);
}

} // namespace
