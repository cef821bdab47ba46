// The save-file dialog: what the front end is shown, and how the answer
// comes back into the caller's buffer.
#include "arx/commdlg.h"

#include <cstring>
#include <cwchar>
#include <optional>

#include <gtest/gtest.h>

#include "seam/frontend.h"

namespace {

// Answers each save dialog with the path it is given (none: cancel) and
// remembers what the dialog showed.
class SaveAnswer : public arx::FrontEnd {
public:
    std::optional<std::wstring> answer;
    std::wstring shownName;
    std::vector<arx::FileFilter> shownFilters;
    int shown = 0;

    void print(std::wstring_view) override {}
    void reportError(std::wstring_view) override {}
    void modalBegin(arx::Modal& modal) override
    {
        if (auto* save = dynamic_cast<arx::SaveFileModal*>(&modal)) {
            ++shown;
            shownName = save->proposedName;
            shownFilters = save->filters;
        }
    }
    void modalEnd(arx::Modal&) override {}
    bool waitForInput() override
    {
        auto* save = dynamic_cast<arx::SaveFileModal*>(arx::topModal());
        if (save == nullptr)
            return false;
        if (answer) {
            save->chosenPath = *answer;
            save->end(1);
        } else {
            save->end(0);
        }
        return true;
    }
};

const wchar_t kFilter[] = L"json 文件 (*.json)\0*.json\0";

class SaveDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::setFrontEnd(&frontEnd);
        std::wmemset(buffer, 0, 260);
        std::wcscpy(buffer, L"A_B.json");
        std::memset(&ofn, 0, sizeof ofn);
        ofn.lStructSize = 88;
        ofn.lpstrFilter = kFilter;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = 260;
        ofn.Flags = OFN_EXPLORER;
        ofn.lpstrDefExt = L"";
    }
    void TearDown() override { arx::setFrontEnd(nullptr); }

    SaveAnswer frontEnd;
    wchar_t buffer[260];
    OPENFILENAMEW ofn;
};

TEST_F(SaveDialog, ShowsTheProposedNameAndTheFilter)
{
    frontEnd.answer = L"/data/A_B.json";
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(frontEnd.shownName, L"A_B.json");
    ASSERT_EQ(frontEnd.shownFilters.size(), 1u);
    EXPECT_EQ(frontEnd.shownFilters[0].description, L"json 文件 (*.json)");
    EXPECT_EQ(frontEnd.shownFilters[0].pattern, L"*.json");
    EXPECT_STREQ(buffer, L"/data/A_B.json");
    EXPECT_EQ(ofn.nFileOffset, 6);
    EXPECT_EQ(ofn.nFileExtension, 10);
}

TEST_F(SaveDialog, DefaultExtensionRules)
{
    struct Case {
        const wchar_t* defExt; // nullptr: none given
        const wchar_t* chosen;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"", L"/d/out", L"/d/out.json"},     // empty: the selected filter's extension
        {L"", L"/d/out.txt", L"/d/out.txt"},  // a name with an extension stays
        {L"", L"/d.x/out", L"/d.x/out.json"}, // a dot in a folder is no extension
        {nullptr, L"/d/out", L"/d/out"},      {L"dat", L"/d/out", L"/d/out.dat"},
    };
    for (const Case& c : cases) {
        std::wcscpy(buffer, L"A_B.json");
        ofn.lpstrDefExt = c.defExt;
        frontEnd.answer = c.chosen;
        ASSERT_TRUE(GetSaveFileNameW(&ofn)) << c.chosen;
        EXPECT_STREQ(buffer, c.result);
    }
}

TEST_F(SaveDialog, CancelLeavesTheBufferAndNoError)
{
    frontEnd.answer.reset();
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(buffer, L"A_B.json");
}

TEST_F(SaveDialog, RefusalsAreErrorsNotCancels)
{
    frontEnd.answer = L"/d/" + std::wstring(300, L'x') + L".json";
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    EXPECT_STREQ(buffer, L"A_B.json");

    ofn.lStructSize = 0;
    frontEnd.shown = 0;
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    EXPECT_EQ(frontEnd.shown, 0);
}

} // namespace
