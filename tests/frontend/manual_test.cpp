// The headless line "manual": the program prints the user manual the build
// put beside it, line for line as docs/manual/README.md has it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/transcript.h"

namespace fs = std::filesystem;

TEST(ManualLine, PrintsTheManualLineForLine)
{
    const std::string manual = transcript::readFile(fs::path(ARX_SOURCE_DIR) / "docs/manual/README.md");
    ASSERT_FALSE(manual.empty());
    std::string expected = "> manual\n";
    std::istringstream lines(manual);
    for (std::string l; std::getline(lines, l);)
        expected += "| " + l + "\n";

    const transcript::ShellRun run =
        transcript::shell("printf 'manual\\n' | XDG_CONFIG_HOME=/nonexistent "
                          + transcript::quoted(std::string(ARX_BIN_DIR) + "/arxhost") + " --headless 2>/dev/null");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.out == expected) << run.out.substr(0, 400);
}
