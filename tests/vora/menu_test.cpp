// The module's popup menu: where installMenu puts it and what it holds, the
// failures it reports, the references it leaves, and reportComError.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu.h"
#include "automation/automation.h"
#include "base/debuglog.h"
#include "base/tr.h"
#include "editor/editorsys.h"
#include "support/scriptedfrontend.h"

namespace {

using arx::automation::BarMenu;
using arx::automation::Settings;

// VT_I4 keeps the number inside the VARIANT itself, so the result owns nothing and callers pass it
// by value without a VariantClear.
VARIANT integer(LONG value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Hands out a counted reference that the caller must release. The dispatch pointer itself is not
// released here, because AcadGetIDispatch(FALSE) does not add a reference to it; the
// QueryInterface call does add one.
IAcadApplication* application()
{
    IDispatch* dispatch = AcadGetIDispatch(FALSE);
    IAcadApplication* app = nullptr;
    EXPECT_EQ(dispatch->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app)), S_OK);
    return app;
}

// Puts `extra` more popups at the bar's start, through the host's model.
void widenBar(int extra)
{
    // The ASSERT macros return from this helper alone, so a calling test runs on after a failure
    // here. Each interface fetched is released at the end, which the live object count in TearDown
    // relies on.
    IAcadApplication* app = application();
    IAcadMenuGroups* groups = nullptr;
    IAcadMenuGroup* group = nullptr;
    IAcadPopupMenus* menus = nullptr;
    ASSERT_EQ(app->get_MenuGroups(&groups), S_OK);
    ASSERT_EQ(groups->Item(integer(0), &group), S_OK);
    ASSERT_EQ(group->get_Menus(&menus), S_OK);
    for (int i = 0; i < extra; ++i) {
        BSTR name = SysAllocString((L"多" + std::to_wstring(i)).c_str());
        IAcadPopupMenu* popup = nullptr;
        ASSERT_EQ(menus->Add(name, &popup), S_OK);
        // Inserting at index 0 pushes the existing menus to the right, so the menu that was last
        // stays last however many are added.
        EXPECT_EQ(popup->InsertInMenuBar(integer(0)), S_OK);
        // Gives up this helper's reference; the popup lives on through the references the host's
        // model holds.
        popup->Release();
        SysFreeString(name);
    }
    menus->Release();
    group->Release();
    groups->Release();
    app->Release();
}

std::vector<std::wstring> barNames()
{
    std::vector<std::wstring> names;
    for (const BarMenu& m : arx::automation::menuBar())
        names.push_back(m.name);
    return names;
}

class ModuleMenu : public ::testing::Test {
protected:
    // The host's settings go back to their defaults before the editor starts, and the log is
    // emptied so that a test can compare its whole text.
    void SetUp() override
    {
        arx::automation::configure({});
        arx::editor::start();
        arx::clearDebugLog();
    }
    void TearDown() override
    {
        // The order matters for the count at the end. The editor goes first, then the thread's
        // error object is dropped, as it may be a counted object too, then the host's model is
        // reset. Objects still alive after that are held by a reference nobody released.
        arx::editor::shutdown();
        SetErrorInfo(0, nullptr);
        arx::automation::reset();
        EXPECT_EQ(arx::automation::liveObjects(), 0u) << "the module left a reference behind";
    }
    arx::test::ScriptedFrontEnd frontEnd;
};

TEST_F(ModuleMenu, ThePopupStandsDirectlyBeforeTheBarsLastMenu)
{
    // The bar's last menu is found by its place, whatever the host's
    // language names it.
    const arx::Language was = arx::language();
    for (const auto& [language, last] :
         {std::pair{arx::Language::kEnglish, L"Help"}, std::pair{arx::Language::kChinese, L"帮助"}})
        for (const int extra : {0, 1, 3}) {
            arx::setLanguage(language);
            // Configuring again after the language change lets the host name its menus in the new
            // language.
            arx::automation::configure({});
            widenBar(extra);
            // On the default bar of five menus with extra = 3, before is 8: the popup must then
            // stand at index 7 and the old last menu move to index 8.
            const std::size_t before = barNames().size();
            installMenu();
            const std::vector<std::wstring> names = barNames();
            ASSERT_EQ(names.size(), before + 1) << extra;
            EXPECT_EQ(names[before - 1], L"建筑编码") << extra;
            EXPECT_EQ(names[before], last) << extra;
        }
    // TearDown does not touch the language, so the test puts back the one it found.
    arx::setLanguage(was);
    EXPECT_EQ(frontEnd.printed, L"");
    EXPECT_EQ(arx::debugLog(), L"");
}

