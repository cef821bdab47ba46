// arxhost as a program: which front end it starts, that a headless run
// never loads Qt while a desktop run does, and that only a desktop run holds
// its drawings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// The environment of a run, its locale variable last.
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

const std::string kExport = ARX_SOURCE_DIR "/examples/site-export.json";

// The window's runs: the host itself and the preview of an export.
const std::vector<std::vector<std::string>> kDesktopRuns = {{}, {"preview", kExport}};

TEST(DesktopProgram, WithoutADisplaySaysSoAndPointsToHeadless)
{
    // In the language the locale chooses.
    const struct {
        const char* locale; // the locale variable put in place of LC_ALL=C.UTF-8
        const char* says;
    } cases[] = {
        {"LC_ALL=C.UTF-8", "no display"},
        {"LANG=zh_CN.UTF-8", "没有可以打开窗口的显示"},
    };
    for (const std::vector<std::string>& args : kDesktopRuns)
        for (const auto& c : cases) {
            std::vector<std::string> env = baseEnvironment();
            env.back() = c.locale;
            Child child = spawn(args, env);
            ASSERT_GT(child.pid, 0);
            ::close(child.in);
            child.in = -1;
            const std::string said = readAll(child.out);
            EXPECT_EQ(finish(child), 2) << c.locale;
            EXPECT_NE(said.find(c.says), std::string::npos) << c.locale << ": " << said;
            EXPECT_NE(said.find("--headless"), std::string::npos) << c.locale << ": " << said;
            EXPECT_EQ(said.find("feature(s)"), std::string::npos) << said; // nothing printed in its place
        }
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
    for (const std::vector<std::string>& args : kDesktopRuns) {
        std::vector<std::string> env = baseEnvironment();
        env.push_back("QT_QPA_PLATFORM=offscreen");
        Child child = spawn(args, env);
        ASSERT_GT(child.pid, 0);
        bool loaded = false;
        for (int i = 0; i < 500 && !loaded; ++i) {
            loaded = mapsQt(mapsOf(child.pid)) && mapsOf(child.pid).find("libarxdesktop") != std::string::npos;
            if (!loaded)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(loaded) << args.size();
        ::kill(child.pid, SIGTERM);
        finish(child);
    }
    {
        // The preview with --headless prints and ends, with a display or not.
        std::vector<std::string> env = baseEnvironment();
        env.push_back("QT_QPA_PLATFORM=offscreen");
        Child child = spawn({"preview", "--headless", kExport}, env);
        ASSERT_GT(child.pid, 0);
        std::string text;
        ASSERT_TRUE(readUntil(child.out, "no findings", text, 5.0)) << text;
        EXPECT_EQ(finish(child), 0);
    }
}

// The process holding a write lock on `path`, as this process sees it; 0:
// none.
int lockHolder(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return -1;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const int holder = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? probe.l_pid : 0;
    ::close(fd);
    return holder;
}

TEST(DesktopProgram, ADesktopRunHoldsItsDrawingsUntilItEndsAndAHeadlessRunHoldsNone)
{
    const std::filesystem::path folder =
        std::filesystem::path(ARX_BINARY_DIR) / "tests" / "desktop" / ("drawings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path drawing = folder / "图.dxf";
    std::filesystem::copy_file(ARX_SOURCE_DIR "/examples/site.dxf", drawing);
    std::filesystem::remove(std::filesystem::path(configFolder()) / "arxhost" / "desktop.ini");

    std::vector<std::string> env = baseEnvironment();
    env.push_back("QT_QPA_PLATFORM=offscreen");
    Child desktop = spawn({drawing.string()}, env);
    ASSERT_GT(desktop.pid, 0);
    int holder = 0;
    for (int i = 0; i < 500 && holder != desktop.pid; ++i) {
        holder = lockHolder(drawing);
        if (holder != desktop.pid)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(holder, desktop.pid);

    // A headless run neither honours the lock nor takes one.
    Child headless = spawn({"--headless", drawing.string()}, baseEnvironment());
    ASSERT_GT(headless.pid, 0);
    const std::string line = "save\n";
    ASSERT_EQ(::write(headless.in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    std::string text;
    EXPECT_TRUE(readUntil(headless.out, "Saved 图.dxf.", text, 5.0)) << text;
    EXPECT_EQ(finish(headless), 0) << text;

    // The drawing named on the command line is the first recent drawing.
    std::string kept;
    for (int i = 0; i < 500 && kept.find(drawing.string()) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 0 : 10));
        std::ifstream ini(std::filesystem::path(configFolder()) / "arxhost" / "desktop.ini");
        std::stringstream text;
        text << ini.rdbuf();
        kept = text.str();
    }
    EXPECT_NE(kept.find(drawing.string()), std::string::npos) << kept;

    // A crash lets go of the lock, and leaves no file of its own.
    ::kill(desktop.pid, SIGKILL);
    finish(desktop);
    EXPECT_EQ(lockHolder(drawing), 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"图.dxf", "图.dxf.bak"}));
    std::filesystem::remove_all(folder);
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
