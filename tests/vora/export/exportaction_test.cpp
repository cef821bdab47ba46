// The export action end to end: arxhost runs a script on a small drawing and
// its transcript (and the exported file) must match the case file.
//
// A case file in transcripts/ holds, separated by lines "----": the script
// (with "# drawing: NAME" naming the drawing built below, "# existing: FILE"
// for a file already in the way, "# file: FILE" for the file the export must
// leave, "# keeps: FILE..." for other files the script makes), the expected
// transcript, and the expected file's bytes. The work folder prints as
// ${WORK}. Every case file of the folder runs (support/transcript.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <cjson/cJSON.h>
#include <unistd.h>

#include "arx/wstr.h"
#include "dxf/dxf.h"
#include "fixtures.h"
#include "store/projectstore.h"
#include "support/transcript.h"

namespace fs = std::filesystem;
using namespace fixture;
using namespace transcript;

namespace {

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

struct Case {
    std::string script;
    std::string transcript;
    std::string file;
    CaseFile directives;
};

Case parseCase(const std::string& text)
{
    Case c;
    c.directives = transcript::parseCase(text, 3);
    c.script = c.directives.part(0);
    c.transcript = c.directives.part(1);
    c.file = c.directives.part(2);
    if (!c.file.empty())
        c.file.pop_back(); // the file has no line break of its own
    return c;
}

// What `command` prints on standard output.
std::string output(const std::string& command) { return shell(command).out; }

std::string runHost(const fs::path& work, const fs::path& script)
{
    return output("cd '" + work.string() + "' && XDG_CONFIG_HOME='" + (work / "config").string()
                  + "' '" ARX_BIN_DIR "/arxhost' --headless --script '" + script.string() + "' 2>/dev/null");
}

const fs::path kCases = fs::path(ARX_SOURCE_DIR) / "tests/vora/export/transcripts";

class ExportTranscript : public ::testing::TestWithParam<std::string> {};

TEST_P(ExportTranscript, MatchesTheCase)
{
    const Case c = parseCase(readFile(kCases / (GetParam() + ".txt")));
    const fs::path work =
        fs::temp_directory_path() / ("vora-export-e2e-" + std::to_string(::getpid()) + "-" + GetParam());
    fs::remove_all(work);
    fs::create_directories(work / "config");

    AcDbDatabase db;
    ASSERT_TRUE(buildDrawing(c.directives.value("drawing"), db)) << c.directives.value("drawing");
    ASSERT_EQ(arx::saveDxfFile(&db, work / "drawing.dxf"), Acad::eOk);
    if (c.directives.has("existing"))
        std::ofstream(work / c.directives.value("existing")) << "an older file, longer than the export will be ...";
    std::ofstream(work / "case.script") << c.script;

    const std::string transcript = replaceAll(runHost(work, work / "case.script"), work.string(), "${WORK}");
    EXPECT_EQ(transcript, c.transcript);
    if (c.directives.has("file")) {
        EXPECT_EQ(readFile(work / c.directives.value("file")), c.file);
    }
    // Nothing but what the case names is left behind: no partial files.
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        bool expected = name == "config" || name == "drawing.dxf" || name == "case.script"
                        || (c.directives.has("file") && name == c.directives.value("file"));
        if (c.directives.has("keeps")) {
            std::istringstream keeps(c.directives.value("keeps"));
            for (std::string kept; keeps >> kept;)
                expected = expected || name == kept;
        }
        EXPECT_TRUE(expected) << "left behind: " << name;
    }
    fs::remove_all(work);
}

// A case file that is never found would never fail.
TEST(ExportTranscriptCases, AreFound) { EXPECT_FALSE(findCases(kCases, ".txt").empty()) << kCases; }

INSTANTIATE_TEST_SUITE_P(Cases, ExportTranscript, ::testing::ValuesIn(findCases(kCases, ".txt")), testName);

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

// ---- what the export and the drawing save write over --------------------------

// As root (as CI runs), the host runs as nobody through setpriv, and the
// work folder is given to nobody; otherwise it runs as the current user,
// which already is an unprivileged one.
constexpr uid_t kNobody = 65534;

void giveToNobody(const fs::path& path)
{
    if (::geteuid() != 0)
        return;
    (void)::lchown(path.c_str(), kNobody, kNobody);
    if (fs::is_directory(fs::symlink_status(path)))
        for (const auto& entry : fs::recursive_directory_iterator(path))
            (void)::lchown(entry.path().c_str(), kNobody, kNobody);
}

std::string runHostUnprivileged(const fs::path& work, const std::string& script)
{
    std::ofstream(work / "case.script") << script;
    const std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    return output("cd '" + work.string() + "' && XDG_CONFIG_HOME='" + (work / "config").string() + "' " + as
                  + "'" ARX_BIN_DIR "/arxhost' --headless --script case.script 2>&1");
}

fs::perms permsOf(const fs::path& p) { return fs::status(p).permissions(); }

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kNoNewFiles = kReadOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// Each chosen target, made as its case says, then checked after the export
// (or the drawing's save) wrote the new content or refused.
struct TargetCase {
    const char* what;
    const char* chosen;
    bool written; // the new content goes in; else refused, the target as it was
    std::function<void(const fs::path& work)> make;
    std::function<void(const fs::path& work, const std::string& written)> check;
};

