// Where selections take their drawing from: the working database and its
// current space.
#pragma once

#include "arx/database.h"

namespace arx::selection {

// The working database of the editor; null when no drawing is open.
AcDbDatabase* workingDatabase();

// The block table record of the database's current space: model space when
// tile mode is on, else paper space.
AcDbObjectId currentSpace(AcDbDatabase* db);

} // namespace arx::selection
