// Helpers of the interoperability tests.
#include "interop.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <sys/wait.h>

#include "base/utf8.h"
#include "store/projectstore.h"
#include "vora/export/fixtures.h"

namespace interop {

// Runs outside programs on drawings and holds their reports against the objects of our database.
// Commands are put together from quoted paths, their output is parsed as JSON, and small accessors
// read the tree, turning missing or mistyped members into null, empty or zero values. The check
// functions then compare those values with open objects and report differences through gtest. What
// is costly to find out or make, such as whether a tool is installed, the scratch directory and
// the drawings ezdxf writes, sits in function statics, so it is done once per process, on first
// use.
std::string run(const std::string& command, int* exitCode)
{
    std::string out;
    // The shell runs the command and only its standard output arrives here; a caller who wants
    // error messages as well adds 2>&1.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (exitCode)
            *exitCode = -1;
        return out;
    }
    char buffer[65536];
    std::size_t n;
    // The pipe is read to its end before pclose, since a program with more output than the pipe
    // holds would otherwise wait for a reader.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // pclose waits for the shell and returns a wait status, not an exit code. A normal exit with 1
    // gives 1; a shell ended by a signal gives -1, the same as a pipe that could not be opened.
    const int status = ::pclose(pipe);
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Makes one shell word of the text. Within single quotes the shell leaves everything alone but the
// quote itself, so each one closes the word, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string quote(const std::string& text)
{
    std::string q = "'";
    for (char c : text) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string quote(const std::filesystem::path& path) { return quote(path.string()); }

// Tries the import itself, so a Python without the module counts as not having it, just like a
// missing Python. The answer is kept for the rest of the process.
bool haveEzdxf()
{
    static const bool have = [] {
        int rc = -1;
        run(std::string(kPython) + " -c 'import ezdxf' 2>/dev/null", &rc);
        return rc == 0;
    }();
    return have;
}

bool haveOgr()
{
    static const bool have = [] {
        int rc = -1;
        // A shell that cannot find the program exits with 127, so a missing ogrinfo gives false
        // without a special case.
        run("ogrinfo --version >/dev/null 2>&1", &rc);
        return rc == 0;
    }();
    return have;
}

std::filesystem::path script(const char* name)
{
    return std::filesystem::path(ARX_SOURCE_DIR) / "tests" / "interop" / name;
}

namespace {
// Owns the directory for the life of the process. The process id in its name keeps test programs
// that run side by side out of each other's files.
struct Scratch {
    std::filesystem::path dir;
    Scratch()
    {
        dir = std::filesystem::temp_directory_path() / ("arx_interop_" + std::to_string(::getpid()));
        // Process ids are used again, so a directory left by an earlier run may be in the way.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Scratch()
    {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do. Setting ARX_INTEROP_KEEP to any value, even an empty one, keeps the files
        // for a look.
        std::error_code ec;
        if (!std::getenv("ARX_INTEROP_KEEP"))
            std::filesystem::remove_all(dir, ec);
    }
};
} // namespace

std::filesystem::path scratch()
{
    // Made on the first call and removed at program exit, not after each test, so tests of one
    // process share it and need file names of their own.
    static Scratch s;
    return s.dir;
}

// The result owns the whole tree: pointers got from it are good only while it lives. Text that is
// not JSON gives a null result, which callers must test for.
Json parse(const std::string& text) { return Json(cJSON_Parse(text.c_str()), cJSON_Delete); }

// A file that cannot be opened reads as empty text and so ends as a null result too.
Json readJson(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str());
}

// Passing null through lets lookups be nested without a test at each level: if the outer member is
// missing, the inner lookup gives null as well.
const cJSON* at(const cJSON* item, const char* key)
{
    return item ? cJSON_GetObjectItemCaseSensitive(item, key) : nullptr;
}

// A missing member, one of another type and an empty string all come back as the empty string; use
// at where the difference matters.
std::string str(const cJSON* item, const char* key)
{
    const cJSON* v = at(item, key);
    return cJSON_IsString(v) ? std::string(v->valuestring) : std::string();
}

// Booleans count as 1 and 0, so a flag can be tested the same way whether the report holds true or
// 1.
double num(const cJSON* item, const char* key)
{
    const cJSON* v = at(item, key);
    if (cJSON_IsBool(v))
        return cJSON_IsTrue(v) ? 1.0 : 0.0;
    return cJSON_IsNumber(v) ? v->valuedouble : 0.0;
}

// Every element keeps its place, with 0.0 for one that is not a number, so indexes still match the
// array. A null array gives an empty vector.
std::vector<double> nums(const cJSON* array)
{
    std::vector<double> out;
    const cJSON* v = nullptr;
    cJSON_ArrayForEach(v, array) out.push_back(cJSON_IsNumber(v) ? v->valuedouble : 0.0);
    return out;
}

// Elements that are not strings become empty ones instead of being dropped, because callers pair
// the result by index with vertices and table rows.
std::vector<std::string> strs(const cJSON* array)
{
    std::vector<std::string> out;
    const cJSON* v = nullptr;
    cJSON_ArrayForEach(v, array) out.push_back(cJSON_IsString(v) ? v->valuestring : "");
    return out;
}

// The result is an object even when the script fails: open_error then holds the exit code and the
// first 500 bytes of output, so a test can show the reason.
Json inspect(const std::filesystem::path& dxf)
{
    int rc = -1;
    const std::string out = run(std::string(kPython) + " " + quote(script("read_back.py")) + " " + quote(dxf), &rc);
    Json json = parse(out);
    // A report that parses is still thrown away if the script ended with an error, as it may be
    // incomplete.
    if (rc != 0 || !json) {
        json = Json(cJSON_CreateObject(), cJSON_Delete);
        cJSON_AddStringToObject(
            json.get(), "open_error",
            ("read_back.py failed (exit " + std::to_string(rc) + "): " + out.substr(0, 500)).c_str());
    }
    return json;
}

// Returns an empty path if ezdxf is not installed or the script fails, so callers test for that
// first. A failure is remembered too and the script is not run again.
std::filesystem::path ezdxfDrawings()
{
    static const std::filesystem::path dir = []() -> std::filesystem::path {
        if (!haveEzdxf())
            return {};
        const auto out = scratch() / "ezdxf_written";
        int rc = -1;
        const std::string said =
            run(std::string(kPython) + " " + quote(script("make_drawings.py")) + " " + quote(out), &rc);
        if (rc != 0) {
            std::fprintf(stderr, "make_drawings.py failed (%d): %s\n", rc, said.c_str());
            return {};
        }
        return out;
    }();
    return dir;
}

const std::vector<const char*>& ezdxfCases()
{
    static const std::vector<const char*> cases = {"r12",   "r2000",   "r2000_gbk",     "r2007",
                                                   "r2018", "r12_bin", "r2000_gbk_bin", "r2018_bin"};
    return cases;
}

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Same angle, up to whole turns (a reader may normalise 360 to 0).
void expectAngle(double actualRadians, double expectedDegrees, const char* what)
{
    // remainder takes off the nearest number of whole turns and leaves a value between -pi and pi.
    // Reading 0 where 360 degrees is expected gives 0 - 2 pi, which becomes 0.
    double d = std::remainder(actualRadians - radians(expectedDegrees), 2.0 * std::numbers::pi);
    EXPECT_NEAR(d, 0.0, 1e-12) << what << ": " << actualRadians << " rad, expected " << expectedDegrees << " deg";
}

// Coordinates must agree to the last bit. The size is asserted before indexing; a failure there
// leaves only this helper, and the caller goes on with its other checks.
void expectPoint(const AcGePoint3d& p, const cJSON* e, const char* key)
{
    const auto v = nums(at(e, key));
    ASSERT_EQ(v.size(), 3u) << key;
    EXPECT_EQ(p.x, v[0]) << key << ".x";
    EXPECT_EQ(p.y, v[1]) << key << ".y";
    EXPECT_EQ(p.z, v[2]) << key << ".z";
}

} // namespace

// The kind named in the report picks the comparison. If our entity is of another kind, the name
// check fails and the cast in the branch then gives null, where the assertion ends the check.
// Lengths and coordinates are compared exactly, angles up to whole turns.
void checkEntity(const AcDbEntity* entity, const cJSON* e, bool vertexHandles)
{
    const std::string type = str(e, "type");
    EXPECT_EQ(arx::toUtf8(arx::dxfNameOf(entity)), type);
    EXPECT_EQ(arx::toUtf8(entity->layer()), str(e, "layer"));
    EXPECT_EQ(ownerBlockName(entity), str(e, "block"));

    if (type == "LINE") {
        const auto* line = AcDbLine::cast(entity);
        ASSERT_TRUE(line);
        expectPoint(line->startPoint(), e, "start");
        expectPoint(line->endPoint(), e, "end");
    } else if (type == "CIRCLE") {
        const auto* circle = AcDbCircle::cast(entity);
        ASSERT_TRUE(circle);
        expectPoint(circle->center(), e, "center");
        EXPECT_EQ(circle->radius(), num(e, "radius"));
    } else if (type == "ARC") {
        const auto* arc = AcDbArc::cast(entity);
        ASSERT_TRUE(arc);
        expectPoint(arc->center(), e, "center");
        EXPECT_EQ(arc->radius(), num(e, "radius"));
        expectAngle(arc->startAngle(), num(e, "start_angle"), "start angle");
        expectAngle(arc->endAngle(), num(e, "end_angle"), "end angle");
    } else if (type == "LWPOLYLINE") {
        const auto* pl = AcDbPolyline::cast(entity);
        ASSERT_TRUE(pl);
        EXPECT_EQ(pl->isClosed(), num(e, "closed") != 0.0);
        EXPECT_EQ(pl->elevation(), num(e, "elevation"));
        const cJSON* points = at(e, "points");
        // Equal counts are asserted first because the loop indexes the reported points by our
        // vertex numbers.
        ASSERT_EQ(pl->numVerts(), static_cast<unsigned>(cJSON_GetArraySize(points)));
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            // Each reported point is a row of x, y and bulge.
            const auto v = nums(cJSON_GetArrayItem(points, static_cast<int>(i)));
            AcGePoint2d p;
            double bulge = 0.0;
            ASSERT_EQ(pl->getPointAt(i, p), Acad::eOk);
            ASSERT_EQ(pl->getBulgeAt(i, bulge), Acad::eOk);
            EXPECT_EQ(p.x, v[0]) << "vertex " << i;
            EXPECT_EQ(p.y, v[1]) << "vertex " << i;
            EXPECT_EQ(bulge, v[2]) << "bulge " << i;
        }
    } else if (type == "POLYLINE") {
        const auto* pl = AcDb2dPolyline::cast(entity);
        ASSERT_TRUE(pl);
        EXPECT_EQ(pl->isClosed(), num(e, "closed") != 0.0);
        const cJSON* points = at(e, "points");
        const auto handles = strs(at(e, "vertex_handles"));
        ASSERT_EQ(pl->numVerts(), static_cast<unsigned>(cJSON_GetArraySize(points)));
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            const auto v = nums(cJSON_GetArrayItem(points, static_cast<int>(i)));
            AcDbPolylineVertexData vertex;
            ASSERT_EQ(pl->vertexAt(i, vertex), Acad::eOk);
            EXPECT_EQ(vertex.position.x, v[0]) << "vertex " << i;
            EXPECT_EQ(vertex.position.y, v[1]) << "vertex " << i;
            EXPECT_EQ(vertex.bulge, v[2]) << "bulge " << i;
            if (vertexHandles) {
                // The number of handles has not been compared with the number of vertices, so at
                // is used: it throws on a short list where [] would read past the end.
                EXPECT_EQ(handleText(vertex.handle), handles.at(i)) << "vertex " << i;
            }
        }
    } else if (type == "TEXT") {
        const auto* text = AcDbText::cast(entity);
        ASSERT_TRUE(text);
        EXPECT_EQ(arx::toUtf8(text->textStringConst()), str(e, "text"));
        expectPoint(text->position(), e, "insert");
        EXPECT_EQ(text->height(), num(e, "height"));
        expectAngle(text->rotation(), num(e, "rotation"), "rotation");
    } else if (type == "MTEXT") {
        const auto* mtext = AcDbMText::cast(entity);
        ASSERT_TRUE(mtext);
        EXPECT_EQ(arx::toUtf8(mtext->contents()), str(e, "text"));
        expectPoint(mtext->location(), e, "insert");
        EXPECT_EQ(mtext->textHeight(), num(e, "height"));
        EXPECT_EQ(mtext->width(), num(e, "width"));
    } else if (type == "INSERT") {
        const auto* ref = AcDbBlockReference::cast(entity);
        ASSERT_TRUE(ref);
        AcDbBlockTableRecord* block = nullptr;
        ASSERT_EQ(acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(arx::toUtf8(block->getName()), str(e, "name"));
        // Closed before the assertions below, which could return and leave the record open.
        block->close();
        expectPoint(ref->position(), e, "insert");
        expectAngle(ref->rotation(), num(e, "rotation"), "rotation");
        const auto s = nums(at(e, "scale"));
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(ref->scaleFactors(), AcGeScale3d(s[0], s[1], s[2]));
    }
    // Other kinds are kept as read: their kind and layer are all the
    // database knows of them.
}

