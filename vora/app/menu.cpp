// Installing the popup menu through the host's automation model.
#include "app/menu.h"

void installMenu()
{
    // This host exposes no automation model, so there is no menu bar to add
    // the popup to.
}
