// The automation object model: application, menu groups, popup menus and
// their items, the menu bar; and AcadGetIDispatch.
//
// Owners hold references downwards only (application -> groups -> group ->
// popups -> items; the bar -> the popups on it), so dropping the
// application frees the model unless someone else still holds a part of it.
// A popup finds the bar through the model it was made in; once that model
// is shut down it can no longer be put on a bar.
#include "arx/acadauto.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "arx/wstr.h"
#include "automation/automation.h"
#include "base/tr.h"
#include "model.h"
#include "object.h"

// Builds one shared model on first use and serves it both to COM clients, who walk from the
// application object down to items, and to the host, which reads the bar and chooses items by
// label. The bar is a single list in the model: popups insert themselves into it, the bar object
// reads it and menuBar() copies it out. Objects that need the model keep weak pointers and lock
// them for each call, so they notice a shutdown. Settings count only while a model is being built,
// so configure() and reset() drop the current one first.
const IID IID_IAcadApplication = {0x0C57C2E8, 0x8BB0, 0x4E94, {0x81, 0xB5, 0x69, 0xAA, 0x5C, 0xE3, 0xD6, 0x36}};
const IID IID_IAcadMenuGroups = {0xA6EFA887, 0x52BF, 0x4C67, {0x8B, 0x56, 0xEA, 0x51, 0x12, 0x08, 0xE6, 0x56}};
const IID IID_IAcadMenuGroup = {0x1C50B70A, 0xBD24, 0x4142, {0x8F, 0x56, 0x4C, 0xBF, 0x30, 0xBB, 0xAE, 0xAF}};
const IID IID_IAcadPopupMenus = {0xCB395C5D, 0x8355, 0x4FAD, {0xAE, 0x4C, 0x66, 0x39, 0x3D, 0x00, 0xE7, 0x78}};
const IID IID_IAcadPopupMenu = {0x2FE1B34A, 0x3F3F, 0x4C40, {0x8C, 0x9C, 0xA2, 0x73, 0x85, 0x8B, 0xAC, 0x32}};
const IID IID_IAcadPopupMenuItem = {0xAD3FFAA2, 0x4470, 0x4A97, {0xA5, 0x04, 0xB2, 0x7E, 0xF4, 0xDF, 0x81, 0x1E}};
const IID IID_IAcadMenuBar = {0x65BF381D, 0x46D5, 0x4247, {0xAB, 0x5C, 0x7B, 0xC7, 0xA2, 0x8E, 0x3C, 0xF5}};