namespace {

// A cell as the text ezdxf gives its tag's value, for comparing.
bool sameCell(const AcDbDataCell& cell, const std::string& value, std::string& ours)
{
    // Collects the numbers in a text and steps over whatever strtod cannot start on. For (1.0,
    // 2.5, 0.0) it skips the bracket and commas and gives 1, 2.5 and 0.
    auto numbers = [](const std::string& text) {
        std::vector<double> out;
        const char* p = text.c_str();
        while (*p) {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            if (end == p) {
                ++p;
                continue;
            }
            out.push_back(v);
            p = end;
        }
        return out;
    };
    switch (cell.type()) {
    case AcDbDataCell::kInteger:
        ours = std::to_string(static_cast<int>(cell));
        // Comparing whole lists also demands that the value holds exactly one number: 5 matches a
        // cell of 5, but 5 6 or an empty text does not.
        return numbers(value) == std::vector<double>{static_cast<double>(static_cast<int>(cell))};
    case AcDbDataCell::kBool:
        ours = static_cast<bool>(cell) ? "1" : "0";
        return numbers(value) == std::vector<double>{static_cast<bool>(cell) ? 1.0 : 0.0};
    case AcDbDataCell::kDouble:
        // to_string keeps six decimals, so 1e-7 shows as 0.000000; this text is only for the
        // message, and the comparison uses the double itself.
        ours = std::to_string(static_cast<double>(cell));
        return numbers(value) == std::vector<double>{static_cast<double>(cell)};
    case AcDbDataCell::kCharPtr: ours = arx::toUtf8(static_cast<const ACHAR*>(cell)); return ours == value;
    case AcDbDataCell::kPoint: {
        const AcGePoint3d& p = cell;
        ours = "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
        const auto v = numbers(value);
        // A 2-D point tag may leave z out.
        return (v.size() == 3 && v[0] == p.x && v[1] == p.y && v[2] == p.z)
               || (v.size() == 2 && v[0] == p.x && v[1] == p.y && p.z == 0.0);
    }
    case AcDbDataCell::kVector: {
        const AcGeVector3d& d = cell;
        ours = "(" + std::to_string(d.x) + ", " + std::to_string(d.y) + ", " + std::to_string(d.z) + ")";
        return numbers(value) == std::vector<double>{d.x, d.y, d.z};
    }
    // Every type not named above is taken as a reference to an object and compared by handle,
    // ignoring case, so 1f equals 1F.
    default: {
        AcDbDataCell copy = cell;
        const AcDbObjectId id = copy;
        ours = handleText(id.handle());
        return strcasecmp(ours.c_str(), value.c_str()) == 0;
    }
    }
}

} // namespace

