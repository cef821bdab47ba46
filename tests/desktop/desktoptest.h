// What the desktop front end's offscreen tests share: one QApplication for
// the test program on Qt's offscreen platform, and a fixture that runs the
// core with the desktop front end for each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QSize>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/automation.h"
#include "desktop/desktop.h"
#include "desktop/mainwindow.h"
#include "editor/editorsys.h"
#include "seam/frontend.h"
#include "win/winsys.h"

namespace arx::desktoptest {

// A folder of the test program's own, NAME-PID under the build's
// tests/desktop, made if missing.
inline std::filesystem::path scratchFolder(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::path(ARX_BINARY_DIR) / "tests" / "desktop" / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// How the program's application starts and ends.
struct ApplicationSetup {
    std::string program;                                          // the program's name, for Qt
    std::filesystem::path settings;                               // XDG_CONFIG_HOME; empty leaves it
    std::vector<std::pair<std::string, std::string>> environment; // set before Qt starts
    std::filesystem::path removeAtEnd;                            // a folder removed once Qt has gone
};

// The process's one QApplication, on the offscreen platform.
class OffscreenApplication : public ::testing::Environment {
public:
    explicit OffscreenApplication(ApplicationSetup setup) : m_setup(std::move(setup)) {}

    void SetUp() override
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!m_setup.settings.empty()) {
            std::filesystem::create_directories(m_setup.settings);
            ::setenv("XDG_CONFIG_HOME", m_setup.settings.c_str(), 1);
        }
        for (const auto& [name, value] : m_setup.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        m_argv[0] = m_setup.program.data();
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override
    {
        m_app.reset();
        if (!m_setup.removeAtEnd.empty())
            std::filesystem::remove_all(m_setup.removeAtEnd);
    }

private:
    ApplicationSetup m_setup;
    int m_argc = 1; // Qt keeps a reference to it
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// Registers the program's application with the test runner.
inline ::testing::Environment* addOffscreenApplication(ApplicationSetup setup)
{
    return ::testing::AddGlobalTestEnvironment(new OffscreenApplication(std::move(setup)));
}

// One test's run of the core with the desktop front end: started before the
// test, shut down after it.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frontEnd = std::make_unique<arx::desktop::DesktopFrontEnd>(*qApp);
        arx::setFrontEnd(m_frontEnd.get());
        arx::editor::start();
    }
    void TearDown() override
    {
        arx::editor::shutdown();
        arx::automation::shutdown();
        arx::win::pumpMessages();
        arx::setFrontEnd(nullptr);
        m_frontEnd.reset();
    }

    arx::desktop::MainWindow& window() { return m_frontEnd->window(); }

    // Shows the window at `size` (set again once shown: showing may change it).
    void showWindow(QSize size = QSize(900, 700))
    {
        window().resize(size);
        m_frontEnd->show();
        window().resize(size);
        QApplication::processEvents();
    }

    std::unique_ptr<arx::desktop::DesktopFrontEnd> m_frontEnd;
};

} // namespace arx::desktoptest
