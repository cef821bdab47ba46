// Helpers of the interoperability tests: running the other programs (Debian's
// Python with ezdxf, GDAL's tools), reading what they print as JSON, and a
// scratch folder per test program.
#pragma once

#include <cjson/cJSON.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arx/db.h"

namespace interop {

// Debian's interpreter, the one python3-ezdxf belongs to.
inline constexpr const char* kPython = "/usr/bin/python3";

// Runs a shell command; answers its standard output and sets `exitCode`
// (-1 when it could not be started). Standard error goes to the test's.
std::string run(const std::string& command, int* exitCode = nullptr);
// The text in single quotes for the shell.
std::string quote(const std::string& text);
std::string quote(const std::filesystem::path& path);

// True when Debian's Python imports ezdxf / GDAL's ogrinfo runs.
bool haveEzdxf();
bool haveOgr();

// A script of this folder (make_drawings.py, inspect_drawing.py).
std::filesystem::path script(const char* name);
// An empty folder for this test program, removed at exit.
std::filesystem::path scratch();

// A parsed JSON document, or null for text that is not JSON.
using Json = std::unique_ptr<cJSON, void (*)(cJSON*)>;
Json parse(const std::string& text);
Json readJson(const std::filesystem::path& path);
// Member access on a possibly null item.
const cJSON* at(const cJSON* item, const char* key);
std::string str(const cJSON* item, const char* key);
double num(const cJSON* item, const char* key);
// The array's numbers / strings.
std::vector<double> nums(const cJSON* array);
std::vector<std::string> strs(const cJSON* array);

// What inspect_drawing.py makes of a file (it never answers null: a failure
// to run is a JSON object with "open_error").
Json inspect(const std::filesystem::path& dxf);

// The entities of every block of a database by handle ("2A").
std::map<std::string, AcDbObjectId> entitiesByHandle(AcDbDatabase* db);
std::string handleText(const AcDbHandle& handle);
// The name of the block record that owns the entity.
std::string ownerBlockName(const AcDbEntity* entity);

} // namespace interop
