// The wide formatter's precision taken from an argument: a negative one
// counts as none, as the C library's printf has it.
#include <gtest/gtest.h>

#include <string>

#include "arx/wstr.h"
#include "base/wformat.h"

namespace {

TEST(WideFormat, NegativePrecisionArgumentMeansNone)
{
    EXPECT_EQ(arxFormatW(L"[%.*s]", -1, L"abcdef"), L"[abcdef]");
    EXPECT_EQ(arxFormatW(L"[%.*s]", 2, L"abcdef"), L"[ab]");
    EXPECT_EQ(arxFormatW(L"[%.*f]", -3, 1.5), L"[1.500000]");
    EXPECT_EQ(arxFormatW(L"[%*.*d]", 5, -1, 42), L"[   42]");
}

} // namespace
