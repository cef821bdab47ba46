// What the automation tests share: a held reference, a reference count, an
// integer or string variant, and the model's objects reached from the top.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arx/acadauto.h"
#include "automation/automation.h"
#include "base/tr.h"

namespace autotest {

// An interface reference the test holds; released at the end of its scope.
template <class T>
struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (p != nullptr)
            p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The object's count of references, left as it was.
inline ULONG refs(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

inline VARIANT index(LONG i)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = i;
    return v;
}

// A string variant; the test clears it.
inline VARIANT named(const wchar_t* name)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(name);
    return v;
}

inline std::wstring taken(BSTR text)
{
    std::wstring out(text != nullptr ? text : L"", SysStringLen(text));
    SysFreeString(text);
    return out;
}

// A fresh model with these settings; at the end nothing may be left alive.
class ModelTest : public ::testing::Test {
protected:
    // The host's menus are named in English unless a test says otherwise.
    void SetUp() override
    {
        arx::setLanguage(arx::Language::kEnglish);
        arx::automation::configure(settings());
    }
    void TearDown() override
    {
        SetErrorInfo(0, nullptr);
        arx::automation::reset();
        arx::setLanguage(arx::Language::kEnglish);
        EXPECT_EQ(arx::automation::liveObjects(), 0u) << "objects are still referenced";
    }
    virtual arx::automation::Settings settings() const { return {}; }

    void application(Held<IAcadApplication>& app)
    {
        Held<IDispatch> dispatch;
        dispatch.p = AcadGetIDispatch(TRUE);
        ASSERT_TRUE(dispatch);
        ASSERT_EQ(dispatch->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(app.out())), S_OK);
    }
    void hostGroup(Held<IAcadMenuGroup>& group)
    {
        Held<IAcadApplication> app;
        application(app);
        Held<IAcadMenuGroups> groups;
        ASSERT_EQ(app->get_MenuGroups(groups.out()), S_OK);
        ASSERT_EQ(groups->Item(index(0), group.out()), S_OK);
    }
    void hostMenus(Held<IAcadPopupMenus>& menus)
    {
        Held<IAcadMenuGroup> group;
        hostGroup(group);
        ASSERT_EQ(group->get_Menus(menus.out()), S_OK);
    }
    // The names on the menu bar, left to right, read through the bar.
    std::vector<std::wstring> barNames()
    {
        Held<IAcadApplication> app;
        application(app);
        Held<IAcadMenuBar> bar;
        EXPECT_EQ(app->get_MenuBar(bar.out()), S_OK);
        LONG count = 0;
        EXPECT_EQ(bar->get_Count(&count), S_OK);
        std::vector<std::wstring> names;
        for (LONG i = 0; i < count; ++i) {
            Held<IAcadPopupMenu> menu;
            EXPECT_EQ(bar->Item(index(i), menu.out()), S_OK);
            BSTR name = nullptr;
            EXPECT_EQ(menu->get_Name(&name), S_OK);
            names.push_back(taken(name));
        }
        return names;
    }
};

} // namespace autotest
