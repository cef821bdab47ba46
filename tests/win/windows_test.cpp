// Window classes, windows and the message queue, checked by the messages a
// recording window procedure receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arx/afx.h"
#include "arx/winuser.h"
#include "support/scriptedfrontend.h"
#include "win/winsys.h"

namespace {

// What the recording procedure saw, as "hwnd-name:message" strings.
std::vector<std::string> received;
std::string nameOf(HWND hwnd);
// Filled at WM_NCCREATE and kept after a window dies, so its last messages can still be named. The
// lookup takes the first match, which works only because a handle is not reused within a test.
std::vector<std::pair<HWND, std::string>> names;

// A handle without an entry gives "?", so a message arriving before WM_NCCREATE would show up in
// the log.
std::string nameOf(HWND hwnd)
{
    for (auto& [h, n] : names)
        if (h == hwnd)
            return n;
    return "?";
}

// Other messages appear as their decimal number: WM_USER + 1 is logged as "1025".
std::string messageName(UINT m)
{
    switch (m) {
    case WM_NCCREATE: return "NCCREATE";
    case WM_CREATE: return "CREATE";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_SHOWWINDOW: return "SHOWWINDOW";
    case WM_WINDOWPOSCHANGED: return "POSCHANGED";
    case WM_SIZE: return "SIZE";
    case WM_SETTEXT: return "SETTEXT";
    default: return std::to_string(m);
    }
}

// The recording procedure's answer to WM_CREATE; -1 makes the creation fail. SetUp puts it back to
// 0 so that a refusal does not carry over into the next test.
LONG createResult = 0;

// Stores the window's name before logging, so that even the first entry reads "a:NCCREATE".
LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // The name travels in the creation parameters.
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // Builds a string from the creation parameter, so a "recorder" window must be created with
        // a non-null, terminated name.
        names.emplace_back(hwnd, static_cast<const char*>(cs->lpCreateParams));
    }
    // Text queries are left out, so an expected log does not depend on whether something reads a
    // window's text along the way.
    if (message != WM_GETTEXT && message != WM_GETTEXTLENGTH) {
        std::string entry = nameOf(hwnd) + ":" + messageName(message);
        // The wParam tells apart messages with the same number: WM_USER + 1 with wParam 3 becomes
        // "a:1025/3".
        if (message >= WM_USER) {
            entry += '/';
            entry += std::to_string(wParam);
        }
        received.push_back(entry);
    }
    // Returned directly, since DefWindowProcW would give its own answer instead of the one the
    // test chose.
    if (message == WM_CREATE)
        return createResult;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        arx::win::reset();
        received.clear();
        names.clear();
        createResult = 0;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = L"recorder";
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }
    void TearDown() override { arx::win::reset(); }

    // Passes the name as the creation parameter, where recordingProc picks it up; the cast is
    // harmless because the procedure only reads it. The default style lacks WS_VISIBLE, so
    // creation logs no WM_SHOWWINDOW.
    HWND make(const char* name, HWND parent = nullptr, DWORD style = WS_POPUP)
    {
        return CreateWindowExW(0, L"recorder", L"", style, 10, 20, 100, 50, parent, nullptr, nullptr,
                               const_cast<char*>(name));
    }

    arx::test::ScriptedFrontEnd frontEnd;
};

using Log = std::vector<std::string>;

TEST_F(WindowsTest, CreationSendsNcCreateThenCreateWithTheParameters)
{
    HWND w = make("a");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(received, (Log{"a:NCCREATE", "a:CREATE"}));
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(WindowsTest, CreateAnswering_minus1_RefusesTheWindowAndTearsItDown)
{
    createResult = -1;
    EXPECT_EQ(make("a"), nullptr);
    // The window has already had its WM_CREATE, so it still gets both destruction messages,
    // although the caller never receives a handle.
    EXPECT_EQ(received, (Log{"a:NCCREATE", "a:CREATE", "a:DESTROY", "a:NCDESTROY"}));
    EXPECT_TRUE(arx::win::windows().empty());
}

TEST_F(WindowsTest, DestroyGoesParentFirstAndKillsTheHandleForGood)
{
    HWND parent = make("p");
    HWND child = make("c", parent, WS_CHILD);
    received.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    // WM_DESTROY goes down from the parent, WM_NCDESTROY comes back up: the parent's last message
    // follows the child's.
    EXPECT_EQ(received, (Log{"p:DESTROY", "c:DESTROY", "c:NCDESTROY", "p:NCDESTROY"}));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(parent));
    // A new window never gets a dead window's handle.
    HWND next = make("n");
    EXPECT_NE(next, parent);
    EXPECT_NE(next, child);
}