namespace arx::automation {

// A static inside the function exists from the first call on, whichever source file's own statics
// are set up first.
std::atomic<std::size_t>& liveCount()
{
    static std::atomic<std::size_t> count{0};
    return count;
}

std::size_t liveObjects() { return liveCount().load(); }

namespace {

// ----- indexes -------------------------------------------------------------

// An integer index of a variant; false (after fail()) for another type.
[[nodiscard]] bool integerIndex(const VARIANT& index, LONG& at, HRESULT& hr)
{
    switch (index.vt) {
    case VT_I4: at = index.lVal; return true;
    // Widening keeps the sign: a 16-bit -1 arrives as -1 and is caught by the callers' range
    // checks.
    case VT_I2: at = index.iVal; return true;
    default: hr = fail(DISP_E_TYPEMISMATCH, L"the index is not an integer"); return false;
    }
}

// The member `index` selects among `names`: an integer from 0, or a name,
// letter case ignored.
[[nodiscard]] HRESULT memberIndex(const VARIANT& index, const std::vector<std::wstring>& names, std::size_t& at)
{
    if (index.vt == VT_BSTR) {
        // A null COM string is an empty one, so it is looked up as "" and can find a separator,
        // whose label is empty.
        const wchar_t* wanted = index.bstrVal != nullptr ? index.bstrVal : L"";
        // The first match wins. Of two members with the same name, the later one can be reached by
        // number only.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (_wcsicmp(names[i].c_str(), wanted) == 0) {
                at = i;
                return S_OK;
            }
        return fail(DISP_E_BADINDEX, std::wstring(L"no member is called \"") + wanted + L"\"");
    }
    LONG i = 0;
    HRESULT hr = S_OK;
    if (!integerIndex(index, i, hr))
        return hr;
    // With three members, 0 to 2 pass, while 3 and -1 are refused.
    if (i < 0 || static_cast<std::size_t>(i) >= names.size())
        return fail(DISP_E_BADINDEX, L"index " + std::to_wstring(i) + L" is out of range: the collection holds "
                                         + std::to_wstring(names.size()));
    at = static_cast<std::size_t>(i);
    return S_OK;
}

// A place to insert at among `count`: 0..count, more is the end.
[[nodiscard]] HRESULT insertIndex(const VARIANT& index, std::size_t count, std::size_t& at)
{
    LONG i = 0;
    HRESULT hr = S_OK;
    if (!integerIndex(index, i, hr))
        return hr;
    // Must come before the cast: -1 would turn into a huge unsigned number, and the clamp below
    // would quietly make it an append.
    if (i < 0)
        return fail(DISP_E_BADINDEX, L"index " + std::to_wstring(i) + L" is negative");
    // With 5 members, 2 stays 2 and 9 becomes 5, the place behind the last one.
    at = std::min(static_cast<std::size_t>(i), count);
    return S_OK;
}

template <class T>
std::vector<std::wstring> namesOf(const std::vector<Ref<T>>& members)
{
    std::vector<std::wstring> names;
    for (const auto& m : members)
        names.push_back(m->name());
    return names;
}

// Serves items, popups and groups alike; a member class needs a name() for the lookup and must
// convert to the interface I. `out` is nulled before the lookup, so a failed call leaves no stale
// pointer behind.
template <class I, class T>
HRESULT giveMember(const VARIANT& index, const std::vector<Ref<T>>& members, I** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    std::size_t at = 0;
    if (const HRESULT hr = memberIndex(index, namesOf(members), at); FAILED(hr))
        return hr;
    *out = members[at].give();
    return S_OK;
}

HRESULT giveCount(std::size_t count, LONG* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = static_cast<LONG>(count);
    return S_OK;
}

} // namespace

// ----- the objects ---------------------------------------------------------

class MenuItem final : public DispatchObject<IAcadPopupMenuItem> {
public:
    MenuItem(AcMenuItemType type, std::wstring label, std::wstring macro)
        : m_type(type), m_label(std::move(label)), m_macro(std::move(macro))
    {}
    // An item's label serves as its name, which lets namesOf treat items like menus and groups.
    const std::wstring& name() const { return m_label; }
    MenuEntry entry() const { return {m_type == acMenuSeparator, m_label, m_macro}; }

    STDMETHOD(get_Type)(AcMenuItemType* type) override
    {
        if (type == nullptr)
            return E_POINTER;
        *type = m_type;
        return S_OK;
    }
    STDMETHOD(get_Label)(BSTR* label) override { return giveString(m_label, label); }
    STDMETHOD(get_Macro)(BSTR* macro) override { return giveString(m_macro, macro); }

private:
    AcMenuItemType m_type;
    std::wstring m_label;
    std::wstring m_macro;
};

// One popup object can stand both in its group's list and on the bar. Items added to it later
// therefore show on the bar at once, with no second copy to update.
class PopupMenu final : public DispatchObject<IAcadPopupMenu> {
public:
    PopupMenu(std::wstring name, std::weak_ptr<Model> model) : m_name(std::move(name)), m_model(std::move(model)) {}
    const std::wstring& name() const { return m_name; }
    const std::vector<Ref<MenuItem>>& items() const { return m_items; }