// The store has to be created before anything is written to it. Returns false at the first step
// that fails, and the building items are then not written.
bool addStore(AcDbDatabase* db, const std::vector<AcDbObjectId>& boundaries, const std::vector<AcDbObjectId>& buildings)
{
    if (!createStore(db))
        return false;
    ProjectInfo project;
    project.code = L"2101-330106-04-01-583217";
    project.name = L"西溪花园二期";
    const wchar_t* boundaryNames[] = {L"西溪花园二期规划用地", L"代征道路"};
    for (std::size_t i = 0; i < boundaries.size(); ++i)
        project.boundaries.append(fixture::item(boundaries[i], boundaryNames[i % 2], L"", kItemModeAuto));
    BoundaryItemArray list;
    const wchar_t* buildingNames[] = {L"1号楼", L"2号楼", L"地下车库"};
    // The remainders spread the variants over the list: item 0 is JZDT and automatic, 1 JZDT and
    // manual, 2 DXS and automatic, and item 3 takes the first name again but is manual.
    for (std::size_t i = 0; i < buildings.size(); ++i)
        list.append(fixture::item(buildings[i], buildingNames[i % 3], i % 3 == 2 ? L"DXS" : L"JZDT",
                                  i % 2 ? kItemModeManual : kItemModeAuto));
    return writeProjectInfo(db, project) == Acad::eOk && writeBuildingItems(db, list) == Acad::eOk;
}

