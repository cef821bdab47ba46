// The host's automation side as the front ends and tests drive it: the
// settings, the object model's lifetime, the main menu bar as it is shown,
// and choosing a menu item.
//
// The model is built on first use (AcadGetIDispatch or any call here) from
// the settings: the menu group of the host's own menus (File, Edit, View,
// Tools, Help; in Chinese 文件, 编辑, 视图, 工具, 帮助: base/tr.h), all of
// them on the menu bar. Host-internal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arx/comobj.h"

namespace arx::automation {

struct Settings {
    std::wstring menuGroup = L"ACAD"; // the name of the host's menu group
    bool available = true;            // false: AcadGetIDispatch answers null
};

// The settings file: "automation" in the host's configuration folder (beside
// the application registration). Lines "KEY = VALUE", '#' comments:
//   menugroup = NAME      the host's menu group is called NAME
//   automation = off      the host offers no automation object ("on": it does)
// A missing file, an unknown key or a bad value leaves the default.
std::wstring settingsFile();
Settings readSettings();

// Drops the model and builds it again with these settings (tests), or with
// the settings file's on next use (reset).
void configure(const Settings& settings);
void reset();
// Releases the host's references: the model's objects go as soon as nobody
// else holds them. The next use builds a new model.
void shutdown();
// How many automation objects (and error objects) are alive, for checks that
// nothing is left referenced.
std::size_t liveObjects();

// A new error object with one reference for the caller.
IErrorInfo* makeErrorInfo(const std::wstring& source, const std::wstring& description);

// The menu bar as shown: each menu, left to right, with its entries.
struct MenuEntry {
    bool separator = false;
    std::wstring label;
    std::wstring macro;
};
struct BarMenu {
    std::wstring name;
    std::vector<MenuEntry> entries;
};
std::vector<BarMenu> menuBar();

// Chooses the item that `labels` name from the bar down (a menu's name, then
// an item's label), letter case kept. On success the item's macro is typed on
// the command line (typeMacro). False with `why` set when a label names
// nothing, a separator, or a menu rather than an item.
[[nodiscard]] bool chooseMenuItem(const std::vector<std::wstring>& labels, std::wstring& why);

// Types a macro on the command line: each word ended by a blank or ';' is a
// command name and runs in turn; a last word with no ending stays typed and
// runs nothing. A command that cannot run is reported on the command line
// and ends the macro.
void typeMacro(const std::wstring& macro);

} // namespace arx::automation
