// The editor's session: start and shutdown, the main frame, the write-access check,
// and the command line's output.
#include "editor/editorsys.h"

#include <cstdarg>

#include "arx/afx.h"
#include "arx/database.h"
#include "arx/wstr.h"
#include "base/wformat.h"
#include "db/access.h"
#include "internal.h"
#include "seam/frontend.h"
#include "win/winsys.h"

namespace arx::editor {

namespace {

constexpr const wchar_t* kFrameClass = L"AcadFrame";

struct HostState {
    bool running = false;
    CFrameWnd frame;
    std::wstring history;
};

HostState& host()
{
    static HostState h;
    return h;
}

} // namespace

void start()
{
    HostState& h = host();
    if (h.running)
        return;
    h.running = true;
    arx::setWriteAccessHook(&writeAccess);
    commandStack();

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = arx::win::hostInstance();
    wc.lpszClassName = kFrameClass;
    WNDCLASSEXW existing{};
    if (!GetClassInfoExW(wc.hInstance, kFrameClass, &existing))
        RegisterClassExW(&wc);
    HWND frame = CreateWindowExW(0, kFrameClass, L"arxhost", WS_OVERLAPPEDWINDOW, 0, 0, 1280, 800, nullptr, nullptr,
                                 arx::win::hostInstance(), nullptr);
    h.frame.Attach(frame);
    arx::win::setMainWindow(frame);
    ShowWindow(frame, SW_SHOW);
}

void shutdown()
{
    HostState& h = host();
    if (!h.running)
        return;
    unloadAllModules();
    closeAllDocuments();
    HWND frame = h.frame.Detach();
    arx::win::setMainWindow(nullptr);
    DestroyWindow(frame);
    resetCommands();
    arx::setWriteAccessHook(nullptr);
    h.running = false;
}

bool running() { return host().running; }

void print(std::wstring_view text)
{
    host().history += text;
    frontEnd().print(text);
}

const std::wstring& history() { return host().history; }
void clearHistory() { host().history.clear(); }

CFrameWnd* frameWindow() { return host().running ? &host().frame : nullptr; }

} // namespace arx::editor

int acutPrintf(const ACHAR* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const std::wstring text = arxVFormatW(format, args);
    va_end(args);
    arx::editor::print(text);
    return 5100; // RTNORM
}

CFrameWnd* acedGetAcadFrame() { return arx::editor::frameWindow(); }

HWND adsw_acadMainWnd() { return arx::win::mainWindow(); }