    STDMETHOD(get_Name)(BSTR* name) override { return giveString(m_name, name); }
    STDMETHOD(get_Count)(LONG* count) override { return giveCount(m_items.size(), count); }
    STDMETHOD(Item)(VARIANT index, IAcadPopupMenuItem** item) override { return giveMember(index, m_items, item); }
    STDMETHOD(AddMenuItem)(VARIANT index, BSTR label, BSTR macro, IAcadPopupMenuItem** item) override
    {
        // The texts are taken as C strings, so they end at the first null character; a null label
        // or macro counts as empty.
        return add(index, acMenuItem, label != nullptr ? label : L"", macro != nullptr ? macro : L"", item);
    }
    STDMETHOD(AddSeparator)(VARIANT index, IAcadPopupMenuItem** item) override
    {
        return add(index, acMenuSeparator, L"", L"", item);
    }
    STDMETHOD(InsertInMenuBar)(VARIANT index) override
    {
        // The locked pointer keeps the model, and with it the bar list, alive until the call
        // returns.
        const std::shared_ptr<Model> model = m_model.lock();
        if (!model)
            return fail(E_UNEXPECTED, L"the application this menu belongs to has shut down");
        std::vector<Ref<PopupMenu>>& bar = model->bar;
        // Compares objects, not names: two different menus with the same name may both be on the
        // bar.
        for (const auto& m : bar)
            if (m.get() == this)
                return fail(E_FAIL, L"the menu \"" + m_name + L"\" is on the menu bar already");
        std::size_t at = 0;
        if (const HRESULT hr = insertIndex(index, bar.size(), at); FAILED(hr))
            return hr;
        // Inserting at 1 into File, Edit, View gives File, the new menu, Edit, View. The bar holds
        // its own reference, so the menu stays there after the client lets go of it.
        bar.insert(bar.begin() + static_cast<std::ptrdiff_t>(at), Ref<PopupMenu>::share(this));
        return S_OK;
    }
    STDMETHOD(get_OnMenuBar)(VARIANT_BOOL* onBar) override
    {
        if (onBar == nullptr)
            return E_POINTER;
        *onBar = VARIANT_FALSE;
        // After a shutdown the lock fails and the answer is simply VARIANT_FALSE, not an error.
        if (const std::shared_ptr<Model> model = m_model.lock())
            for (const auto& m : model->bar)
                if (m.get() == this)
                    *onBar = VARIANT_TRUE;
        return S_OK;
    }

private:
    // `item` may be null when the caller does not want the new item back. The index is checked
    // before anything is made, so a refused call leaves the menu unchanged.
    HRESULT add(const VARIANT& index, AcMenuItemType type, const wchar_t* label, const wchar_t* macro,
                IAcadPopupMenuItem** item)
    {
        if (item != nullptr)
            *item = nullptr;
        std::size_t at = 0;
        if (const HRESULT hr = insertIndex(index, m_items.size(), at); FAILED(hr))
            return hr;
        auto made = Ref<MenuItem>::adopt(new MenuItem(type, label, macro));
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), made);
        if (item != nullptr)
            *item = made.give();
        return S_OK;
    }

    std::wstring m_name;
    // Weak, because the model's bar already holds the popups: an owning pointer back would close a
    // circle and neither would ever be freed.
    std::weak_ptr<Model> m_model;
    std::vector<Ref<MenuItem>> m_items;
};

class PopupMenus final : public DispatchObject<IAcadPopupMenus> {
public:
    explicit PopupMenus(std::weak_ptr<Model> model) : m_model(std::move(model)) {}
    // Puts the popup in the group's list only; showing it on the bar is a separate step, done by
    // InsertInMenuBar or by currentModel() for the host's own menus.
    Ref<PopupMenu> add(const std::wstring& name)
    {
        auto made = Ref<PopupMenu>::adopt(new PopupMenu(name, m_model));
        m_menus.push_back(made);
        return made;
    }

    STDMETHOD(get_Count)(LONG* count) override { return giveCount(m_menus.size(), count); }
    STDMETHOD(Item)(VARIANT index, IAcadPopupMenu** menu) override { return giveMember(index, m_menus, menu); }
    STDMETHOD(Add)(BSTR name, IAcadPopupMenu** menu) override
    {
        // Unlike AddMenuItem, this insists on a place for the result, and checks it before a menu
        // is made.
        if (menu == nullptr)
            return E_POINTER;
        *menu = nullptr;
        // A null name has length 0 too, so it is refused here before the text is read below.
        if (SysStringLen(name) == 0)
            return fail(E_INVALIDARG, L"a menu needs a name");
        *menu = add(std::wstring(name, SysStringLen(name))).detach();
        return S_OK;
    }

private:
    std::weak_ptr<Model> m_model;
    std::vector<Ref<PopupMenu>> m_menus;
};

