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
#include "support/dbaccess.h"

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

// A script of this folder (make_drawings.py, read_back.py).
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

// What read_back.py makes of a file (it never answers null: a failure
// to run is a JSON object with "open_error").
Json inspect(const std::filesystem::path& dxf);
// The same for several files in one run of the script: an object naming
// each file's result by its path; null when the script failed.
Json inspectAll(const std::vector<std::filesystem::path>& files);

// Runs make_drawings.py once per test program; the folder holding its
// drawings and JSON files, or empty when ezdxf is missing or the script
// failed (printed to standard error).
std::filesystem::path ezdxfDrawings();
// The drawing cases make_drawings.py writes ("r12", "r2000", ...).
const std::vector<const char*>& ezdxfCases();

// Checks (with gtest expectations) an entity of the database against the
// description of the same entity by make_drawings.py's describe(): kind,
// layer, owner block and geometry, numbers as the same doubles and angles
// (degrees there) within 1e-12 rad. With vertexHandles, a POLYLINE's
// vertices must also have the handles of its VERTEX records (the host gives
// vertices it made no handle of their own).
void checkEntity(const AcDbEntity* entity, const cJSON* description, bool vertexHandles = true);

// Adds the project store to a drawing as the module does (createStore,
// writeProjectInfo, writeBuildingItems): a Chinese project code and name,
// the boundaries and the buildings with Chinese names, modes 1 and 2 and
// types "JZDT" / "DXS". False when any step fails.
bool addStore(AcDbDatabase* db, const std::vector<AcDbObjectId>& boundaries,
              const std::vector<AcDbObjectId>& buildings);
// Checks every data table of the database's "VORA_DATATABLES" dictionary
// against ezdxf's reading of the saved file (inspect's "datatables"): the
// same keys, names, row counts, column names, types and cell values
// (pointers as the handles they name). Answers how many tables it compared.
int checkStore(AcDbDatabase* db, const cJSON* datatables);

// The entities of every block of a database by handle ("2A").
std::map<std::string, AcDbObjectId> entitiesByHandle(AcDbDatabase* db);
std::string handleText(const AcDbHandle& handle);
// The name of the block record that owns the entity.
std::string ownerBlockName(const AcDbEntity* entity);

} // namespace interop
