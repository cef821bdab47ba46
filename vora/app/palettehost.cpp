// The application object's palette set.
#include "app/application.h"

void arxApplication::showPaletteSet() { createPaletteSet(); }

bool arxApplication::createPaletteSet()
{
    // The palette set is not part of this build of the module.
    return m_paletteSet != nullptr;
}

void arxApplication::destroyPaletteSet() { m_paletteSet = nullptr; }