class MenuGroup final : public DispatchObject<IAcadMenuGroup> {
public:
    // The group keeps no model pointer itself; it hands it to the collection, which passes it on
    // to each popup it makes.
    MenuGroup(std::wstring name, std::weak_ptr<Model> model)
        : m_name(std::move(name)), m_menus(Ref<PopupMenus>::adopt(new PopupMenus(std::move(model))))
    {}
    const std::wstring& name() const { return m_name; }
    PopupMenus& menus() { return *m_menus.get(); }

    STDMETHOD(get_Name)(BSTR* name) override { return giveString(m_name, name); }
    STDMETHOD(get_Menus)(IAcadPopupMenus** menus) override
    {
        if (menus == nullptr)
            return E_POINTER;
        *menus = m_menus.give();
        return S_OK;
    }

private:
    std::wstring m_name;
    Ref<PopupMenus> m_menus;
};

class MenuGroups final : public DispatchObject<IAcadMenuGroups> {
public:
    void add(Ref<MenuGroup> group) { m_groups.push_back(std::move(group)); }

    STDMETHOD(get_Count)(LONG* count) override { return giveCount(m_groups.size(), count); }
    STDMETHOD(Item)(VARIANT index, IAcadMenuGroup** group) override { return giveMember(index, m_groups, group); }

private:
    std::vector<Ref<MenuGroup>> m_groups;
};

// Holds no list of its own but reads the model's on every call, so a client that keeps this object
// sees menus inserted later. After a shutdown it acts as an empty bar.
class MenuBar final : public DispatchObject<IAcadMenuBar> {
public:
    explicit MenuBar(std::weak_ptr<Model> model) : m_model(std::move(model)) {}

    STDMETHOD(get_Count)(LONG* count) override
    {
        const std::shared_ptr<Model> model = m_model.lock();
        return giveCount(model ? model->bar.size() : 0, count);
    }
    STDMETHOD(Item)(VARIANT index, IAcadPopupMenu** menu) override
    {
        const std::shared_ptr<Model> model = m_model.lock();
        // Both branches yield a temporary list, a copy of the bar or an empty one, which lives
        // until giveMember returns.
        return giveMember(index, model ? model->bar : std::vector<Ref<PopupMenu>>{}, menu);
    }

private:
    std::weak_ptr<Model> m_model;
};

class Application final : public DispatchObject<IAcadApplication> {
public:
    Application(Ref<MenuGroups> groups, Ref<MenuBar> bar) : m_groups(std::move(groups)), m_bar(std::move(bar)) {}

    STDMETHOD(get_MenuGroups)(IAcadMenuGroups** groups) override
    {
        if (groups == nullptr)
            return E_POINTER;
        *groups = m_groups.give();
        return S_OK;
    }
    STDMETHOD(get_MenuBar)(IAcadMenuBar** bar) override
    {
        if (bar == nullptr)
            return E_POINTER;
        *bar = m_bar.give();
        return S_OK;
    }

private:
    Ref<MenuGroups> m_groups;
    Ref<MenuBar> m_bar;
};

// ----- the model -----------------------------------------------------------

