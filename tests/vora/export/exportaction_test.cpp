// The export action end to end: arxhost runs a script on a small drawing and
// its transcript (and the exported file) must match the case file.
//
// A case file in transcripts/ holds, separated by lines "----": the script
// (with "# drawing: NAME" naming the drawing built below, "# existing: FILE"
// for a file already in the way, "# file: FILE" for the file the export must
// leave, "# keeps: FILE..." for other files the script makes), the expected
// transcript, and the expected file's bytes. The work folder prints as
// ${WORK}.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "arx/wstr.h"
#include "dxf/dxf.h"
#include "fixtures.h"
#include "store/projectstore.h"

namespace fs = std::filesystem;
using namespace fixture;

namespace {

BoundaryItem item(AcDbObjectId id, const wchar_t* name, const wchar_t* type)
{
    BoundaryItem i;
    i.objectId = id;
    i.name = name;
    i.type = type;
    i.mode = kItemModeAuto;
    return i;
}

// The drawings the cases name, each with its store as the dialogs would
// leave it.
bool buildDrawing(const std::string& name, AcDbDatabase& db)
{
    if (name == "no-store")
        return true;
    if (!createStore(&db))
        return false;
    if (name == "empty-store")
        return true;
    ProjectInfo project;
    BoundaryItemArray buildings;
    const AcDbObjectId site = addPolyline(db, {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, true);
    const AcDbObjectId one = addPolyline(db, {{10, 10}, {40, 10}, {40, 30}, {10, 30}}, true);
    const AcDbObjectId two = addPolyline(db, {{50, 10}, {90, 10}, {90, 50}, {50, 50}}, true);
    if (name == "empty-code") {
        project.name = L"B";
        buildings.append(item(one, L"1号楼", L"JZDT"));
    } else if (name == "no-boundary") {
        project.code = L"A";
        project.name = L"B";
        buildings.append(item(one, L"1号楼", L"JZDT"));
    } else if (name == "no-buildings") {
        project.code = L"A";
        project.name = L"B";
        project.boundaries.append(item(site, L"红线", L""));
    } else if (name == "unnamed-building") {
        project.code = L"A";
        project.name = L"B";
        project.boundaries.append(item(site, L"红线", L""));
        buildings.append(item(one, L"1号楼", L"JZDT"));
        buildings.append(item(two, L"未命名", L"DXS"));
    } else if (name == "long-name") {
        // The longest texts the project dialog takes for the two: the
        // proposal does not fit the 260-unit path buffer.
        project.code = std::wstring(28, L'9');
        project.name = std::wstring(255, L'园');
        project.boundaries.append(item(site, L"红线", L""));
        buildings.append(item(one, L"1号楼", L"JZDT"));
    } else if (name == "complete") {
        project.code = L"A";
        project.name = L"B";
        project.boundaries.append(item(site, L"红线", L""));
        buildings.append(item(one, L"1号楼", L"JZDT"));
        buildings.append(item(two, L"地下室", L"DXS"));
    } else {
        return false;
    }
    return writeProjectInfo(&db, project) == Acad::eOk && writeBuildingItems(&db, buildings) == Acad::eOk;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Case {
    std::string script;
    std::string transcript;
    std::string file;
    std::map<std::string, std::string> directives;
};

Case parseCase(const std::string& text)
{
    Case c;
    std::string* part = &c.script;
    int parts = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line == "----") {
            part = ++parts == 1 ? &c.transcript : &c.file;
            continue;
        }
        if (parts == 0 && line.rfind("# ", 0) == 0) {
            const size_t colon = line.find(": ");
            if (colon != std::string::npos)
                c.directives[line.substr(2, colon - 2)] = line.substr(colon + 2);
        }
        *part += line + "\n";
    }
    if (!c.file.empty())
        c.file.pop_back(); // the file has no line break of its own
    return c;
}

// What `command` prints on standard output.
std::string output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::string runHost(const fs::path& work, const fs::path& script)
{
    return output("cd '" + work.string() + "' && XDG_CONFIG_HOME='" + (work / "config").string()
                  + "' '" ARX_BIN_DIR "/arxhost' --headless --script '" + script.string() + "' 2>/dev/null");
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ExportTranscript : public ::testing::TestWithParam<std::string> {};

TEST_P(ExportTranscript, MatchesTheCase)
{
    const fs::path source = fs::path(ARX_SOURCE_DIR) / "tests/vora/export/transcripts" / (GetParam() + ".txt");
    const Case c = parseCase(readFile(source));
    const fs::path work =
        fs::temp_directory_path() / ("vora-export-e2e-" + std::to_string(::getpid()) + "-" + GetParam());
    fs::remove_all(work);
    fs::create_directories(work / "config");

    AcDbDatabase db;
    ASSERT_TRUE(buildDrawing(c.directives.at("drawing"), db)) << c.directives.at("drawing");
    ASSERT_EQ(arx::saveDxfFile(&db, work / "drawing.dxf"), Acad::eOk);
    if (c.directives.count("existing"))
        std::ofstream(work / c.directives.at("existing")) << "an older file, longer than the export will be ...";
    std::ofstream(work / "case.script") << c.script;

    const std::string transcript = replaceAll(runHost(work, work / "case.script"), work.string(), "${WORK}");
    EXPECT_EQ(transcript, c.transcript);
    if (c.directives.count("file")) {
        EXPECT_EQ(readFile(work / c.directives.at("file")), c.file);
    }
    // Nothing but what the case names is left behind: no partial files.
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        bool expected = name == "config" || name == "drawing.dxf" || name == "case.script"
                        || (c.directives.count("file") && name == c.directives.at("file"));
        if (c.directives.count("keeps")) {
            std::istringstream keeps(c.directives.at("keeps"));
            for (std::string kept; keeps >> kept;)
                expected = expected || name == kept;
        }
        EXPECT_TRUE(expected) << "left behind: " << name;
    }
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportTranscript,
                         ::testing::Values("no-store", "empty-store", "answered-no", "empty-code", "no-boundary",
                                           "no-buildings", "unnamed-building", "cancel", "write-fails", "exported",
                                           "long-name", "reopened", "cleanup"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

// ---- the export read by GDAL ------------------------------------------------

// The number of positions in each "POLYGON ((...))" line of ogrinfo's
// listing; -1 for a polygon with more than one ring or not closed.
std::vector<int> polygonRings(const std::string& listing)
{
    std::vector<int> rings;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("POLYGON ((");
        if (at == std::string::npos)
            continue;
        const std::string body = line.substr(at + 10, line.rfind("))") - at - 10);
        if (body.find("),(") != std::string::npos) {
            rings.push_back(-1);
            continue;
        }
        std::vector<std::string> positions;
        std::istringstream parts(body);
        for (std::string position; std::getline(parts, position, ',');)
            positions.push_back(position);
        rings.push_back(
            positions.size() > 3 && positions.front() == positions.back() ? static_cast<int>(positions.size()) : -1);
    }
    return rings;
}

// The export of the bundled sample drawing, made by the host in `work`.
std::string exportSample(const fs::path& work)
{
    fs::remove_all(work);
    fs::create_directories(work / "config");
    fs::copy_file(fs::path(ARX_SOURCE_DIR) / "examples/sample.dxf", work / "sample.dxf");
    std::ofstream(work / "case.script") << "load ${BIN}/vora2018.arx\nopen sample.dxf\npost voraWnd voraCommand 4\n"
                                           "answer Yes\nsavefile export.json\nanswer OK\nquit\n";
    runHost(work, work / "case.script");
    return readFile(work / "export.json");
}

TEST(SampleExport, IsTheCommittedFile)
{
    // Arcs of both directions, a turned block reference and Chinese names in
    // one drawing: what the demo leaves in out/.
    const fs::path work = fs::temp_directory_path() / ("vora-export-sample-" + std::to_string(::getpid()));
    EXPECT_EQ(exportSample(work), readFile(fs::path(ARX_SOURCE_DIR) / "examples/sample-export.json"));
    fs::remove_all(work);
}

TEST(ExportInGdal, EachCollectionReadsAsAGeoJsonFeatureCollection)
{
    if (output("command -v ogrinfo").empty())
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const fs::path work = fs::temp_directory_path() / ("vora-export-gdal-" + std::to_string(::getpid()));
    cJSON* root = cJSON_Parse(exportSample(work).c_str());
    ASSERT_NE(root, nullptr) << "the sample's export did not parse";

    struct Expected {
        const char* collection;
        int features;
        const char* fields;
    };
    const Expected collections[] = {
        {"RedLineInfo", 1, "Name: String"},
        {"SubPrjInfo", 4, "MonomerName: String"},
    };
    for (const Expected& e : collections) {
        SCOPED_TRACE(e.collection);
        const cJSON* collection = cJSON_GetObjectItemCaseSensitive(root, e.collection);
        ASSERT_NE(collection, nullptr);
        char* text = cJSON_PrintUnformatted(collection);
        const fs::path file = work / (std::string(e.collection) + ".geojson");
        std::ofstream(file, std::ios::binary) << text;
        cJSON_free(text);

        const std::string summary = output("ogrinfo -ro -al -so '" + file.string() + "' 2>&1");
        EXPECT_NE(summary.find("using driver `GeoJSON' successful"), std::string::npos) << summary;
        EXPECT_NE(summary.find("Geometry: Polygon"), std::string::npos) << summary;
        EXPECT_NE(summary.find("Feature Count: " + std::to_string(e.features)), std::string::npos) << summary;
        EXPECT_NE(summary.find(e.fields), std::string::npos) << summary;

        // Every feature a polygon of one closed ring, as long as the file's.
        std::vector<int> expected;
        const cJSON* feature = nullptr;
        cJSON_ArrayForEach(feature, cJSON_GetObjectItemCaseSensitive(collection, "features"))
        {
            const cJSON* coordinates =
                cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(feature, "geometry"), "coordinates");
            expected.push_back(cJSON_GetArraySize(cJSON_GetArrayItem(coordinates, 0)));
        }
        EXPECT_EQ(static_cast<int>(expected.size()), e.features);
        const std::string listing = output("ogrinfo -ro -al -q '" + file.string() + "' 2>&1");
        EXPECT_EQ(polygonRings(listing), expected) << listing;
    }
    cJSON_Delete(root);
    fs::remove_all(work);
}

} // namespace
