// arxhost --headless --transcript FILE: the file holds the core's events
// alone, standard output stays as it is without the option, and a file that
// cannot be written stops the run before anything runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

fs::path folder()
{
    static const fs::path f = [] {
        const fs::path p =
            fs::path(ARX_BINARY_DIR) / "tests" / "frontend" / ("transcriptfile-" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        return p;
    }();
    return f;
}

// The folder goes with the process's last test.
class Cleanup : public ::testing::Environment {
public:
    void TearDown() override { fs::remove_all(folder()); }
};

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);

// arxhost --headless with `words` (already quoted), its standard error to
// `err`. Each run has settings of its own: a module a run loads registers
// itself, and would be loaded at the start of the next.
transcript::ShellRun host(const std::string& words, const fs::path& err)
{
    static int runs = 0;
    const fs::path config = folder() / ("config-" + std::to_string(++runs));
    return transcript::shell("XDG_CONFIG_HOME=" + transcript::quoted(config.string()) + " LC_ALL=C.UTF-8 "
                             + transcript::quoted(std::string(ARX_BIN_DIR) + "/arxhost") + " --headless " + words
                             + " 2>" + transcript::quoted(err.string()));
}

TEST(TranscriptFile, HoldsTheCoresEventsAloneAndLeavesStandardOutputAsItIs)
{
    // Lines of the front end's own among the core's: the echo, a line it
    // refuses, what "show" prints, and a box still up when the input ends;
    // a drawing that does not open is the host's fault, told in both.
    const fs::path script = folder() / "events.script";
    transcript::writeFile(script, "load ${BIN}/vora2018.arx\n"
                                  "command voraPanel\n"
                                  "bogus\n"
                                  "show menu\n"
                                  "click 生成数据包\n"
                                  "answer No\n"
                                  "click 生成数据包\n");
    const fs::path file = folder() / "events.transcript";
    const std::string missing = (folder() / "missing.dxf").string();
    const std::string words = " --script " + transcript::quoted(script.string()) + " " + transcript::quoted(missing);
    const transcript::ShellRun with =
        host("--transcript " + transcript::quoted(file.string()) + words, folder() / "with.err");
    const transcript::ShellRun without = host(words, folder() / "without.err");

    EXPECT_EQ(with.exitStatus, 1);
    EXPECT_EQ(without.exitStatus, 1);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(transcript::readFile(folder() / "with.err"), transcript::readFile(folder() / "without.err"));
    EXPECT_NE(with.out.find("!! cannot open " + missing), std::string::npos) << with.out;
    EXPECT_EQ(transcript::readFile(file), "!! cannot open " + missing + ": no such file: '" + missing
                                              + "'\n"
                                                "vora2018.arx successfully loaded.\n"
                                                "+ message box \"导出\" [question] Yes No\n"
                                                "| 请确认项目信息和单体信息填写完整, 是否继续?\n"
                                                "+ message box closed: No\n"
                                                "+ message box \"导出\" [question] Yes No\n"
                                                "| 请确认项目信息和单体信息填写完整, 是否继续?\n"
                                                "+ message box closed: (no answer)\n");
}

TEST(TranscriptFile, ThatCannotBeWrittenStopsTheRunBeforeAnythingRuns)
{
    const fs::path saved = folder() / "saved.dxf";
    const fs::path script = folder() / "save.script";
    transcript::writeFile(script, "new\nsaveas " + saved.string() + "\n");
    const struct {
        const char* name;
        fs::path transcript;
    } cases[] = {
        {"in a missing folder", folder() / "missing" / "t.transcript"},
        {"a folder", folder()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path err = folder() / "bad.err";
        const transcript::ShellRun run = host("--transcript " + transcript::quoted(c.transcript.string()) + " --script "
                                                  + transcript::quoted(script.string()),
                                              err);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(
            transcript::readFile(err).find("arxhost: cannot write the transcript " + c.transcript.string() + ": "),
            std::string::npos)
            << transcript::readFile(err);
        EXPECT_FALSE(fs::exists(saved));
    }
}

TEST(TranscriptFile, ThatComesOutShortMakesTheRunFail)
{
    // /dev/full opens, and takes nothing.
    const fs::path err = folder() / "full.err";
    const fs::path script = folder() / "about.script";
    transcript::writeFile(script, "load ${BIN}/vora2018.arx\ncommand voraAbout\n");
    const transcript::ShellRun run =
        host("--transcript /dev/full --script " + transcript::quoted(script.string()), err);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.out.find("> command voraAbout"), std::string::npos) << run.out;
    EXPECT_NE(transcript::readFile(err).find("arxhost: cannot write the transcript /dev/full"), std::string::npos)
        << transcript::readFile(err);
}

} // namespace
