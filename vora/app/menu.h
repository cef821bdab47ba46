// The popup menu "建筑编码" on the host's menu bar, added through the host's
// automation object model.
#pragma once

#include "arx/acadauto.h"

// Adds the popup "建筑编码" (项目信息, a separator, 功能面板, a separator,
// 关于) to the host's menu bar, before the bar's last menu. Failures are
// reported on the command line; nothing is held afterwards, and nothing
// removes the popup again. A second call adds a second popup.
void installMenu();

// Finds the menu group called `name` (letter case ignored) among the host's
// menu groups. On S_OK *group holds a reference for the caller; *barCount
// gets the menu bar's count of menus whether or not a group is found (it is
// left alone when the bar cannot be read). E_NOINTERFACE without an
// automation object, the host's code when the application or its groups
// cannot be reached, E_FAIL when no group matches. The reason goes to the
// debugger output.
HRESULT findMenuGroup(const wchar_t* name, IAcadMenuGroup** group, LONG* barCount);

// Adds a command item (label and macro both given) or else a separator at
// `index` of the popup; answers the host's result.
HRESULT addPopupItem(IAcadPopupMenu* popup, LONG index, const wchar_t* label, const wchar_t* macro);

// Prints a failing COM call on the command line: `text` and `code` (lower-case
// hexadecimal), with the thread's error object's description when there is
// one (which is then cleared), else with `number` when it is above 0.
void reportComError(HRESULT code, const wchar_t* text, int number);