std::vector<TargetCase> targetCases()
{
    auto old = [](const fs::path& p) { return readFile(p); };
    std::vector<TargetCase> cases = {
        {"a read-only file", "target.json", false,
         [](const fs::path& w) {
             writeFile(w / "target.json", "old");
             giveToNobody(w);
             fs::permissions(w / "target.json", kReadOnly);
         },
         [old](const fs::path& w, const std::string&) {
             EXPECT_EQ(old(w / "target.json"), "old");
             EXPECT_EQ(permsOf(w / "target.json"), kReadOnly);
         }},
        {"a symbolic link", "target.json", true,
         [](const fs::path& w) {
             fs::create_directories(w / "elsewhere");
             writeFile(w / "elsewhere" / "real", "old");
             fs::create_symlink("elsewhere/real", w / "target.json");
             giveToNobody(w);
         },
         [](const fs::path& w, const std::string& bytes) {
             EXPECT_TRUE(fs::is_symlink(w / "target.json"));
             EXPECT_EQ(readFile(w / "elsewhere" / "real"), bytes);
             EXPECT_EQ(std::distance(fs::directory_iterator(w / "elsewhere"), fs::directory_iterator()), 1);
         }},
        {"a private file", "target.json", true,
         [](const fs::path& w) {
             writeFile(w / "target.json", "old");
             giveToNobody(w);
             fs::permissions(w / "target.json", kPrivate);
         },
         [](const fs::path& w, const std::string& bytes) {
             EXPECT_EQ(readFile(w / "target.json"), bytes);
             EXPECT_EQ(permsOf(w / "target.json"), kPrivate);
         }},
        {"a file with a second hard link", "target.json", true,
         [](const fs::path& w) {
             writeFile(w / "target.json", "old");
             fs::create_hard_link(w / "target.json", w / "twin");
             giveToNobody(w);
         },
         [](const fs::path& w, const std::string& bytes) {
             EXPECT_EQ(readFile(w / "twin"), bytes);
             EXPECT_EQ(fs::hard_link_count(w / "target.json"), 2u);
         }},
        {"a writable file in a folder that takes no new file", "locked/target.json", true,
         [](const fs::path& w) {
             fs::create_directories(w / "locked");
             writeFile(w / "locked" / "target.json", std::string(200, 'o'));
             giveToNobody(w);
             fs::permissions(w / "locked", kNoNewFiles);
         },
         [](const fs::path& w, const std::string& bytes) {
             EXPECT_EQ(readFile(w / "locked" / "target.json"), bytes);
             EXPECT_EQ(std::distance(fs::directory_iterator(w / "locked"), fs::directory_iterator()), 1);
         }},
        {"no file in a folder that takes no new file", "locked/target.json", false,
         [](const fs::path& w) {
             fs::create_directories(w / "locked");
             giveToNobody(w);
             fs::permissions(w / "locked", kNoNewFiles);
         },
         [](const fs::path& w, const std::string&) { EXPECT_TRUE(fs::is_empty(w / "locked")); }},
    };
    if (::geteuid() == 0)
        cases.push_back({"someone else's file", "target.json", false,
                         [](const fs::path& w) {
                             giveToNobody(w);
                             writeFile(w / "target.json", "old"); // root's, 0644
                         },
                         [old](const fs::path& w, const std::string&) {
                             EXPECT_EQ(old(w / "target.json"), "old");
                             EXPECT_EQ(fs::status(w / "target.json").permissions() & fs::perms::owner_write,
                                       fs::perms::owner_write);
                         }});
    return cases;
}

class FileRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = fs::temp_directory_path()
               / ("vora-file-rules-" + std::to_string(::getpid()) + "-"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // A fresh work folder holding the complete drawing and the host's
    // configuration folder.
    void fresh()
    {
        if (fs::exists(work))
            for (const auto& entry : fs::recursive_directory_iterator(work))
                if (entry.is_directory(ec))
                    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(work);
        fs::create_directories(work / "config");
        AcDbDatabase db;
        ASSERT_TRUE(buildDrawing("complete", db));
        ASSERT_EQ(arx::saveDxfFile(&db, work / "drawing.dxf"), Acad::eOk);
    }
    void TearDown() override
    {
        fresh();
        fs::remove_all(work);
    }
    fs::path work;
    std::error_code ec;
};

TEST_F(FileRules, TheExportWritesWhatItMayAndKeepsWhatARenameWouldLose)
{
    const std::string expected = parseCase(readFile(kCases / "exported.txt")).file;
    for (const TargetCase& k : targetCases()) {
        SCOPED_TRACE(k.what);
        fresh();
        k.make(work);
        const std::string transcript = runHostUnprivileged(
            work, std::string("load ${BIN}/vora2018.arx\nopen drawing.dxf\npost voraWnd voraCommand 4\n"
                              "answer Yes\nsavefile ")
                      + k.chosen + "\nanswer OK\nquit\n");
        EXPECT_NE(transcript.find(k.written ? "| 导出成功" : "| 写入文件失败"), std::string::npos) << transcript;
        k.check(work, expected);
        if (k.written) {
            EXPECT_EQ(readFile(work / k.chosen), expected);
        }
        for (const auto& entry : fs::directory_iterator(work))
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
    }
}

TEST_F(FileRules, TheDrawingSaveKeepsTheSameRules)
{
    for (const TargetCase& k : targetCases()) {
        SCOPED_TRACE(k.what);
        fresh();
        const std::string drawing = readFile(work / "drawing.dxf");
        k.make(work);
        const std::string transcript =
            runHostUnprivileged(work, std::string("open drawing.dxf\nsaveas ") + k.chosen + "\nquit\n");
        EXPECT_EQ(transcript.find("cannot save") == std::string::npos, k.written) << transcript;
        k.check(work, drawing);
        if (k.written) {
            EXPECT_EQ(readFile(work / k.chosen), drawing);
        }
    }
}

} // namespace
