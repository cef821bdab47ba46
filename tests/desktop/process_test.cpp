// arxhost as a program: which front end it starts, and that a headless run
// never loads Qt while a desktop run does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Child {
    pid_t pid = -1;
    int in = -1;  // the child's standard input, to write
    int out = -1; // its standard output and error, to read
};

// Starts arxhost with `args` under `env` (the whole environment).
Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::dup2(fromChild[1], 2);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        std::vector<char*> argv;
        const std::string program = ARX_BIN_DIR "/arxhost";
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    return {pid, toChild[1], fromChild[0]};
}

std::string readAll(int fd)
{
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

// Reads from `fd` until `what` has come or `seconds` have passed.
bool readUntil(int fd, const std::string& what, std::string& text, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    char buf[4096];
    while (text.find(what) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            text.append(buf, static_cast<std::size_t>(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string mapsOf(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

bool mapsQt(const std::string& maps) { return maps.find("libQt6") != std::string::npos; }

// A folder of the test's own for the host's settings: no start-up modules.
std::string configFolder()
{
    const std::filesystem::path folder =
        std::filesystem::path(ARX_BINARY_DIR) / "tests" / "desktop" / ("config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::vector<std::string> baseEnvironment()
{
    return {"PATH=/usr/bin:/bin", "HOME=" + configFolder(), "XDG_CONFIG_HOME=" + configFolder(), "LC_ALL=C.UTF-8"};
}

int finish(Child& child)
{
    if (child.in >= 0)
        ::close(child.in);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DesktopProgram, WithoutADisplaySaysSoAndPointsToHeadless)
{
    Child child = spawn({}, baseEnvironment());
    ASSERT_GT(child.pid, 0);
    ::close(child.in);
    child.in = -1;
    const std::string said = readAll(child.out);
    EXPECT_EQ(finish(child), 2);
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    EXPECT_NE(said.find("--headless"), std::string::npos) << said;
}

TEST(DesktopProgram, AHeadlessRunMapsNoQtAndADesktopRunDoes)
{
    {
        // With a display named, a headless run still does not load the
        // desktop front end.
        std::vector<std::string> env = baseEnvironment();
        env.push_back("QT_QPA_PLATFORM=offscreen");
        Child child = spawn({"--headless"}, env);
        ASSERT_GT(child.pid, 0);
        const std::string line = "new\n";
        ASSERT_EQ(::write(child.in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::string text;
        ASSERT_TRUE(readUntil(child.out, "> new", text, 5.0)) << text;
        const std::string maps = mapsOf(child.pid);
        EXPECT_NE(maps.find("libarxbase"), std::string::npos); // the maps were read
        EXPECT_FALSE(mapsQt(maps));
        EXPECT_EQ(maps.find("libarxdesktop"), std::string::npos);
        EXPECT_EQ(finish(child), 0);
    }
    {
        std::vector<std::string> env = baseEnvironment();
        env.push_back("QT_QPA_PLATFORM=offscreen");
        Child child = spawn({}, env);
        ASSERT_GT(child.pid, 0);
        bool loaded = false;
        for (int i = 0; i < 500 && !loaded; ++i) {
            loaded = mapsQt(mapsOf(child.pid)) && mapsOf(child.pid).find("libarxdesktop") != std::string::npos;
            if (!loaded)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(loaded);
        ::kill(child.pid, SIGTERM);
        finish(child);
    }
}

TEST(DesktopProgram, ATranscriptThatCannotBeWrittenEndsTheRunWith2BeforeTheWindowOpens)
{
    std::vector<std::string> env = baseEnvironment();
    env.push_back("QT_QPA_PLATFORM=offscreen");
    const std::string path = configFolder() + "/missing/t.transcript";
    Child child = spawn({"--transcript", path}, env);
    ASSERT_GT(child.pid, 0);
    std::string said;
    const bool told = readUntil(child.out, "cannot write the transcript " + path, said, 5.0);
    if (!told)
        ::kill(child.pid, SIGTERM); // the window opened
    EXPECT_TRUE(told) << said;
    EXPECT_EQ(finish(child), 2);
}

TEST(DesktopProgram, WritesTheCoresEventsToItsTranscript)
{
    std::vector<std::string> env = baseEnvironment();
    env.push_back("QT_QPA_PLATFORM=offscreen");
    const std::string path = configFolder() + "/desktop.transcript";
    std::filesystem::remove(path);
    Child child = spawn({"--transcript", path, ARX_SOURCE_DIR "/examples/site.dxf", "missing.dxf"}, env);
    ASSERT_GT(child.pid, 0);
    // Each line reaches the file as it ends; the window stays up meanwhile.
    const std::string expected = "Opened site.dxf.\n!! cannot open missing.dxf: ";
    std::string text;
    for (int i = 0; i < 500 && text.find(expected) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream file(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(text.find(expected), 0u) << text;
    ::kill(child.pid, SIGTERM);
    finish(child);
}

} // namespace
