// Every drawing of LibreCAD's symbol library loads, and load -> save -> load
// keeps each entity's handle, kind, layer and geometry and every record's
// tags; a second save writes the same bytes as the first. The drawings are
// dealt into shards, one test case each, so that CTest runs them side by
// side.
//
// ARX_DXF_CORPUS_SAMPLE=N reads every Nth file only (for slow builds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/utf8.h"
#include "describe.h"
#include "dxf/dxf.h"
#include "support/librecadcorpus.h"

namespace {

constexpr int kShards = 16;

class DxfCorpus : public ::testing::TestWithParam<int> {};

TEST_P(DxfCorpus, LibreCadLibraryRoundTrips)
{
    const auto library = arx::test::libreCadDrawings();
    if (library.empty())
        GTEST_SKIP() << "librecad-data is not installed";
    const auto shard =
        arx::test::corpusShard(library, arx::test::corpusStep("ARX_DXF_CORPUS_SAMPLE", 1), GetParam(), kShards);
    if (shard.empty())
        GTEST_SKIP() << "no drawing of the sample falls in this shard";
    int failures = 0;
    for (const auto& drawing : shard) {
        if (failures > 20)
            break;
        const std::string path = drawing.path.string();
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

INSTANTIATE_TEST_SUITE_P(Shards, DxfCorpus, ::testing::Range(0, kShards),
                         [](const auto& info) { return arx::test::shardName(info.param); });

} // namespace
