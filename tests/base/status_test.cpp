// Status texts and the host heap.
#include <gtest/gtest.h>

#include <string>

#include "arx/heap.h"
#include "arx/status.h"

namespace {

TEST(Status, TextIsTheStatusName)
{
    struct Case {
        Acad::ErrorStatus status;
        const wchar_t* text;
    };
    const Case cases[] = {
        {Acad::eOk, L"eOk"},
        {Acad::eKeyNotFound, L"eKeyNotFound"},
        {Acad::eWasErased, L"eWasErased"},
        {Acad::eNotThatKindOfClass, L"eNotThatKindOfClass"},
        {Acad::eLockViolation, L"eLockViolation"},
        {Acad::eWasOpenForWrite, L"eWasOpenForWrite"},
        {Acad::eNotAllowedForThisProxy, L"eNotAllowedForThisProxy"},
        {static_cast<Acad::ErrorStatus>(99999), L"eUnknownStatus"},
    };
    EXPECT_EQ(Acad::eOk, 0);
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(acadErrorStatusText(c.status)), c.text);
}

TEST(Heap, BlocksAreZeroedAndFreeable)
{
    auto* p = static_cast<unsigned char*>(acHeapAlloc(nullptr, 64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    acHeapFree(nullptr, p);
    void* empty = acHeapAlloc(nullptr, 0);
    EXPECT_NE(empty, nullptr);
    acHeapFree(nullptr, empty);
    acHeapFree(nullptr, nullptr);
}

} // namespace
