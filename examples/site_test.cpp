// The second sample drawing as recognition reads it: read from the committed
// file, each outline layer gives the outlines and names the sample promises,
// and the clutter, the block reference and the drawing's lack of a store
// stay out of the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arx/docman.h"
#include "base/utf8.h"
#include "dxf/dxf.h"
#include "editor/recognition.h"
#include "store/projectstore.h"

namespace {

TEST(SiteSample, RecognitionFindsTheOutlinesTheSamplePromises)
{
    arx::DxfReadResult read = arx::readDxfFile(ARX_SOURCE_DIR "/examples/site.dxf");
    ASSERT_NE(read.database, nullptr) << arx::toUtf8(read.errorText);
    EXPECT_TRUE(read.warnings.empty()) << arx::toUtf8(read.warnings.front().text);
    EXPECT_FALSE(storeExists(read.database.get()));
    acdbHostApplicationServices()->setWorkingDatabase(read.database.get());

    const struct {
        const wchar_t* layer;
        std::vector<std::string> names;
    } layers[] = {
        {L"PREDLINE", {"一期地块", ""}},
        {L"MNMRLINE", {"1号楼", "2号楼", "3号楼", ""}},
        {L"UNDERGROUNGOUTDOORCOMTOURLINE", {"地下车库"}},
    };
    for (const auto& l : layers) {
        BoundaryItemArray items;
        recognizeOutlines(l.layer, L"", items);
        std::vector<std::string> names;
        for (int i = 0; i < items.length(); ++i)
            names.push_back(arx::toUtf8(items[i].name));
        EXPECT_EQ(names, l.names) << arx::toUtf8(l.layer);
    }
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

} // namespace
