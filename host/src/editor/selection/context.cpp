// The working database and its current space, as the document manager
// gives them.
#include "context.h"

#include "arx/docman.h"

namespace arx::selection {

AcDbDatabase* workingDatabase() { return acdbHostApplicationServices()->workingDatabase(); }

AcDbObjectId currentSpace(AcDbDatabase* db) {
    return db->tilemode() ? db->modelSpaceId() : db->paperSpaceId();
}

} // namespace arx::selection
