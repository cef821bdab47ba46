// The host's automation object model for menus: the application, its menu
// groups, each group's popup menus and their items, and the main menu bar.
//
// The module reaches it through AcadGetIDispatch and QueryInterface for
// IID_IAcadApplication. Collections are indexed by a variant: a 32-bit or
// 16-bit integer from 0, or a string naming the member (letter case ignored).
// A failing call answers its code and leaves an error object describing the
// failure on the calling thread (GetErrorInfo). Out-parameters that return an
// interface carry a reference the caller releases; strings returned are COM
// strings the caller frees. Only the members the module calls are offered.
#pragma once

#include "arx/comobj.h"

struct IAcadMenuGroups;
struct IAcadMenuGroup;
struct IAcadPopupMenus;
struct IAcadPopupMenu;
struct IAcadPopupMenuItem;
struct IAcadMenuBar;

// {0C57C2E8-8BB0-4E94-81B5-69AA5CE3D636}
extern const IID IID_IAcadApplication;
extern const IID IID_IAcadMenuGroups;
extern const IID IID_IAcadMenuGroup;
extern const IID IID_IAcadPopupMenus;
extern const IID IID_IAcadPopupMenu;
extern const IID IID_IAcadPopupMenuItem;
extern const IID IID_IAcadMenuBar;

enum AcMenuItemType { acMenuItem = 0, acMenuSeparator = 1, acMenuSubMenu = 2 };

struct IAcadApplication : IDispatch {
    STDMETHOD(get_MenuGroups)(IAcadMenuGroups** groups) = 0;
    STDMETHOD(get_MenuBar)(IAcadMenuBar** bar) = 0;

protected:
    ~IAcadApplication() = default;
};

struct IAcadMenuGroups : IDispatch {
    STDMETHOD(get_Count)(LONG* count) = 0;
    // DISP_E_BADINDEX for an index outside 0..Count-1 or an unknown name,
    // DISP_E_TYPEMISMATCH for a variant of another type.
    STDMETHOD(Item)(VARIANT index, IAcadMenuGroup** group) = 0;

protected:
    ~IAcadMenuGroups() = default;
};

struct IAcadMenuGroup : IDispatch {
    STDMETHOD(get_Name)(BSTR* name) = 0;
    STDMETHOD(get_Menus)(IAcadPopupMenus** menus) = 0;

protected:
    ~IAcadMenuGroup() = default;
};

// The popup menus a group defines, whether on the menu bar or not.
struct IAcadPopupMenus : IDispatch {
    STDMETHOD(get_Count)(LONG* count) = 0;
    STDMETHOD(Item)(VARIANT index, IAcadPopupMenu** menu) = 0;
    // A new empty popup of that name at the end of the group; it is not on
    // the menu bar until InsertInMenuBar. Names need not be unique.
    // E_INVALIDARG for a null or empty name.
    STDMETHOD(Add)(BSTR name, IAcadPopupMenu** menu) = 0;

protected:
    ~IAcadPopupMenus() = default;
};

struct IAcadPopupMenu : IDispatch {
    STDMETHOD(get_Name)(BSTR* name) = 0;
    STDMETHOD(get_Count)(LONG* count) = 0;
    STDMETHOD(Item)(VARIANT index, IAcadPopupMenuItem** item) = 0;
    // Adds an item before position `index` (0..Count; Count or more appends):
    // `label` is shown, `macro` is typed on the command line when the item
    // is chosen (a blank or ';' ends a command name). The item is returned.
    STDMETHOD(AddMenuItem)(VARIANT index, BSTR label, BSTR macro, IAcadPopupMenuItem** item) = 0;
    STDMETHOD(AddSeparator)(VARIANT index, IAcadPopupMenuItem** item) = 0;
    // Puts the popup on the menu bar before the bar's menu at `index`
    // (0..Count; Count or more: at the end). E_FAIL when it is on the bar
    // already; DISP_E_BADINDEX for a negative index.
    STDMETHOD(InsertInMenuBar)(VARIANT index) = 0;
    STDMETHOD(get_OnMenuBar)(VARIANT_BOOL* onBar) = 0;

protected:
    ~IAcadPopupMenu() = default;
};

struct IAcadPopupMenuItem : IDispatch {
    STDMETHOD(get_Type)(AcMenuItemType* type) = 0;
    // Empty strings for a separator.
    STDMETHOD(get_Label)(BSTR* label) = 0;
    STDMETHOD(get_Macro)(BSTR* macro) = 0;

protected:
    ~IAcadPopupMenuItem() = default;
};

// The menus on the main menu bar, left to right.
struct IAcadMenuBar : IDispatch {
    STDMETHOD(get_Count)(LONG* count) = 0;
    STDMETHOD(Item)(VARIANT index, IAcadPopupMenu** menu) = 0;

protected:
    ~IAcadMenuBar() = default;
};

// The host's automation object: its application's dispatch interface. With
// `addRef` TRUE the caller gets a reference of its own and releases it; with
// FALSE it borrows the host's. Null when the host offers no automation (see
// docs/menus.md for the setting).
IDispatch* AcadGetIDispatch(BOOL addRef);
