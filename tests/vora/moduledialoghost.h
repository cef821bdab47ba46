// The host as the module's dialogs need it in-process: the window system and
// the editor started, the module's resource table under an instance of its
// own (as if loaded from /nowhere/vora2018.arx), and a plain main frame
// window at (100, 50), 800 × 600.
#pragma once

#include <gtest/gtest.h>

#include "app/application.h"
#include "arx/module.h"
#include "arx/winuser.h"
#include "editor/editorsys.h"
#include "win/resources.h"
#include "win/winsys.h"

extern "C" const ARX_RESOURCE_TABLE arxResources;

struct ModuleDialogHost {
    HINSTANCE module = nullptr;
    HWND frame = nullptr;

    void start()
    {
        arx::win::reset();
        arx::editor::start();
        module = arx::win::instanceForPath(L"/nowhere/vora2018.arx");
        arx::win::setResources(module, &arxResources);
        setModuleGlobals(nullptr, module);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"frame";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        frame = CreateWindowExW(0, L"frame", L"frame", WS_OVERLAPPEDWINDOW, 100, 50, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
        arx::win::setMainWindow(frame);
    }

    void stop()
    {
        setModuleGlobals(nullptr, nullptr);
        arx::win::setResources(module, nullptr);
        arx::win::setMainWindow(nullptr);
        arx::win::reset();
        arx::editor::shutdown();
    }
};
