// The export when memory runs out or an outline cannot be written:
// whichever allocation fails, the user is told, no file is left, and the
// export never answers success with a document that lacks something.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include "arx/winuser.h"
#include "base/utf8.h"
#include "editor/editorsys.h"
#include "export/exportaction.h"
#include "fixtures.h"
#include "seam/frontend.h"
#include "store/projectstore.h"
#include "support/dbaccess.h"

namespace fs = std::filesystem;
using namespace fixture;

namespace {

// cJSON's allocations are counted; the one numbered `failing` fails (and
// only that one: later ones succeed, so that a failure nobody noticed shows
// as a document with something missing).
int counted = 0;
int failing = -1;

void* failingMalloc(size_t size)
{
    if (counted++ == failing)
        return nullptr;
    return std::malloc(size);
}

// Answers the save dialog with `path` and every message box with OK,
// keeping the texts of the boxes.
class Answers : public arx::FrontEnd {
public:
    std::wstring path;
    std::vector<std::wstring> boxes;

    void print(std::wstring_view) override {}
    void reportError(std::wstring_view) override {}
    void modalBegin(arx::Modal& modal) override
    {
        if (auto* box = dynamic_cast<arx::MessageBoxModal*>(&modal))
            boxes.push_back(box->text);
    }
    void modalEnd(arx::Modal&) override {}
    bool waitForInput() override
    {
        arx::Modal* top = arx::topModal();
        if (auto* save = dynamic_cast<arx::SaveFileModal*>(top)) {
            save->chosenPath = path;
            save->end(1);
            return true;
        }
        if (top != nullptr) {
            top->end(IDOK);
            return true;
        }
        return false;
    }
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ExportOutOfMemory, EveryFailedAllocationIsReported)
{
    Answers answers;
    arx::setFrontEnd(&answers);
    arx::editor::start();
    AcApDocument* doc = arx::editor::newDocument();
    AcDbDatabase* db = doc->database();
    ASSERT_EQ(acDocManagerPtr()->lockDocument(doc, AcAp::kWrite), Acad::eOk);
    ASSERT_TRUE(createStore(db));
    ProjectInfo project;
    project.code = L"A";
    project.name = L"B";
    project.boundaries.append(item(addPolyline(*db, {{0, 0}, {100, 0, 0.5}, {100, 60}, {0, 60}}, true), L"红线", L""));
    const AcDbObjectId erased = addPolyline(*db, {{0, 0}, {1, 0}, {1, 1}}, true);
    project.boundaries.append(item(erased, L"旧", L""));
    BoundaryItemArray buildings;
    buildings.append(item(addPolyline(*db, {{10, 10}, {40, 10}, {40, 30}}, true), L"1号楼", L"JZDT"));
    const AcDbObjectId block = addBlock(*db, L"塔");
    addPolyline(*db, {{0, 0}, {5, 0}, {5, 5}}, true, block);
    buildings.append(item(addBlockReference(*db, block, AcGePoint3d(50, 50, 0), 0.5, 2.0), L"2号楼", L"JZDT"));
    ASSERT_EQ(writeProjectInfo(db, project), Acad::eOk);
    ASSERT_EQ(writeBuildingItems(db, buildings), Acad::eOk);
    erase(erased);
    acDocManagerPtr()->unlockDocument(doc);

    const fs::path folder = fs::temp_directory_path() / ("vora-export-memory-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "A_B.json";
    answers.path = arx::fromUtf8(target.string());

    ASSERT_TRUE(exportProject(db, nullptr));
    const std::string whole = readFile(target);
    fs::remove(target);
    ASSERT_FALSE(whole.empty());

    cJSON_Hooks hooks{&failingMalloc, &std::free};
    cJSON_InitHooks(&hooks);
    int failures = 0;
    for (int n = 0; n < 100000; ++n) {
        answers.boxes.clear();
        counted = 0;
        failing = n;
        const bool exported = exportProject(db, nullptr);
        failing = -1;
        if (counted <= n) {
            // Every allocation has been made: the export is whole.
            EXPECT_TRUE(exported);
            EXPECT_EQ(readFile(target), whole);
            break;
        }
        if (exported) {
            ADD_FAILURE() << "allocation " << n << " failed, yet the export answered success with "
                          << (readFile(target) == whole ? "the whole document" : "another document");
            fs::remove(target);
            continue;
        }
        ++failures;
        ASSERT_EQ(answers.boxes.size(), 1u) << "allocation " << n;
        const std::wstring& box = answers.boxes[0];
        EXPECT_TRUE(box == L"导出项目数据失败" || box == L"导出图层数据失败" || box == L"写入文件失败")
            << "allocation " << n << ": " << arx::toUtf8(box);
        EXPECT_FALSE(fs::exists(target)) << "allocation " << n;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0) << n;
    }
    cJSON_InitHooks(nullptr);
    EXPECT_GT(failures, 10);
    EXPECT_EQ(arx::test::openObjectCount(*db), 0);

    fs::remove_all(folder);
    arx::editor::shutdown();
    arx::setFrontEnd(nullptr);
}

// Outlines that cannot be written: positions that are not finite, a ring too
// long for an int, and (with the address space held near what the test holds) a ring of
// 1.3e9 points for which no memory is there. The export says
// "导出图层数据失败" and leaves no file, never "null" positions reported as
// success.
TEST(ExportRefusal, OutlineThatCannotBeWrittenFailsTheExportWithoutAFile)
{
    const struct {
        const char* name;
        std::initializer_list<Vertex> vertices;
        bool limitMemory;
    } cases[] = {
        {"vertices near the largest doubles", {{-1e308, 0, 1.0}, {1e308, 0}, {1e308, 1e308}}, false},
        {"a bulge of 1e300", {{0, 0, 1e300}, {10, 0}, {10, 10}}, false},
        {"a ring of more points than an int counts", {{0, 0, 1.0}, {3.82e9, 0, 1.0}}, false},
        {"a ring of 1.3e9 points without the memory for it", {{0, 0, 1.0}, {4.2e9, 0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
        if (c.limitMemory)
            continue; // the sanitizer's shadow memory needs the address space
#endif
        Answers answers;
        arx::setFrontEnd(&answers);
        arx::editor::start();
        AcApDocument* doc = arx::editor::newDocument();
        AcDbDatabase* db = doc->database();
        ASSERT_EQ(acDocManagerPtr()->lockDocument(doc, AcAp::kWrite), Acad::eOk);
        ASSERT_TRUE(createStore(db));
        ProjectInfo project;
        project.code = L"A";
        project.name = L"B";
        project.boundaries.append(item(addPolyline(*db, {{0, 0}, {100, 0}, {100, 60}}, true), L"红线", L""));
        BoundaryItemArray buildings;
        buildings.append(item(addPolyline(*db, c.vertices, true), L"1号楼", L"JZDT"));
        ASSERT_EQ(writeProjectInfo(db, project), Acad::eOk);
        ASSERT_EQ(writeBuildingItems(db, buildings), Acad::eOk);
        acDocManagerPtr()->unlockDocument(doc);

        const fs::path folder = fs::temp_directory_path() / ("vora-export-refusal-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path target = folder / "A_B.json";
        answers.path = arx::fromUtf8(target.string());

        rlimit saved{};
        getrlimit(RLIMIT_AS, &saved);
        if (c.limitMemory) {
            rlimit limited = saved;
            // What the process holds now and 256 MiB more: far from the
            // 31 GB the ring would need.
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            limited.rlim_cur =
                static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
            ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
        }
        const bool exported = exportProject(db, nullptr);
        if (c.limitMemory)
            setrlimit(RLIMIT_AS, &saved);
        EXPECT_FALSE(exported);
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(arx::toUtf8(answers.boxes[0]), "导出图层数据失败");
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0);
        EXPECT_EQ(arx::test::openObjectCount(*db), 0);

        fs::remove_all(folder);
        arx::editor::shutdown();
        arx::setFrontEnd(nullptr);
    }
}

} // namespace