TEST_F(WindowsTest, PostedMessagesWaitForTheLoopSentOnesArriveAtOnce)
{
    HWND a = make("a");
    HWND b = make("b");
    received.clear();
    ASSERT_TRUE(PostMessageW(a, WM_USER + 1, 1, 0));
    ASSERT_TRUE(PostMessageW(b, WM_USER + 1, 2, 0));
    ASSERT_TRUE(PostMessageW(a, WM_USER + 1, 3, 0));
    // Sent after three posts but logged first, because sending calls the procedure directly and
    // leaves the queue alone.
    SendMessageW(b, WM_USER + 2, 9, 0);
    EXPECT_EQ(received, (Log{"b:1026/9"}));
    EXPECT_EQ(arx::win::pumpMessages(), 3);
    // The order is that of posting across both windows, not grouped by window.
    EXPECT_EQ(received, (Log{"b:1026/9", "a:1025/1", "b:1025/2", "a:1025/3"}));
}

TEST_F(WindowsTest, MessagesPostedToAWindowDieWithIt)
{
    HWND a = make("a");
    HWND b = make("b");
    PostMessageW(a, WM_USER, 1, 0);
    PostMessageW(b, WM_USER, 2, 0);
    DestroyWindow(a);
    // Clears after DestroyWindow, so the destruction messages of `a` do not mix with what the loop
    // delivers.
    received.clear();
    arx::win::pumpMessages();
    EXPECT_EQ(received, (Log{"b:1024/2"}));
    EXPECT_FALSE(PostMessageW(a, WM_USER, 3, 0));
}

TEST_F(WindowsTest, AnExceptionOutOfAProcedureIsReportedAtTheLoopAndTheLoopGoesOn)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // A lambda without captures converts to a window procedure pointer. It throws for WM_USER
    // only, so creating and destroying the window work normally.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER)
            throw std::runtime_error("boom");
        return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"thrower";
    RegisterClassExW(&wc);
    HWND t = CreateWindowExW(0, L"thrower", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    HWND a = make("a");
    received.clear();
    PostMessageW(t, WM_USER, 0, 0);
    PostMessageW(a, WM_USER, 7, 0);
    arx::win::pumpMessages();
    // The exception ends the handling of one message only: it is reported once, and the message
    // queued behind it still reaches `a`.
    ASSERT_EQ(frontEnd.errors.size(), 1u);
    EXPECT_NE(frontEnd.errors[0].find(L"boom"), std::wstring::npos);
    EXPECT_EQ(received, (Log{"a:1024/7"}));
}

TEST_F(WindowsTest, ClassesBelongToTheirInstance)
{
    HINSTANCE one = arx::win::instanceForPath(L"/tmp/one.arx");
    HINSTANCE two = arx::win::instanceForPath(L"/tmp/two.arx");
    // The same path must give the same handle, because the handle is what ties a class to its
    // module.
    EXPECT_EQ(arx::win::instanceForPath(L"/tmp/one.arx"), one);
    WNDCLASSEXW wc{};
    wc.cbSize = 48; // the platform's size is accepted too
    wc.lpfnWndProc = recordingProc;
    wc.hInstance = one;
    wc.lpszClassName = L"mine";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // Same name and same instance: the second registration is refused and the first stays in
    // force.
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    WNDCLASSEXW found{};
    // Found under a name in other case, but only through the instance that registered it.
    EXPECT_TRUE(GetClassInfoExW(one, L"MINE", &found));
    EXPECT_EQ(found.lpfnWndProc, &recordingProc);
    EXPECT_FALSE(GetClassInfoExW(two, L"mine", &found));
    // The host's own classes are found from any instance.
    EXPECT_TRUE(GetClassInfoExW(two, L"recorder", &found));
}

