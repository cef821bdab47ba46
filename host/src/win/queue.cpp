// The message queue: posted messages wait here, sent ones go straight in;
// registered messages get their numbers here.
//
// pumpMessages is the outermost dispatch of the host's message loop, so it is
// where an exception out of a window procedure is caught and reported, and
// where WM_PAINT is sent once no posted message waits.
#include "win/winsys.h"

#include <exception>
#include <map>
#include <string>

#include "base/utf8.h"
#include "internal.h"

namespace arx::win {

namespace {

bool matches(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd != nullptr && m.hwnd != hwnd)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}

} // namespace

bool hasPostedMessages() { return !state().queue.empty(); }

int pumpMessages()
{
    int count = 0;
    MSG msg;
    for (;;) {
        const bool posted = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        if (posted && msg.hwnd == nullptr)
            continue; // thread messages have no procedure to go to
        ++count;
        try {
            // With the queue empty, windows waiting for a paint get it.
            if (posted)
                DispatchMessageW(&msg);
            else if (!dispatchPaint()) {
                --count;
                break;
            }
        } catch (const std::exception& e) {
            frontEnd().reportError(L"a window procedure failed: " + arx::fromUtf8(e.what()));
        } catch (...) {
            frontEnd().reportError(L"a window procedure failed with an unknown exception");
        }
    }
    return count;
}

} // namespace arx::win

using namespace arx::win;

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = findWindow(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return callProc(w, message, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != nullptr && findWindow(hwnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    state().queue.push_back(m);
    return TRUE;
}

void PostQuitMessage(int exitCode) { PostMessageW(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    auto& q = state().queue;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!matches(*it, hwnd, filterMin, filterMax))
            continue;
        if (msg)
            *msg = *it;
        if (remove & PM_REMOVE)
            q.erase(it);
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (msg == nullptr)
        return 0;
    Window* w = findWindow(msg->hwnd);
    if (w == nullptr)
        return 0;
    return callProc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg)
{
    (void)msg;
    return FALSE;
}

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (name == nullptr || *name == 0)
        return 0;
    static std::map<std::wstring, UINT> numbers;
    const std::wstring key = arx::foldCase(name);
    auto it = numbers.find(key);
    if (it != numbers.end())
        return it->second;
    const UINT number = 0xC000 + static_cast<UINT>(numbers.size());
    numbers.emplace(key, number);
    return number;
}
