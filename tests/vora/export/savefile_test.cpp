// The save-file dialog: what the front end is shown, and how the answer
// comes back into the caller's buffer.
#include "arx/commdlg.h"

#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "arx/winuser.h"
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
        if (auto* box = dynamic_cast<arx::MessageBoxModal*>(arx::topModal())) {
            boxes.push_back(box->caption + L": " + box->text);
            box->end(IDOK);
            return true;
        }
        auto* save = dynamic_cast<arx::SaveFileModal*>(arx::topModal());
        if (save == nullptr)
            return false;
        if (answer) {
            save->chosenPath = *answer;
            save->end(1);
        } else {
            save->end(0);
        }
        if (!later.empty()) {
            answer = later.front();
            later.erase(later.begin());
        }
        return true;
    }

    // The answers after the first, in turn, when the dialog comes up again.
    std::vector<std::optional<std::wstring>> later;
    // The message boxes the dialog showed, as "CAPTION: TEXT"; each is
    // answered OK.
    std::vector<std::wstring> boxes;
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

TEST_F(SaveDialog, APathTooLongForTheBufferIsRefusedInTheDialog)
{
    // 259 characters fit the buffer of 260 with its terminator; the dialog
    // adds ".json" to a name without an extension before it measures.
    const std::wstring fits = L"/d/" + std::wstring(251, L'x') + L".json";
    const std::wstring tooLong = L"/d/" + std::wstring(252, L'x');
    const struct {
        const char* what;
        std::vector<std::optional<std::wstring>> answers;
        bool chosen;
        std::wstring buffer;
        std::size_t boxes;
    } cases[] = {
        {"too long, then a path that fits", {tooLong, fits}, true, fits, 1},
        {"too long, then cancelled", {tooLong, std::nullopt}, false, L"A_B.json", 1},
        {"too long twice, then a short path", {tooLong + L".json", tooLong, L"/d/a"}, true, L"/d/a.json", 2},
        {"just fits", {fits}, true, fits, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::wcscpy(buffer, L"A_B.json");
        frontEnd.shown = 0;
        frontEnd.boxes.clear();
        frontEnd.answer = c.answers.front();
        frontEnd.later.assign(c.answers.begin() + 1, c.answers.end());
        EXPECT_EQ(GetSaveFileNameW(&ofn) == TRUE, c.chosen);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(std::wstring(buffer), c.buffer);
        EXPECT_EQ(frontEnd.shown, static_cast<int>(c.answers.size()));
        ASSERT_EQ(frontEnd.boxes.size(), c.boxes);
        for (const std::wstring& box : frontEnd.boxes)
            EXPECT_EQ(box, L"Save As: The file name is too long.");
    }
}

TEST_F(SaveDialog, RefusalsAreErrorsNotCancels)
{
    ofn.lStructSize = 0;
    frontEnd.shown = 0;
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    EXPECT_EQ(frontEnd.shown, 0);
}

} // namespace