// Returns how many tables were compared, so a caller can tell a match from a run that found
// nothing. Failures are added with ADD_FAILURE because gtest's ASSERT macros only work in
// functions returning void.
int checkStore(AcDbDatabase* db, const cJSON* datatables)
{
    AcDbDictionary* named = nullptr;
    if (db->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk) {
        ADD_FAILURE() << "no named-object dictionary";
        return 0;
    }
    AcDbDictionary* store = nullptr;
    AcDbObjectId storeId;
    named->getAt(L"VORA_DATATABLES", storeId);
    named->close();
    if (acdbOpenObject(store, storeId, AcDb::kForRead) != Acad::eOk) {
        ADD_FAILURE() << "no store in the drawing";
        return 0;
    }
    int compared = 0;
    // The loop below walks our entries only; this count shows tables that ezdxf finds beyond them.
    EXPECT_EQ(cJSON_GetArraySize(datatables), static_cast<int>(store->numEntries())) << "tables ezdxf finds";
    for (const auto& [key, id] : arx::db::DictionaryAccess::entries(*store)) {
        const std::string name = arx::toUtf8(key);
        SCOPED_TRACE("table " + name);
        const cJSON* theirs = at(datatables, name.c_str());
        AcDbDataTable* table = nullptr;
        if (acdbOpenObject(table, id, AcDb::kForRead) != Acad::eOk) {
            ADD_FAILURE() << "entry is not a data table";
            continue;
        }
        if (!theirs) {
            ADD_FAILURE() << "ezdxf does not find the table";
        } else if (!str(theirs, "error").empty()) {
            ADD_FAILURE() << str(theirs, "error");
        } else {
            // Counts the table as compared, even if some of its values turn out to differ.
            ++compared;
            EXPECT_EQ(str(theirs, "name"), arx::toUtf8(table->description()));
            EXPECT_EQ(num(theirs, "rows"), table->numRows());
            EXPECT_FALSE(at(theirs, "trailing_tags")) << "tags after the last column";
            const cJSON* columns = at(theirs, "columns");
            EXPECT_EQ(cJSON_GetArraySize(columns), static_cast<int>(table->numColumns()));
            for (Adesk::UInt32 c = 0; c < table->numColumns(); ++c) {
                // For a column the report lacks this is null, which the accessors accept, so it
                // shows as failed expectations and not as a crash.
                const cJSON* column = cJSON_GetArrayItem(columns, static_cast<int>(c));
                const ACHAR* columnName = nullptr;
                AcDbDataCell::CellType type = AcDbDataCell::kUnknown;
                table->getColumnNameAt(c, columnName);
                table->getColumnTypeAt(c, type);
                EXPECT_EQ(str(column, "name"), arx::toUtf8(columnName ? columnName : L"")) << "column " << c;
                EXPECT_EQ(num(column, "type"), static_cast<int>(type)) << "column " << c;
                EXPECT_EQ(str(column, "error"), "") << "column " << c;
                const auto values = strs(at(column, "values"));
                // Guards values[r] below; a column of the wrong length is reported once and the
                // next one is still checked.
                if (values.size() != table->numRows()) {
                    ADD_FAILURE() << "column " << c << ": ezdxf finds " << values.size() << " values";
                    continue;
                }
                for (Adesk::UInt32 r = 0; r < table->numRows(); ++r) {
                    AcDbDataCell cell;
                    table->getCellAt(r, c, cell);
                    // Filled in by sameCell, which runs before the failure message is put
                    // together.
                    std::string ours;
                    EXPECT_TRUE(sameCell(cell, values[r], ours))
                        << "row " << r << " column " << c << ": ours " << ours << ", ezdxf's " << values[r];
                }
            }
        }
        // Reached from all the branches above, as none of them returns after the table is open.
        table->close();
    }
    store->close();
    return compared;
}

