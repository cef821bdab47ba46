// Where selections take their drawing from: the working database.
#pragma once

#include "arx/database.h"

namespace arx::selection {

// The working database of the editor; null when no drawing is open.
AcDbDatabase* workingDatabase();

} // namespace arx::selection
