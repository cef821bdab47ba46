// The keyword and other-input callbacks installed for interactive selection.
#pragma once

#include "arx/ssget.h"

namespace arx::selection {

struct SelectionCallbacks {
    SelectionInputCallback keyword = nullptr;
    SelectionInputCallback other = nullptr;
};

SelectionCallbacks& callbacks();

} // namespace arx::selection