namespace {

// The host's own menus, left to right on the bar, named in the language of
// the host's texts when the model is made. The host has no commands of its
// own yet, so they hold no items.
const wchar_t* const kHostMenus[] = {arx::trLater(L"File"), arx::trLater(L"Edit"), arx::trLater(L"View"),
                                     arx::trLater(L"Tools"), arx::trLater(L"Help")};

// The settings outlast the model: after a plain shutdown() the next build uses those given to
// configure() again, or reads the file anew if there were none.
struct State {
    bool configured = false; // settings given by configure(), not the file
    Settings settings;
    std::shared_ptr<Model> model;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

// Defined down here because freeing the bar's references needs the complete PopupMenu class.
Model::~Model() = default;

// Every way into the model passes through here, so any of them may be the call that builds it.
std::shared_ptr<Model> currentModel()
{
    State& s = state();
    if (s.model)
        return s.model;
    if (!s.configured)
        s.settings = readSettings();
    // The model must exist before its objects, since they are handed weak pointers to it as they
    // are made.
    auto model = std::make_shared<Model>();
    model->available = s.settings.available;
    auto group = Ref<MenuGroup>::adopt(new MenuGroup(s.settings.menuGroup, model));
    // Each menu enters the group's list and the bar as the same object, in the order of
    // kHostMenus.
    for (const wchar_t* name : kHostMenus)
        model->bar.push_back(group->menus().add(arx::tr(name)));
    auto groups = Ref<MenuGroups>::adopt(new MenuGroups);
    groups->add(std::move(group));
    model->application =
        Ref<IAcadApplication>::adopt(new Application(std::move(groups), Ref<MenuBar>::adopt(new MenuBar(model))));
    // Stored last: if a step above throws, no half-built model is left behind and the next call
    // starts over.
    s.model = std::move(model);
    return s.model;
}

void configure(const Settings& settings)
{
    // Without this, currentModel() would go on answering the old model and never look at the new
    // settings.
    shutdown();
    state().configured = true;
    state().settings = settings;
}

void reset()
{
    shutdown();
    state().configured = false;
}

void shutdown()
{
    // The model goes first, so that a popup someone still holds finds no bar.
    std::shared_ptr<Model> model = std::move(state().model);
    if (!model)
        return;
    // The application and the bar are moved out so that their references outlast the model. They
    // are released on return, when popups can no longer lock it, unless a running call still holds
    // it.
    Ref<IAcadApplication> application = std::move(model->application);
    std::vector<Ref<PopupMenu>> bar = std::move(model->bar);
    model.reset();
}

// Answers a copy, which does not follow later changes to the menus.
std::vector<BarMenu> menuBar()
{
    std::vector<BarMenu> out;
    for (const auto& popup : currentModel()->bar) {
        BarMenu menu{popup->name(), {}};
        for (const auto& item : popup->items())
            menu.entries.push_back(item->entry());
        out.push_back(std::move(menu));
    }
    return out;
}

// Labels are matched exactly here, unlike the lookup by name in Item: "file" does not find "File".
// `why` is written on failure only.
bool chooseMenuItem(const std::vector<std::wstring>& labels, std::wstring& why)
{
    if (labels.empty()) {
        why = L"name a menu and one of its items";
        return false;
    }
    const std::shared_ptr<Model> model = currentModel();
    const PopupMenu* menu = nullptr;
    // With two menus of the same name on the bar, the leftmost is taken, and the other is not
    // searched even if the item is missing here.
    for (const auto& m : model->bar)
        if (m->name() == labels[0]) {
            menu = m.get();
            break;
        }
    if (menu == nullptr) {
        why = L"the menu bar has no menu \"" + labels[0] + L"\"";
        return false;
    }
    if (labels.size() == 1) {
        why = L"\"" + labels[0] + L"\" is a menu: name one of its items";
        return false;
    }
    const MenuItem* chosen = nullptr;
    for (const auto& item : menu->items())
        if (item->name() == labels[1]) {
            chosen = item.get();
            break;
        }
    if (chosen == nullptr) {
        why = L"the menu \"" + labels[0] + L"\" has no item \"" + labels[1] + L"\"";
        return false;
    }
    // A copy, so the macro's text stays valid even if a command it runs shuts the model down.
    const MenuEntry entry = chosen->entry();
    if (entry.separator) {
        why = L"a separator cannot be chosen";
        return false;
    }
    // Checked last, so a wrong menu or item name is reported first. File, Open, Recent fails here
    // if File has an item Open.
    if (labels.size() > 2) {
        why = L"\"" + labels[1] + L"\" is an item, it has no items of its own";
        return false;
    }
    // The answer is true even when a command in the macro fails: typeMacro reports that on the
    // command line itself.
    typeMacro(entry.macro);
    return true;
}

} // namespace arx::automation

IDispatch* AcadGetIDispatch(BOOL addRef)
{
    const std::shared_ptr<arx::automation::Model> model = arx::automation::currentModel();
    // Switching automation off hides only this object; the model is still built, and menuBar() and
    // chooseMenuItem() work as before.
    if (!model->available)
        return nullptr;
    IAcadApplication* application = model->application.get();
    // With `addRef` the caller owns a reference and must release it. Without it the pointer is
    // borrowed and may dangle once the model is shut down.
    if (addRef)
        application->AddRef();
    return application;
}
