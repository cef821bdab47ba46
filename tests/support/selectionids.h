// The entities of a selection set, for the tests of selections.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "arx/db.h"
#include "arx/ssget.h"

namespace arx::test {

// The ids of the entities in `set`, in its order; the set is freed.
inline std::vector<AcDbObjectId> takeSelectionIds(const ads_name set)
{
    std::vector<AcDbObjectId> ids;
    std::int32_t length = 0;
    EXPECT_EQ(acedSSLength(set, &length), RTNORM);
    for (std::int32_t i = 0; i < length; ++i) {
        ads_name entity = {0, 0};
        EXPECT_EQ(acedSSName(set, i, entity), RTNORM);
        AcDbObjectId id;
        EXPECT_EQ(acdbGetObjectId(id, entity), Acad::eOk);
        ids.push_back(id);
    }
    EXPECT_EQ(acedSSFree(set), RTNORM);
    return ids;
}

} // namespace arx::test
