// Window classes: registered per instance, found by name without regard to
// letter case, the host's and global classes serving every instance.
#include "win/winsys.h"

#include <memory>

#include "internal.h"
#include "win/listview.h"

namespace arx::win {

void registerControlClasses()
{
    auto& s = state();
    if (s.controlClasses)
        return;
    // Set before the loop, because RegisterClassExW calls this function again; with the flag still
    // false the two would recurse without end.
    s.controlClasses = true;
    const struct {
        const wchar_t* name;
        WNDPROC proc;
        UINT style;
    } controls[] = {{L"Static", &staticProc, 0},
                    {L"Edit", &editProc, 0},
                    {L"Button", &buttonProc, 0},
                    {WC_LISTVIEWW, &listViewProc, CS_DBLCLKS},
                    {L"ScrollBar", &scrollBarProc, CS_DBLCLKS}};
    for (const auto& c : controls) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // The global flag lets findClass offer these classes to every instance.
        wc.style = CS_GLOBALCLASS | c.style;
        wc.lpfnWndProc = c.proc;
        wc.hInstance = hostInstance();
        wc.lpszClassName = c.name;
        RegisterClassExW(&wc);
    }
}

// Searches from the nearest match outwards: the instance's own class, then the host's, then a
// global one of any instance. A module that registers its own "edit" therefore gets that one,
// while a module that does not gets the built-in "Edit". The result stays owned by the class
// table.
WindowClass* findClass(HINSTANCE instance, const std::wstring& name)
{
    registerControlClasses();
    auto& s = state();
    const std::wstring key = arx::foldCase(name);
    if (instance == nullptr)
        instance = hostInstance();
    auto it = s.classes.find({instance, key});
    if (it != s.classes.end())
        return it->second.get();
    it = s.classes.find({hostInstance(), key});
    if (it != s.classes.end())
        return it->second.get();
    // Classes registered as global by any instance.
    for (auto& [k, cls] : s.classes)
        if (k.second == key && (cls->style & CS_GLOBALCLASS))
            return cls.get();
    return nullptr;
}

} // namespace arx::win

using namespace arx::win;

ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr || *wc->lpszClassName == 0
        || (wc->cbSize != sizeof(WNDCLASSEXW) && wc->cbSize != 48)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The built-in classes claim their names first, so a later registration of "BUTTON" for the
    // host's instance is a duplicate. During their own registration this call returns at once.
    registerControlClasses();
    auto& s = state();
    HINSTANCE instance = wc->hInstance ? wc->hInstance : hostInstance();
    // Names that differ only in case share a key, and the same name under two instances makes two
    // classes.
    const auto key = std::make_pair(instance, arx::foldCase(wc->lpszClassName));
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Held by pointer so that its address stays fixed while the table changes; windows refer to
    // their class by that address.
    auto cls = std::make_unique<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->instance = instance;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->clsExtra = wc->cbClsExtra;
    cls->wndExtra = wc->cbWndExtra;
    cls->icon = wc->hIcon;
    cls->smallIcon = wc->hIconSm;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    cls->menuName = wc->lpszMenuName ? wc->lpszMenuName : L"";
    cls->atom = ++s.nextAtom;
    placeProc(*cls);
    // Read now, since cls is empty after the move.
    const ATOM atom = cls->atom;
    s.classes.emplace(key, std::move(cls));
    return atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    if (className == nullptr)
        return FALSE;
    registerControlClasses();
    auto& s = state();
    // The key must match exactly. Unlike findClass there is no fallback, so a module cannot remove
    // a host or global class by name through its own instance.
    auto key = std::make_pair(instance ? instance : hostInstance(), arx::foldCase(className));
    auto it = s.classes.find(key);
    if (it == s.classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Compares class addresses, not names, so windows of a namesake under another instance do not
    // block the removal.
    for (HWND h : windows())
        if (findWindow(h)->cls == it->second.get())
            return FALSE; // the platform refuses while windows of the class exist
    s.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc)
{
    if (className == nullptr || wc == nullptr)
        return FALSE;
    WindowClass* cls = findClass(instance, className);
    if (cls == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = cls->style;
    wc->lpfnWndProc = cls->proc;
    wc->cbClsExtra = cls->clsExtra;
    wc->cbWndExtra = cls->wndExtra;
    wc->hInstance = cls->instance;
    wc->hIcon = cls->icon;
    wc->hCursor = cls->cursor;
    wc->hbrBackground = cls->background;
    // A missing menu name is stored as an empty string and becomes null again here. This pointer
    // and the class name point into the class record, so they are good only while the class stays
    // registered.
    wc->lpszMenuName = cls->menuName.empty() ? nullptr : cls->menuName.c_str();
    wc->lpszClassName = cls->name.c_str();
    wc->hIconSm = cls->smallIcon;
    return TRUE;
}
