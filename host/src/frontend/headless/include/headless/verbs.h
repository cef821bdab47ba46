// The host's own script verbs.
#pragma once

#include "seam/frontend.h"

namespace arx::headless {

// Registers open, new, save, saveas, load, unload, command, answer, post and
// quit. Called once before a script runs.
void registerHostVerbs();

} // namespace arx::headless
