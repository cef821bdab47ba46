// Helpers of the interoperability tests.
#include "interop.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "arx/wstr.h"

namespace interop {

std::string run(const std::string& command, int* exitCode)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        if (exitCode)
            *exitCode = -1;
        return out;
    }
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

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
struct Scratch {
    std::filesystem::path dir;
    Scratch()
    {
        dir = std::filesystem::temp_directory_path() / ("arx_interop_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
} // namespace

std::filesystem::path scratch()
{
    static Scratch s;
    return s.dir;
}

Json parse(const std::string& text) { return Json(cJSON_Parse(text.c_str()), cJSON_Delete); }

Json readJson(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str());
}

const cJSON* at(const cJSON* item, const char* key)
{
    return item ? cJSON_GetObjectItemCaseSensitive(item, key) : nullptr;
}

std::string str(const cJSON* item, const char* key)
{
    const cJSON* v = at(item, key);
    return cJSON_IsString(v) ? std::string(v->valuestring) : std::string();
}

double num(const cJSON* item, const char* key)
{
    const cJSON* v = at(item, key);
    if (cJSON_IsBool(v))
        return cJSON_IsTrue(v) ? 1.0 : 0.0;
    return cJSON_IsNumber(v) ? v->valuedouble : 0.0;
}

std::vector<double> nums(const cJSON* array)
{
    std::vector<double> out;
    const cJSON* v = nullptr;
    cJSON_ArrayForEach(v, array) out.push_back(cJSON_IsNumber(v) ? v->valuedouble : 0.0);
    return out;
}

std::vector<std::string> strs(const cJSON* array)
{
    std::vector<std::string> out;
    const cJSON* v = nullptr;
    cJSON_ArrayForEach(v, array) out.push_back(cJSON_IsString(v) ? v->valuestring : "");
    return out;
}

Json inspect(const std::filesystem::path& dxf)
{
    int rc = -1;
    const std::string out = run(std::string(kPython) + " " + quote(script("inspect_drawing.py")) + " " + quote(dxf), &rc);
    Json json = parse(out);
    if (rc != 0 || !json) {
        json = Json(cJSON_CreateObject(), cJSON_Delete);
        cJSON_AddStringToObject(json.get(), "open_error",
                                ("inspect_drawing.py failed (exit " + std::to_string(rc) + "): " + out.substr(0, 500)).c_str());
    }
    return json;
}

std::string handleText(const AcDbHandle& handle)
{
    ACHAR buffer[17];
    handle.getIntoAsciiBuffer(buffer, 17);
    return arx::toUtf8(buffer);
}

std::map<std::string, AcDbObjectId> entitiesByHandle(AcDbDatabase* db)
{
    std::map<std::string, AcDbObjectId> out;
    AcDbBlockTable* blocks = nullptr;
    if (db->getSymbolTable(blocks, AcDb::kForRead) != Acad::eOk)
        return out;
    for (AcDbObjectId recordId : blocks->recordIds()) {
        AcDbBlockTableRecord* record = nullptr;
        if (acdbOpenObject(record, recordId, AcDb::kForRead) != Acad::eOk)
            continue;
        for (AcDbObjectId id : record->entityIds())
            out[handleText(id.handle())] = id;
        record->close();
    }
    blocks->close();
    return out;
}

std::string ownerBlockName(const AcDbEntity* entity)
{
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, entity->ownerId(), AcDb::kForRead) != Acad::eOk)
        return "?";
    std::string name = arx::toUtf8(record->getName());
    record->close();
    return name;
}

} // namespace interop
