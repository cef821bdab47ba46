// The dialog openers.
#include "app/openers.h"

void openProjectDialog(CWnd* parent)
{
    // The dialogs are not part of this build of the module.
    (void)parent;
}

void openBuildingDialog(CWnd* parent)
{
    (void)parent;
}
