// COM strings, variants and the thread's error object.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "arx/comobj.h"
#include "automation/automation.h"

namespace {

using arx::automation::liveObjects;
using arx::automation::makeErrorInfo;

// Exercises the COM runtime calls the automation code relies on: counted strings, variants that
// own what they hold, and one error object per thread. Ownership is checked by arithmetic: a test
// notes liveObjects(), makes objects with makeErrorInfo, passes them on and expects the count to
// return to where it began. An object starts with one reference that the maker must release or
// give away. This helper copies the text by its stored length and frees the string, but leaves the
// caller's reference to the object alone.
std::wstring description(IErrorInfo* info)
{
    BSTR text = nullptr;
    EXPECT_EQ(info->GetDescription(&text), S_OK);
    std::wstring out(text, SysStringLen(text));
    SysFreeString(text);
    return out;
}

TEST(ComStrings, KeepTheirLengthAndTheirTerminators)
{
    struct Case {
        const wchar_t* text;
        UINT length;
    } cases[] = {{L"建筑编码", 4}, {L"", 0}, {L"a\0b", 3}};
    // The third text has a null inside: a count up to the terminator would give 1, so both sides
    // are built with the explicit length 3.
    for (const Case& c : cases) {
        BSTR s = SysAllocStringLen(c.text, c.length);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(SysStringLen(s), c.length);
        EXPECT_EQ(std::wstring(s, SysStringLen(s)), std::wstring(c.text, c.length));
        EXPECT_EQ(s[c.length], L'\0');
        SysFreeString(s);
    }
    BSTR copied = SysAllocString(L"voraAbout ");
    // Nine letters and the trailing space, which counts like any other character.
    EXPECT_EQ(SysStringLen(copied), 10u);
    SysFreeString(copied);
}

TEST(ComStrings, NullIsTheEmptyString)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    BSTR zeroed = SysAllocStringLen(nullptr, 3);
    EXPECT_EQ(SysStringLen(zeroed), 3u);
    EXPECT_EQ(zeroed[0], L'\0');
    SysFreeString(zeroed);
}

TEST(Variants, ClearFreesWhatTheyOwnAndEmptiesThem)
{
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);

    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"ACAD"); // a leak here shows under the sanitizers
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);

    const std::size_t before = liveObjects();
    v.vt = VT_UNKNOWN;
    // The variant takes over the one reference makeErrorInfo returns, with no AddRef, so
    // VariantClear's single release must destroy the object.
    v.punkVal = makeErrorInfo(L"test", L"held by a variant");
    EXPECT_EQ(liveObjects(), before + 1);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(liveObjects(), before) << "the variant's reference was not released";
    EXPECT_EQ(v.vt, VT_EMPTY);

    v.vt = VT_I4;
    v.lVal = 7;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(ErrorObjects, GetHandsTheObjectOverAndLeavesTheThreadWithout)
{
    const std::size_t before = liveObjects();
    IErrorInfo* made = makeErrorInfo(L"test", L"索引超出范围");
    EXPECT_EQ(SetErrorInfo(0, made), S_OK);
    made->Release(); // the thread holds its own reference
    EXPECT_EQ(liveObjects(), before + 1);

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    // The address can still be compared after the release above, because the thread's reference
    // keeps the object alive.
    ASSERT_EQ(got, made);
    EXPECT_EQ(description(got), L"索引超出范围");
    // GetErrorInfo passed the thread's reference to the caller, so this release is the last one.
    got->Release();
    EXPECT_EQ(liveObjects(), before);

    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
    EXPECT_EQ(got, nullptr);
}

TEST(ErrorObjects, SetReplacesAndClearsReleasingTheOldOne)
{
    const std::size_t before = liveObjects();
    for (const wchar_t* text : {L"first", L"second"}) {
        IErrorInfo* info = makeErrorInfo(L"test", text);
        EXPECT_EQ(SetErrorInfo(0, info), S_OK);
        info->Release();
    }
    EXPECT_EQ(liveObjects(), before + 1) << "the first object was not released when the second came";
    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    EXPECT_EQ(description(got), L"second");
    // The Get above emptied the thread's slot. Setting the object again adds a reference, which
    // alone keeps it alive after the release below, until the null Set drops it.
    EXPECT_EQ(SetErrorInfo(0, got), S_OK);
    got->Release();
    EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_EQ(liveObjects(), before);
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
}

TEST(ErrorObjects, BelongToTheirThread)
{
    IErrorInfo* mine = makeErrorInfo(L"test", L"main thread");
    SetErrorInfo(0, mine);
    mine->Release();

    // Neither S_OK nor S_FALSE, so the check below also proves that the other thread made its
    // call.
    HRESULT otherSaw = E_UNEXPECTED;
    std::thread other([&] {
        IErrorInfo* got = nullptr;
        otherSaw = GetErrorInfo(0, &got);
        IErrorInfo* theirs = makeErrorInfo(L"test", L"other thread");
        SetErrorInfo(0, theirs); // released when the thread ends
        theirs->Release();
    });
    other.join();
    EXPECT_EQ(otherSaw, S_FALSE) << "another thread saw this thread's error object";

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    EXPECT_EQ(description(got), L"main thread");
    got->Release();
}

TEST(ErrorObjects, RefuseReservedValuesAndNullOut)
{
    IErrorInfo* got = nullptr;
    EXPECT_EQ(GetErrorInfo(1, &got), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_POINTER);
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

} // namespace