TEST_F(ModuleMenu, ThePopupHoldsItsFiveEntries)
{
    installMenu();
    const std::vector<BarMenu> bar = arx::automation::menuBar();
    // Five menus of the host and the new popup make six; index 4 is the place directly before the
    // last one.
    ASSERT_EQ(bar.size(), 6u);
    const BarMenu& popup = bar[4];
    ASSERT_EQ(popup.entries.size(), 5u);
    // A separator is expected with an empty label and macro. Each command macro ends in a space,
    // which a menu macro takes as Enter, so the command starts without a further key.
    const struct {
        bool separator;
        const wchar_t* label;
        const wchar_t* macro;
    } expected[] = {
        {false, L"项目信息", L"voraProject "}, {true, L"", L""}, {false, L"功能面板", L"voraPanel "}, {true, L"", L""},
        {false, L"关于", L"voraAbout "},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(popup.entries[i].separator, expected[i].separator) << i;
        EXPECT_EQ(popup.entries[i].label, expected[i].label) << i;
        EXPECT_EQ(popup.entries[i].macro, expected[i].macro) << i;
    }
}

TEST_F(ModuleMenu, NothingIsHeldAfterInstalling)
{
    // Reading the bar here puts the host's own objects into the baseline below. Without it they
    // would be created during installMenu and counted as the module's.
    EXPECT_EQ(barNames().size(), 5u); // the model is built on first use
    const std::size_t objects = arx::automation::liveObjects();
    installMenu();
    // The popup and its five items are new, held by the host alone.
    EXPECT_EQ(arx::automation::liveObjects(), objects + 6);
    IAcadApplication* app = application();
    IAcadMenuBar* bar = nullptr;
    ASSERT_EQ(app->get_MenuBar(&bar), S_OK);
    IAcadPopupMenu* popup = nullptr;
    ASSERT_EQ(bar->Item(integer(4), &popup), S_OK);
    // Release returns the count that remains, so an AddRef followed by a Release reads the count
    // without changing it. The real release of this test's reference is the next line.
    popup->AddRef();
    EXPECT_EQ(popup->Release(), 3u) << "the group's, the bar's and this test's";
    popup->Release();
    bar->Release();
    app->AddRef();
    EXPECT_EQ(app->Release(), 2u) << "the host's and this test's";
    app->Release();
}

TEST_F(ModuleMenu, AGroupOfAnotherLetterCaseIsAccepted)
{
    // The group's name differs from ACAD in letter case alone, so the popup appears only if the
    // lookup ignores case.
    arx::automation::configure({.menuGroup = L"acad", .available = true});
    installMenu();
    EXPECT_EQ(barNames().at(4), L"建筑编码");
    EXPECT_EQ(frontEnd.printed, L"");
}

TEST_F(ModuleMenu, WithoutTheMainMenuTheReasonGoesToTheDebuggerAndTheReportToTheCommandLine)
{
    // The two ways to fail are told apart by code: no application gives E_NOINTERFACE (80004002),
    // an application without the expected group gives E_FAIL (80004005). The debugger text names
    // the step that failed, while the printed heading is the same for both.
    struct Case {
        Settings settings;
        const wchar_t* debug;
        const wchar_t* printed;
    } cases[] = {
        {{.menuGroup = L"ACAD", .available = false},
         L"Cannot get AcadDispatch",
         L"错误:\n获取主菜单失败\n\tHRESULT:80004002\n\n"},
        {{.menuGroup = L"其他", .available = true},
         L"Cannot get Acad Menu",
         L"错误:\n获取主菜单失败\n\tHRESULT:80004005\n\n"},
    };
    for (const Case& c : cases) {
        arx::automation::configure(c.settings);
        // Both outputs are emptied for each case, since the comparisons below are for the whole
        // text and not for a part of it.
        arx::clearDebugLog();
        frontEnd.printed.clear();
        installMenu();
        EXPECT_EQ(arx::debugLog(), c.debug);
        EXPECT_EQ(frontEnd.printed, c.printed);
        EXPECT_EQ(barNames().size(), 5u) << "the bar changed";
    }
}