TEST_F(WindowsTest, RegisteredMessageNumbersAreStablePerNameAndCaseBlind)
{
    const UINT a = RegisterWindowMessageW(L"voraCommand");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(L"VORACOMMAND"), a);
    EXPECT_NE(RegisterWindowMessageW(L"otherCommand"), a);
    EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
    // The numbers must outlive a reset, since code may have kept one in a variable.
    arx::win::reset();
    EXPECT_EQ(RegisterWindowMessageW(L"voraCommand"), a);
}

TEST_F(WindowsTest, UserDataAndPlacement)
{
    HWND w = make("a");
    int value = 0;
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&value));
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&value));
    received.clear();
    // SWP_NOSIZE makes the two zeros for the size ignored, so the window keeps its 100 by 50 and
    // no WM_SIZE is logged.
    ASSERT_TRUE(SetWindowPos(w, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW));
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 50);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(received, (Log{"a:POSCHANGED", "a:SHOWWINDOW"}));
}

TEST_F(WindowsTest, ObserversSeeTheWindowsLife)
{
    struct Seen : arx::WindowObserver {
        std::vector<std::string> log;
        void windowCreated(HWND) override { log.push_back("created"); }
        void windowShown(HWND, bool v) override { log.push_back(v ? "shown" : "hidden"); }
        void windowMoved(HWND) override { log.push_back("moved"); }
        void windowChanged(HWND) override { log.push_back("changed"); }
        void windowDestroyed(HWND) override { log.push_back("destroyed"); }
    } seen;
    arx::win::addObserver(&seen);
    HWND w = make("a");
    ShowWindow(w, SW_SHOW);
    MoveWindow(w, 1, 2, 3, 4, TRUE);
    SetWindowTextW(w, L"title");
    DestroyWindow(w);
    // `seen` is a local object, so it must be unregistered before it goes out of scope and
    // TearDown resets the window system.
    arx::win::removeObserver(&seen);
    // Destroying a visible window hides it first, hence "hidden" before "destroyed".
    EXPECT_EQ(seen.log, (std::vector<std::string>{"created", "shown", "moved", "changed", "hidden", "destroyed"}));
}

TEST_F(WindowsTest, ModuleFileNameIsCutAndTerminatedWhenTheBufferIsShort)
{
    HINSTANCE inst = arx::win::instanceForPath(L"/opt/vora/vora2018.arx");
    wchar_t buf[64];
    // The count leaves out the terminator: the path has 22 characters.
    EXPECT_EQ(GetModuleFileNameW(inst, buf, 64), 22u);
    EXPECT_STREQ(buf, L"/opt/vora/vora2018.arx");
    wchar_t small[8];
    // A short buffer gives back its own size, 8, and holds seven characters and the terminator.
    EXPECT_EQ(GetModuleFileNameW(inst, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(small, L"/opt/vo");
}

// A CWnd made with CreateEx gets every message, from the first one on, and
// can delete itself after the last.
class SelfOwned : public CWnd {
public:
    // Static and pointing to the test's own vector, so the entries can still be read after the
    // object has deleted itself.
    static std::vector<std::string>* log;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        log->push_back(messageName(message));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Works only for objects made with new, and no member may be touched after the delete.
    void PostNcDestroy() override
    {
        log->push_back("deleted");
        delete this;
    }
};
std::vector<std::string>* SelfOwned::log = nullptr;

TEST_F(WindowsTest, CWndCreateExRoutesEveryMessageToTheObject)
{
    std::vector<std::string> log;
    SelfOwned::log = &log;
    // Never deleted here: the object frees itself in PostNcDestroy. Its handle is copied below
    // because `wnd` dangles once DestroyWindow returns.
    auto* wnd = new SelfOwned;
    ASSERT_TRUE(wnd->CreateEx(0, L"recorder", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, const_cast<char*>("x")));
    HWND hwnd = wnd->m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), wnd);
    wnd->DestroyWindow();
    EXPECT_EQ(log, (std::vector<std::string>{"NCCREATE", "CREATE", "DESTROY", "NCDESTROY", "deleted"}));
    // The class procedure still runs behind the object (DefWindowProc).
    EXPECT_EQ(received.front(), "x:NCCREATE");
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
}

} // namespace