// Hands all files to one Python process, which saves starting it for each. Unlike inspect it
// returns null when the script fails.
Json inspectAll(const std::vector<std::filesystem::path>& files)
{
    std::string command = std::string(kPython) + " " + quote(script("read_back.py"));
    for (const auto& f : files) {
        command += ' ';
        command += quote(f);
    }
    int rc = -1;
    Json json = parse(run(command, &rc));
    if (rc != 0)
        json.reset();
    return json;
}

std::string handleText(const AcDbHandle& handle)
{
    // Room for the 16 hex digits of a 64-bit handle and the closing zero.
    ACHAR buffer[17];
    handle.getIntoAsciiBuffer(buffer, 17);
    return arx::toUtf8(buffer);
}

// Walks every block record, not just model space, so entities inside block definitions are found
// too. Records that cannot be opened are left out. Only ids are handed back and nothing stays
// open, so callers open what they need.
std::map<std::string, AcDbObjectId> entitiesByHandle(AcDbDatabase* db)
{
    std::map<std::string, AcDbObjectId> out;
    AcDbBlockTable* blocks = nullptr;
    if (db->getSymbolTable(blocks, AcDb::kForRead) != Acad::eOk)
        return out;
    for (AcDbObjectId recordId : arx::db::SymbolTableAccess::recordIds(*blocks)) {
        AcDbBlockTableRecord* record = nullptr;
        if (acdbOpenObject(record, recordId, AcDb::kForRead) != Acad::eOk)
            continue;
        for (AcDbObjectId id : arx::db::SymbolTableAccess::entityIds(*record))
            out[handleText(id.handle())] = id;
        record->close();
    }
    blocks->close();
    return out;
}

std::string ownerBlockName(const AcDbEntity* entity)
{
    AcDbBlockTableRecord* record = nullptr;
    // The question mark makes an owner that cannot be opened show up as a wrong block name in the
    // caller's comparison.
    if (acdbOpenObject(record, entity->ownerId(), AcDb::kForRead) != Acad::eOk)
        return "?";
    // The name is converted to a string of its own while the record is still open.
    std::string name = arx::toUtf8(record->getName());
    record->close();
    return name;
}

} // namespace interop
