// The working database and its current space, as the document manager
// gives them.
#include "context.h"

#include "arx/symtab.h"

namespace arx::selection {

namespace {
AcDbDatabase* working = nullptr;
}

AcDbDatabase* workingDatabase() { return working; }
void setWorkingDatabase(AcDbDatabase* db) { working = db; }

AcDbObjectId currentSpace(AcDbDatabase* db) {
    return db->tilemode() ? db->modelSpaceId() : db->paperSpaceId();
}

} // namespace arx::selection
