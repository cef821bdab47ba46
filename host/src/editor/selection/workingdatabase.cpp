// The working database, as the document manager gives it.
#include "workingdatabase.h"

#include "arx/docman.h"

namespace arx::selection {

AcDbDatabase* workingDatabase() { return acdbHostApplicationServices()->workingDatabase(); }

} // namespace arx::selection
