// Test helpers: a drawing's entities as text, number for number, and a DXF
// file's records by handle as sorted tags, so that two drawings or two files
// compare as whole strings.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "arx/db.h"

namespace dxftest {

// handle -> "KIND layer=... geometry..." for every entity of every block.
std::map<std::string, std::string> describeEntities(AcDbDatabase* db);
// One entity.
std::string describe(const AcDbEntity* e);
// handle -> "TYPE" + sorted "code=value" of a DXF file's records (numbers in
// shortest round-trip form); records without a handle are left out.
std::map<std::string, std::string> recordsByHandle(std::string_view dxf);
std::string readFile(const std::string& path);

} // namespace dxftest
