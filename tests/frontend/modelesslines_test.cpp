// The dialog lines among several modeless dialogs: `dialogs` lists them,
// `dialog N` clicks one, the lines address the dialog opened or clicked
// last, and typing reaches a dialog only while it keeps the keyboard focus.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "arx/acui.h"
#include "arx/afx.h"
#include "base/utf8.h"
#include "headless/headless.h"
#include "support/dialogtemplate.h"
#include "win/dialog.h"
#include "win/resources.h"
#include "win/winsys.h"

namespace {

constexpr WORD kTemplate = 105;
constexpr int kEdit = 1001;
constexpr int kApply = 1004;

// A modeless dialog with an edit box and a button, answering the keep-focus
// query as told.
class Modeless : public CAcUiDialog {
public:
    explicit Modeless(HINSTANCE resources) : CAcUiDialog(kTemplate, nullptr, resources) {}
    bool keepsFocus = true;
    int applied = 0;

    std::string text() const
    {
        wchar_t buffer[64] = {};
        GetDlgItemTextW(m_hWnd, kEdit, buffer, 64);
        return arx::toUtf8(buffer);
    }

protected:
    LRESULT onKeepFocus(WPARAM, LPARAM) { return keepsFocus ? TRUE : FALSE; }
    void onApply() { ++applied; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Modeless, CAcUiDialog)
ON_MESSAGE(WM_ACAD_KEEPFOCUS, onKeepFocus)
ON_BN_CLICKED(kApply, onApply)
END_MESSAGE_MAP()

class ModelessLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::win::reset();
        m_module = arx::win::instanceForPath(L"/nowhere/dialogs.arx");
        m_bytes = arx::test::makeTemplate(L"", WS_POPUP | WS_CAPTION, 100, 60,
                                          {{L"Edit", 0, L"", kEdit, WS_VISIBLE, 5, 5, 80, 12, {}},
                                           {L"Button", 0, L"OK", IDOK, WS_VISIBLE, 5, 20, 40, 12, {}},
                                           {L"Button", 0, L"Cancel", IDCANCEL, WS_VISIBLE, 50, 20, 40, 12, {}},
                                           {L"Button", 0, L"apply", kApply, WS_VISIBLE, 5, 35, 40, 12, {}}});
        m_entries[0] = {5, kTemplate, m_bytes.data(), static_cast<DWORD>(m_bytes.size())};
        m_table = {1, m_entries};
        arx::win::setResources(m_module, &m_table);
        arx::setFrontEnd(&m_frontEnd);
    }
    void TearDown() override
    {
        for (Modeless* d : m_dialogs) {
            if (IsWindow(d->m_hWnd))
                d->DestroyWindow();
            delete d;
        }
        arx::setFrontEnd(nullptr);
        arx::win::setResources(m_module, nullptr);
        arx::win::reset();
    }

    // Opens a modeless dialog with that caption.
    Modeless& open(const wchar_t* caption)
    {
        auto* d = new Modeless(m_module);
        m_dialogs.push_back(d);
        EXPECT_TRUE(d->Create(kTemplate));
        SetWindowTextW(d->m_hWnd, caption);
        d->ShowWindow(SW_SHOW);
        return *d;
    }

    // Runs the lines; the transcript written since the last run.
    std::string run(const std::string& script)
    {
        m_scripts.emplace_back(std::make_unique<std::istringstream>(script));
        m_frontEnd.addInput(*m_scripts.back(), L"test", L"/");
        (void)m_frontEnd.run();
        std::string all = m_out.str();
        std::string fresh = all.substr(m_seen);
        m_seen = all.size();
        return fresh;
    }

    HINSTANCE m_module = nullptr;
    std::vector<BYTE> m_bytes;
    ARX_RESOURCE m_entries[1]{};
    ARX_RESOURCE_TABLE m_table{};
    std::ostringstream m_out;
    arx::headless::HeadlessFrontEnd m_frontEnd{m_out};
    std::vector<std::unique_ptr<std::istringstream>> m_scripts;
    std::size_t m_seen = 0;
    std::vector<Modeless*> m_dialogs;
};

