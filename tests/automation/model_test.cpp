// The menu object model: references, collections and their indexes, adding
// popups and items, and putting a popup on the menu bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "held.h"

namespace {

using namespace autotest;

// Walks the menu model as an outside client would, from the dispatch object to the application,
// its groups, their popups and the bar, and checks the results, the reference counts and the error
// object left by a failed call. The base fixture configures a new model for each test and at the
// end expects no live object, so a reference that is not released fails the test that took it.
// Tests that loop over bar positions or languages configure the model again in each round. This
// list is the bar as the host makes it in English, the starting point for the expected orders
// below.
const std::vector<std::wstring> kHostBar = {L"File", L"Edit", L"View", L"Tools", L"Help"};

using AutomationModel = ModelTest;

TEST_F(AutomationModel, TheDispatchObjectIsLentOrReferencedAsAsked)
{
    // FALSE lends the pointer without a reference, so it must not be released here. TRUE returns
    // the same object with one reference more, which the caller owes back.
    IDispatch* borrowed = AcadGetIDispatch(FALSE);
    ASSERT_NE(borrowed, nullptr);
    const ULONG host = refs(borrowed);
    IDispatch* own = AcadGetIDispatch(TRUE);
    EXPECT_EQ(own, borrowed);
    EXPECT_EQ(refs(own), host + 1);
    own->Release();
    EXPECT_EQ(refs(borrowed), host);
}

TEST_F(AutomationModel, QueryInterfaceAnswersTheObjectsOwnInterfacesOnly)
{
    IDispatch* dispatch = AcadGetIDispatch(FALSE);
    struct Case {
        const IID* iid;
        HRESULT expected;
    } cases[] = {
        {&IID_IUnknown, S_OK},
        {&IID_IDispatch, S_OK},
        {&IID_IAcadApplication, S_OK},
        {&IID_IAcadMenuBar, E_NOINTERFACE},
        {&IID_IErrorInfo, E_NOINTERFACE},
    };
    const ULONG before = refs(dispatch);
    for (const Case& c : cases) {
        // Starts as a non-null value, so the null expected after a refusal must have been written
        // by the call.
        void* got = reinterpret_cast<void*>(1);
        EXPECT_EQ(dispatch->QueryInterface(*c.iid, &got), c.expected);
        if (c.expected == S_OK) {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(refs(dispatch), before + 1);
            static_cast<IUnknown*>(got)->Release();
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
    EXPECT_EQ(refs(dispatch), before);
    EXPECT_EQ(dispatch->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(AutomationModel, TheHostsMenusAreOnTheBarInOrder)
{
    EXPECT_EQ(barNames(), kHostBar);
    Held<IAcadMenuGroup> group;
    hostGroup(group);
    BSTR name = nullptr;
    ASSERT_EQ(group->get_Name(&name), S_OK);
    EXPECT_EQ(taken(name), L"ACAD");
    Held<IAcadPopupMenus> menus;
    ASSERT_EQ(group->get_Menus(menus.out()), S_OK);
    LONG count = 0;
    EXPECT_EQ(menus->get_Count(&count), S_OK);
    // The group's collection holds the same five menus that are on the bar.
    EXPECT_EQ(count, 5);
}

TEST_F(AutomationModel, TheHostsMenusAreNamedInTheLanguageOfTheHostsTexts)
{
    const struct {
        arx::Language language;
        std::vector<std::wstring> bar;
    } cases[] = {
        {arx::Language::kEnglish, kHostBar},
        {arx::Language::kChinese, {L"文件", L"编辑", L"视图", L"工具", L"帮助"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        arx::setLanguage(c.language);
        // Configured again after the language changes, since the menus get their names when the
        // model is built.
        arx::automation::configure(settings());
        EXPECT_EQ(barNames(), c.bar);
        // Item finds a menu by the name it has.
        Held<IAcadPopupMenus> menus;
        hostMenus(menus);
        Held<IAcadPopupMenu> popup;
        VARIANT wanted = named(c.bar[2].c_str());
        // The result is kept so that the variant's string is freed before the ASSERT, which may
        // leave the test.
        const HRESULT found = menus->Item(wanted, popup.out());
        VariantClear(&wanted);
        ASSERT_EQ(found, S_OK);
        BSTR name = nullptr;
        ASSERT_EQ(popup->get_Name(&name), S_OK);
        EXPECT_EQ(taken(name), c.bar[2]);
    }
}

TEST_F(AutomationModel, ItemTakesAnIndexOrANameAndRefusesTheRest)
{
    Held<IAcadPopupMenus> menus;
    hostMenus(menus);
    VARIANT shortIndex;
    VariantInit(&shortIndex);
    shortIndex.vt = VT_I2;
    shortIndex.iVal = 4;
    VARIANT flag;
    VariantInit(&flag);
    // A boolean is stored as a number too, yet it is refused for its type and not tried as an
    // index.
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    struct Case {
        const char* what;
        VARIANT at;
        HRESULT expected;
        const wchar_t* name;
    } cases[] = {
        {"first", index(0), S_OK, L"File"},
        {"last", index(4), S_OK, L"Help"},
        {"16-bit", shortIndex, S_OK, L"Help"},
        {"by name", named(L"View"), S_OK, L"View"},
        {"negative", index(-1), DISP_E_BADINDEX, nullptr},
        {"the count", index(5), DISP_E_BADINDEX, nullptr},
        {"unknown name", named(L"窗口"), DISP_E_BADINDEX, nullptr},
        {"not a number", flag, DISP_E_TYPEMISMATCH, nullptr},
    };
    // Not const, because each row's variant is cleared at the end of its round. The named rows own
    // a string.
    for (Case& c : cases) {
        // Removes any error object left on the thread, so the one read below can only come from
        // this Item call.
        SetErrorInfo(0, nullptr);
        IAcadPopupMenu* menu = reinterpret_cast<IAcadPopupMenu*>(1);
        EXPECT_EQ(menus->Item(c.at, &menu), c.expected) << c.what;
        IErrorInfo* error = nullptr;
        // A success must leave the thread without an error object (S_FALSE), and a failure must
        // leave one that carries a text.
        EXPECT_EQ(GetErrorInfo(0, &error), c.expected == S_OK ? S_FALSE : S_OK) << c.what;
        if (error != nullptr) {
            BSTR text = nullptr;
            error->GetDescription(&text);
            EXPECT_FALSE(taken(text).empty()) << c.what;
            error->Release();
        }
        if (c.name != nullptr) {
            ASSERT_NE(menu, nullptr) << c.what;
            BSTR name = nullptr;
            menu->get_Name(&name);
            EXPECT_EQ(taken(name), c.name) << c.what;
            menu->Release();
        } else {
            EXPECT_EQ(menu, nullptr) << c.what;
        }
        VariantClear(&c.at);
    }
}

TEST_F(AutomationModel, AGroupIsFoundByNameWithoutRegardToCase)
{
    Held<IAcadApplication> app;
    application(app);
    Held<IAcadMenuGroups> groups;
    ASSERT_EQ(app->get_MenuGroups(groups.out()), S_OK);
    // The group is named ACAD by default, so only a comparison that ignores case can find it.
    VARIANT lower = named(L"acad");
    Held<IAcadMenuGroup> group;
    EXPECT_EQ(groups->Item(lower, group.out()), S_OK);
    EXPECT_TRUE(group);
    VariantClear(&lower);
}

TEST_F(AutomationModel, InsertInMenuBarPutsThePopupBeforeTheMenuAtTheIndex)
{
    struct Case {
        LONG at;
        HRESULT expected;
        std::vector<std::wstring> bar;
    } cases[] = {
        {0, S_OK, {L"新", L"File", L"Edit", L"View", L"Tools", L"Help"}},
        {4, S_OK, {L"File", L"Edit", L"View", L"Tools", L"新", L"Help"}},
        {5, S_OK, {L"File", L"Edit", L"View", L"Tools", L"Help", L"新"}},
        {99, S_OK, {L"File", L"Edit", L"View", L"Tools", L"Help", L"新"}},
        {-1, DISP_E_BADINDEX, kHostBar},
    };
    // With five menus on the bar, 4 puts the popup before Help, while 5, the count itself, and 99
    // both append. A negative index is refused, and then the bar is unchanged and the popup does
    // not report itself as on it.
    for (const Case& c : cases) {
        // A new model for each row, so the popup of the row before is neither on the bar nor in
        // the group.
        arx::automation::configure({});
        Held<IAcadPopupMenus> menus;
        hostMenus(menus);
        BSTR name = SysAllocString(L"新");
        Held<IAcadPopupMenu> popup;
        ASSERT_EQ(menus->Add(name, popup.out()), S_OK);
        SysFreeString(name);
        EXPECT_EQ(popup->InsertInMenuBar(index(c.at)), c.expected) << c.at;
        EXPECT_EQ(barNames(), c.bar) << c.at;
        VARIANT_BOOL onBar = VARIANT_FALSE;
        EXPECT_EQ(popup->get_OnMenuBar(&onBar), S_OK);
        EXPECT_EQ(onBar, c.expected == S_OK ? VARIANT_TRUE : VARIANT_FALSE) << c.at;
    }
}

TEST_F(AutomationModel, APopupGoesOnTheBarOnceAndIsHeldThere)
{
    Held<IAcadPopupMenus> menus;
    hostMenus(menus);
    BSTR name = SysAllocString(L"新");
    Held<IAcadPopupMenu> popup;
    ASSERT_EQ(menus->Add(name, popup.out()), S_OK);
    SysFreeString(name);
    EXPECT_EQ(refs(popup.p), 2u) << "the caller's and the group's";
    EXPECT_EQ(popup->InsertInMenuBar(index(5)), S_OK);
    EXPECT_EQ(refs(popup.p), 3u) << "and the bar's";
    // The index is valid, so the refusal is due to the popup being on the bar already. It must
    // take no further reference, or the popup would outlive the bar.
    EXPECT_EQ(popup->InsertInMenuBar(index(0)), E_FAIL);
    EXPECT_EQ(refs(popup.p), 3u);
    EXPECT_EQ(barNames().size(), 6u);
}

TEST_F(AutomationModel, AddRefusesAnEmptyName)
{
    Held<IAcadPopupMenus> menus;
    hostMenus(menus);
    BSTR empty = SysAllocString(L"");
    // A null BSTR stands for the empty string, so both must get the same refusal.
    for (BSTR name : {empty, static_cast<BSTR>(nullptr)}) {
        IAcadPopupMenu* popup = reinterpret_cast<IAcadPopupMenu*>(1);
        EXPECT_EQ(menus->Add(name, &popup), E_INVALIDARG);
        EXPECT_EQ(popup, nullptr);
    }
    SysFreeString(empty);
    LONG count = 0;
    menus->get_Count(&count);
    // Still the host's five: a refused Add leaves no nameless popup in the collection.
    EXPECT_EQ(count, 5);
}

TEST_F(AutomationModel, ItemsGoBeforeTheIndexAndAnIndexPastTheEndAppends)
{
    Held<IAcadPopupMenus> menus;
    hostMenus(menus);
    BSTR name = SysAllocString(L"新");
    Held<IAcadPopupMenu> popup;
    ASSERT_EQ(menus->Add(name, popup.out()), S_OK);
    SysFreeString(name);
    // Checks with EXPECT and tests the pointer before releasing it, so both strings are freed even
    // when the call fails.
    auto addItem = [&](LONG at, const wchar_t* label) {
        BSTR l = SysAllocString(label);
        BSTR m = SysAllocString(L"cmd ");
        IAcadPopupMenuItem* item = nullptr;
        EXPECT_EQ(popup->AddMenuItem(index(at), l, m, &item), S_OK) << at;
        if (item != nullptr)
            item->Release();
        SysFreeString(l);
        SysFreeString(m);
    };
    // The list grows as b, then b d because 7 is past the end, then a b d. The separator at 2 goes
    // before d, giving a, b, separator, d, and the separator reads back with an empty label.
    addItem(0, L"b");
    addItem(7, L"d");
    addItem(0, L"a");
    IAcadPopupMenuItem* separator = nullptr;
    ASSERT_EQ(popup->AddSeparator(index(2), &separator), S_OK);
    // Starts as the other type, so the check passes only if get_Type writes the answer.
    AcMenuItemType type = acMenuItem;
    separator->get_Type(&type);
    EXPECT_EQ(type, acMenuSeparator);
    separator->Release();
    // The negative index is reported even though no place for the result is given.
    EXPECT_EQ(popup->AddSeparator(index(-1), nullptr), DISP_E_BADINDEX);

    std::vector<std::wstring> labels;
    LONG count = 0;
    popup->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        Held<IAcadPopupMenuItem> item;
        ASSERT_EQ(popup->Item(index(i), item.out()), S_OK);
        BSTR label = nullptr;
        item->get_Label(&label);
        labels.push_back(taken(label));
    }
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"a", L"b", L"", L"d"}));
}

TEST_F(AutomationModel, AnObjectHeldOutlivesTheHostButFindsNoBar)
{
    Held<IAcadPopupMenus> menus;
    hostMenus(menus);
    Held<IAcadPopupMenu> popup;
    ASSERT_EQ(menus->Item(index(0), popup.out()), S_OK);
    // Drops the host's own references. The two held here keep their objects alive, so the popup
    // still knows its name.
    arx::automation::shutdown();
    EXPECT_GT(arx::automation::liveObjects(), 0u);
    BSTR name = nullptr;
    ASSERT_EQ(popup->get_Name(&name), S_OK);
    EXPECT_EQ(taken(name), L"File");
    // Index 0 would be valid on a bar, so the failure comes from there being no bar any more.
    EXPECT_EQ(popup->InsertInMenuBar(index(0)), E_UNEXPECTED);
    // The fixture's end finds nothing left once these references go.
}

// The base's SetUp calls settings() as a virtual function, so this override is in force when the
// model is configured, before the test body runs.
class NamedGroup : public ModelTest {
    arx::automation::Settings settings() const override { return {.menuGroup = L"acad", .available = true}; }
};

TEST_F(NamedGroup, TheSettingNamesTheHostsGroup)
{
    Held<IAcadMenuGroup> group;
    hostGroup(group);
    BSTR name = nullptr;
    ASSERT_EQ(group->get_Name(&name), S_OK);
    EXPECT_EQ(taken(name), L"acad");
}

// The same menus, but with automation switched off in the settings.
class NoAutomation : public ModelTest {
    arx::automation::Settings settings() const override { return {.menuGroup = L"ACAD", .available = false}; }
};

TEST_F(NoAutomation, TheHostOffersNoDispatchObject)
{
    // The answer is null whether a reference is asked for or not, so a client has to check the
    // pointer before using it.
    EXPECT_EQ(AcadGetIDispatch(TRUE), nullptr);
    EXPECT_EQ(AcadGetIDispatch(FALSE), nullptr);
    // menuBar() does not depend on the dispatch object, so a front end can show the five host
    // menus even with automation off.
    EXPECT_EQ(arx::automation::menuBar().size(), 5u) << "the bar itself is still there";
}

} // namespace
