// Every drawing of LibreCAD's symbol library loads, and load -> save -> load
// keeps each entity's handle, kind, layer and geometry and every record's
// tags; a second save writes the same bytes as the first.
//
// ARX_DXF_CORPUS_SAMPLE=N reads every Nth file only (for slow builds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/utf8.h"
#include "describe.h"
#include "dxf/dxf.h"

namespace {

const char* const kLibrary = "/usr/share/librecad/library";

std::vector<std::string> corpus()
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(kLibrary, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto ext = it->path().extension().string();
        if (ext == ".dxf" || ext == ".DXF")
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    std::size_t step = 1;
    if (const char* s = std::getenv("ARX_DXF_CORPUS_SAMPLE"))
        step = std::max(1L, std::atol(s));
    std::vector<std::string> picked;
    for (std::size_t i = 0; i < files.size(); i += step)
        picked.push_back(files[i]);
    return picked;
}

} // namespace

TEST(DxfCorpus, LibreCadLibraryRoundTrips)
{
    const auto files = corpus();
    if (files.empty())
        GTEST_SKIP() << "librecad-data is not installed";
    int failures = 0;
    for (const auto& path : files) {
        if (failures > 20)
            break;
        SCOPED_TRACE(path);
        const std::string original = dxftest::readFile(path);
        auto first = arx::readDxfBytes(original);
        if (!first.database) {
            ADD_FAILURE() << arx::toUtf8(first.errorText);
            ++failures;
            continue;
        }
        std::string saved;
        ASSERT_EQ(arx::writeDxfBytes(first.database.get(), saved), Acad::eOk);
        auto second = arx::readDxfBytes(saved);
        if (!second.database) {
            ADD_FAILURE() << "saved file does not load: " << arx::toUtf8(second.errorText);
            ++failures;
            continue;
        }
        const auto before = dxftest::describeEntities(first.database.get());
        const auto after = dxftest::describeEntities(second.database.get());
        if (before != after) {
            ++failures;
            for (const auto& [h, d] : before) {
                auto it = after.find(h);
                if (it == after.end()) {
                    ADD_FAILURE() << "entity " << h << " lost: " << d;
                    break;
                }
                if (it->second != d) {
                    ADD_FAILURE() << "entity " << h << "\n  was " << d << "\n  now " << it->second;
                    break;
                }
            }
            continue;
        }
        // Nothing the host does not model is lost: the records of the file
        // and of the saved file hold the same tags.
        const auto inFile = dxftest::recordsByHandle(original);
        const auto inSaved = dxftest::recordsByHandle(saved);
        for (const auto& [h, tags] : inFile) {
            auto it = inSaved.find(h);
            if (it == inSaved.end()) {
                ADD_FAILURE() << "record " << h << " lost: " << tags.substr(0, 300);
                ++failures;
                break;
            }
            if (it->second != tags) {
                ADD_FAILURE() << "record " << h << "\n  was " << tags.substr(0, 600) << "\n  now "
                              << it->second.substr(0, 600);
                ++failures;
                break;
            }
        }
        std::string again;
        ASSERT_EQ(arx::writeDxfBytes(second.database.get(), again), Acad::eOk);
        if (again != saved) {
            ADD_FAILURE() << "second save differs from the first";
            ++failures;
        }
    }
}
