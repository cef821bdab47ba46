// The drawing database's host-only calls for tests (db/access.h), and the one
// they use most: how many of a database's objects are still open, so that a
// test can assert that an operation left nothing open.
#pragma once

#include "arx/database.h"
#include "db/access.h"

namespace arx::test {

inline int openObjectCount(const AcDbDatabase& db) { return arx::db::DatabaseAccess::openObjectCount(db); }

} // namespace arx::test