TEST_F(ModelessLines, TheLinesAddressTheDialogOpenedOrClickedLast)
{
    Modeless& first = open(L"first");
    Modeless& second = open(L"second");
    EXPECT_EQ(run("dialogs\ntype 1001 two\ndialog 1\ndialogs\ntype 1001 one\n"),
              "+ dialog \"first\"\n+ dialog \"second\"\n> dialogs\n| 1 \"first\"\n| 2 \"second\" *\n"
              "> type 1001 two\n> dialog 1\n> dialogs\n| 1 \"first\" *\n| 2 \"second\"\n> type 1001 one\n");
    EXPECT_EQ(first.text(), "one");
    EXPECT_EQ(second.text(), "two");

    // A dialog that opens takes the lines; when it closes they go back to
    // the dialog clicked last, not to the one opened last.
    Modeless& third = open(L"third");
    EXPECT_EQ(run("type 1001 three\nescape\ntype 1001 again\ndialogs\n"),
              "+ dialog \"third\"\n> type 1001 three\n> escape\n+ dialog closed: \"third\"\n> type 1001 again\n"
              "> dialogs\n| 1 \"first\" *\n| 2 \"second\"\n");
    EXPECT_EQ(third.text(), "three");
    EXPECT_EQ(first.text(), "again");
    EXPECT_EQ(second.text(), "two");
}

TEST_F(ModelessLines, TheListMarksModalAndHiddenDialogs)
{
    Modeless& first = open(L"first");
    Modeless& second = open(L"second");
    first.BeginEditorCommand();
    arx::win::DialogModal modal(second.m_hWnd);
    arx::pushModal(modal);
    const std::string inModal = run("dialogs\n");
    arx::popModal(modal);
    EXPECT_EQ(inModal, "+ dialog \"first\"\n+ dialog \"second\"\n+ dialog hidden\n> dialogs\n| 1 \"first\" hidden\n"
                       "| 2 \"second\" modal *\n");
    const struct {
        const char* line;
        const char* message;
    } refusals[] = {
        {"dialog 1", "dialog 1 \"first\" is hidden"},
        {"dialog 3", "there is no dialog 3; 2 open (see \"dialogs\")"},
        {"dialog 0", "dialog 0 is not a number from 1"},
        {"dialog", "usage: dialog N"},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(run(std::string(r.line) + "\n"), std::string("> ") + r.line + "\n!! line 1: " + r.message + "\n");
}

TEST_F(ModelessLines, WithoutAnOpenDialogTheListSaysSo)
{
    EXPECT_EQ(run("dialogs\n"), "> dialogs\n| no dialog is open\n");
}

TEST_F(ModelessLines, ADialogThatGivesUpTheFocusTakesClicksButNoKeys)
{
    Modeless& dialog = open(L"palette");
    dialog.keepsFocus = false;
    EXPECT_EQ(run("dialog 1\n"), "+ dialog \"palette\"\n> dialog 1\n");
    EXPECT_EQ(GetFocus(), dialog.m_hWnd) << "the click did not give the dialog the focus";
    const std::string refusal =
        "the dialog \"palette\" does not keep the keyboard focus; the keys went to the command line";
    EXPECT_EQ(run("type 1001 text\nenter\n"),
              "> type 1001 text\n!! line 1: " + refusal + "\n> enter\n!! line 2: " + refusal + "\n");
    EXPECT_EQ(dialog.text(), "");
    EXPECT_TRUE(IsWindowVisible(dialog.m_hWnd));
    EXPECT_EQ(GetFocus(), nullptr) << "the focus stayed in the dialog";
    EXPECT_EQ(run("press 1004\n"), "> press 1004\n");
    EXPECT_EQ(dialog.applied, 1);

    // Once it keeps the focus again, the keys reach it.
    dialog.keepsFocus = true;
    EXPECT_EQ(run("type 1001 text\n"), "> type 1001 text\n");
    EXPECT_EQ(dialog.text(), "text");
}

} // namespace