TEST_F(ModuleMenu, FindMenuGroupGivesTheCountEvenWhenNoGroupMatches)
{
    struct Case {
        const wchar_t* name;
        HRESULT expected;
    } cases[] = {{L"ACAD", S_OK}, {L"Acad", S_OK}, {L"ACAD2", E_FAIL}};
    for (const Case& c : cases) {
        // The pointer starts as a non-null marker that is not dereferenced, and the count as -1. A
        // null group and a count of 5 after a failed search therefore prove that findMenuGroup
        // wrote both outputs.
        IAcadMenuGroup* group = reinterpret_cast<IAcadMenuGroup*>(1);
        LONG count = -1;
        EXPECT_EQ(findMenuGroup(c.name, &group, &count), c.expected) << c.name;
        EXPECT_EQ(count, 5) << c.name;
        if (c.expected == S_OK) {
            ASSERT_NE(group, nullptr);
            group->AddRef();
            EXPECT_EQ(group->Release(), 2u) << "the groups' and the caller's";
            group->Release();
        } else {
            EXPECT_EQ(group, nullptr) << c.name;
        }
    }
}

TEST_F(ModuleMenu, AddPopupItemMakesAnItemOnlyWithLabelAndMacro)
{
    installMenu();
    IAcadApplication* app = application();
    IAcadMenuBar* bar = nullptr;
    ASSERT_EQ(app->get_MenuBar(&bar), S_OK);
    IAcadPopupMenu* popup = nullptr;
    ASSERT_EQ(bar->Item(integer(0), &popup), S_OK);
    // A label with a macro makes a command entry. With the macro or both missing the result is a
    // separator, still reported as S_OK. Index -1 is refused and adds nothing, which is why three
    // entries are expected from four calls.
    EXPECT_EQ(addPopupItem(popup, 0, L"打开", L"open "), S_OK);
    EXPECT_EQ(addPopupItem(popup, 1, L"只有标签", nullptr), S_OK);
    EXPECT_EQ(addPopupItem(popup, 2, nullptr, nullptr), S_OK);
    EXPECT_EQ(addPopupItem(popup, -1, L"打开", L"open "), DISP_E_BADINDEX);
    popup->Release();
    bar->Release();
    app->Release();
    const std::vector<BarMenu> menus = arx::automation::menuBar();
    ASSERT_EQ(menus[0].entries.size(), 3u);
    EXPECT_FALSE(menus[0].entries[0].separator);
    EXPECT_EQ(menus[0].entries[0].macro, L"open ");
    EXPECT_TRUE(menus[0].entries[1].separator);
    EXPECT_TRUE(menus[0].entries[2].separator);
}

TEST_F(ModuleMenu, ReportComErrorShowsTheErrorObjectWhenTheThreadHasOne)
{
    // The number is printed after the message in just one case here, 7 without an error object; 0,
    // -2 and the 7 that comes with an error object are left out. An empty description still prints
    // its line. The code is lower-case hex without padding, so 0x0000abcd shows as abcd.
    struct Case {
        const wchar_t* description; // null: no error object
        HRESULT code;
        int number;
        const wchar_t* printed;
    } cases[] = {
        {L"索引超出范围", DISP_E_BADINDEX, 0, L"错误:\n添加失败\n\tHRESULT:8002000b\n\tCOM 错误信息:索引超出范围\n\n"},
        {L"", E_FAIL, 7, L"错误:\n添加失败\n\tHRESULT:80004005\n\tCOM 错误信息:\n\n"},
        {nullptr, E_FAIL, 7, L"错误:\n添加失败 7\n\tHRESULT:80004005\n\n"},
        {nullptr, E_NOINTERFACE, 0, L"错误:\n添加失败\n\tHRESULT:80004002\n\n"},
        {nullptr, static_cast<HRESULT>(0x0000abcd), -2, L"错误:\n添加失败\n\tHRESULT:abcd\n\n"},
    };
    for (const Case& c : cases) {
        if (c.description != nullptr) {
            IErrorInfo* info = arx::automation::makeErrorInfo(L"test", c.description);
            // SetErrorInfo takes its own reference, so after the Release the thread is the sole
            // holder of the object.
            SetErrorInfo(0, info);
            info->Release();
        }
        frontEnd.printed.clear();
        // Counted after the error object is set, so the object is part of the baseline and the
        // count must drop by one once reportComError has taken and released it.
        const std::size_t objects = arx::automation::liveObjects();
        reportComError(c.code, L"添加失败", c.number);
        EXPECT_EQ(frontEnd.printed, c.printed);
        IErrorInfo* left = nullptr;
        // S_FALSE is what GetErrorInfo returns when the thread has no error object, so a later
        // report cannot show this one again.
        EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE) << "the error object was not cleared";
        EXPECT_EQ(arx::automation::liveObjects(), objects - (c.description != nullptr ? 1 : 0))
            << "the error object was not released";
    }
}

} // namespace
