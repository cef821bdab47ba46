// The two roads into the dialogs: every command, action and fallback that
// opens the project information or the building outline dialog goes through
// these.
#pragma once

#include "arx/editor.h"

class CWnd;

// Opens the project information dialog modally over `parent` (null: no
// parent).
void openProjectDialog(CWnd* parent);

// Opens another building outline dialog, modeless, near the bottom-right
// corner of the host's main frame.
void openBuildingDialog(CWnd* parent);
