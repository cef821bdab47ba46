// A running editor with a configuration folder of its own, for tests that
// load modules.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/utf8.h"
#include "editor/editorsys.h"
#include "support/scriptedfrontend.h"
#include "win/winsys.h"

namespace arx::test {

// Gives each test a started editor with one new document, a front end that records output, and an
// empty configuration folder to which XDG_CONFIG_HOME points. Tests put registration text into
// that folder before loading a module and read it back afterwards, while module paths are made
// canonical and so must name existing files. TearDown shuts the editor down before the folder is
// removed.
inline std::wstring binPath(const char* file)
{
    return arx::fromUtf8(std::filesystem::canonical(std::filesystem::path(ARX_BIN_DIR) / file).string());
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test runs going on at the same time out of each
        // other's folders.
        config = std::filesystem::temp_directory_path()
                 / ("arx_runtime_" + std::to_string(::getpid()) + "_"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // Started after the variable is set, so the editor can't pick up the user's own
        // registrations.
        arx::editor::start();
        arx::editor::newDocument();
    }
    void TearDown() override
    {
        arx::editor::shutdown();
        std::filesystem::remove_all(config);
    }

    std::string registration() const
    {
        // A missing file gives an empty string, the same as an empty file; a test that must tell
        // them apart has to ask the file system.
        std::ifstream in(config / "arxhost" / "applications");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeRegistration(const std::string& text) const
    {
        std::filesystem::create_directories(config / "arxhost");
        // Replaces the whole file. The unnamed stream is closed at the end of the statement, so
        // the text is on disk on return.
        std::ofstream(config / "arxhost" / "applications") << text;
    }

    // A member, so it exists before SetUp starts the editor and outlives the shutdown in TearDown.
    ScriptedFrontEnd frontEnd;
    std::filesystem::path config;
};

} // namespace arx::test
