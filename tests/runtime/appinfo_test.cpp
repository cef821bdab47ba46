// Application registrations: the statuses a read answers, what a write keeps,
// and which modules the host loads when it starts.
#include "runtimefixture.h"

#include <pwd.h>
#include <unistd.h>

#include "arx/module.h"
#include "base/utf8.h"
#include "editor/internal.h"

namespace {

// Puts registration text into the fixture's private configuration folder and checks what
// AcadAppInfo makes of it, what it writes back byte for byte, and which module paths the editor
// picks for start-up. The tests work through the file on disk: writeRegistration lays down a
// starting text, the call under test reads or changes it, and registration fetches the outcome.
// The last test looks at the file's path instead, so it changes the process environment and has to
// put it back.
class AppInfoTest : public arx::test::RuntimeTest {};

TEST_F(AppInfoTest, ReadStatuses)
{
    const struct {
        const char* what;
        const char* file; // null: no file at all
        AcadAppInfo::ReadErrorStatus status;
    } cases[] = {
        {"no file", nullptr, AcadAppInfo::kKeyMissing},
        {"other applications only", "[other]\nmodule = /x.arx\n", AcadAppInfo::kKeyMissing},
        {"registered without a module", "[vora]\nloadreason = 2\n", AcadAppInfo::kNoModuleName},
        {"not a registration file", "module = /x.arx\n", AcadAppInfo::kParseError},
        {"an unclosed section", "[vora\nmodule = /x.arx\n", AcadAppInfo::kParseError},
        {"found, name in other letter case", "# comment\n[VORA]\n  module =  /opt/v.arx  \nloadreason = 10\n",
         AcadAppInfo::kSuccess},
    };
    for (const auto& c : cases) {
        // Each row starts without the folder, so the null row really finds no file and no text of
        // the row before is left.
        std::filesystem::remove_all(config / "arxhost");
        if (c.file)
            writeRegistration(c.file);
        AcadAppInfo info;
        info.setAppName(L"vora");
        EXPECT_EQ(info.readFromRegistry(), c.status) << c.what;
    }
    // Reads the file the last row left behind, so the successful row has to stay last. Its [VORA]
    // answers to the name vora, the blanks around /opt/v.arx are dropped, and loadreason comes
    // back as the number 10.
    AcadAppInfo info;
    info.setAppName(L"vora");
    ASSERT_EQ(info.readFromRegistry(), AcadAppInfo::kSuccess);
    EXPECT_STREQ(info.moduleName(), L"/opt/v.arx");
    EXPECT_EQ(info.loadReason(), 10);
}

TEST_F(AppInfoTest, WritesKeepOtherApplicationsAndNeverOverwriteAForeignFile)
{
    writeRegistration("[other]\nmodule = /x.arx\nloadreason = 2\n");
    AcadAppInfo info;
    info.setAppName(L"vora");
    info.setModuleName(L"/opt/vora/vora2018.arx");
    info.setLoadReason(AcadApp::kOnAutoCADStartup);
    EXPECT_EQ(info.writeToRegistry(), AcadAppInfo::WriteErrorStatus::kSuccess);
    EXPECT_EQ(info.writeGroupNameToRegistry(L"vora"), AcadAppInfo::WriteErrorStatus::kSuccess);
    // The same group in other letter case adds nothing: the line stays groups = vora.
    EXPECT_EQ(info.writeGroupNameToRegistry(L"VORA"), AcadAppInfo::WriteErrorStatus::kSuccess);
    // The [other] section comes back unchanged, with a blank line before the new one. No
    // description was set, so its value is empty.
    EXPECT_EQ(registration(), "[other]\nmodule = /x.arx\nloadreason = 2\n\n[vora]\nmodule = /opt/vora/vora2018.arx\n"
                              "description = \nmanaged = 0\nloadreason = 2\ngroups = vora\n");

    // A file that is not a registration file may be someone else's: it is
    // left whole and the write fails.
    const std::string foreign = "not = a\nregistration file\n";
    // The first line is a key outside any section, which a read answers with kParseError.
    writeRegistration(foreign);
    EXPECT_EQ(info.writeToRegistry(), AcadAppInfo::WriteErrorStatus::kWriteFailed);
    EXPECT_EQ(info.writeGroupNameToRegistry(L"vora"), AcadAppInfo::WriteErrorStatus::kWriteFailed);
    EXPECT_EQ(registration(), foreign);
}

TEST_F(AppInfoTest, StartUpLoadsWhatIsRegisteredForStartUpAndNotDisabled)
{
    // Load reasons are sums of bits. 2 is start-up, so 3 (2 + 1) loads as well, while 8 lacks the
    // bit. 18 is 16 + 2, and the 16 keeps [c] out although the start-up bit is there. [d] names no
    // module and [f] gives no reason, so neither is listed.
    writeRegistration("[a]\nmodule = /a.arx\nloadreason = 2\n"
                      "[b]\nmodule = /b.arx\nloadreason = 8\n"
                      "[c]\nmodule = /c.arx\nloadreason = 18\n"
                      "[d]\nloadreason = 2\n"
                      "[e]\nmodule = /e.arx\nloadreason = 3\n"
                      "[f]\nmodule = /f.arx\n");
    EXPECT_EQ(arx::editor::startupRegistrations(), (std::vector<std::wstring>{L"/a.arx", L"/e.arx"}));
}

TEST_F(AppInfoTest, TheFileIsInTheUsersConfigurationFolderOrNowhere)
{
    // Copied into a string, because the setenv calls below may invalidate the pointer getenv
    // returns.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const passwd* user = ::getpwuid(::getuid());
    const std::wstring userHome = user && user->pw_dir ? arx::fromUtf8(user->pw_dir) : L"";
    // A variable counts when it holds an absolute path. relative/cfg is passed over for HOME,
    // giving /h/.config; not/absolute is passed over for the home folder in the user database.
    // Without that folder too, the expected path is empty.
    const struct {
        const char* xdg;  // null: unset
        const char* home; // null: unset
        std::wstring file;
    } cases[] = {
        {"/x/cfg", "/h", L"/x/cfg/arxhost/applications"},
        {"relative/cfg", "/h", L"/h/.config/arxhost/applications"},
        {nullptr, "/h", L"/h/.config/arxhost/applications"},
        {nullptr, "not/absolute", userHome.empty() ? L"" : userHome + L"/.config/arxhost/applications"},
        {"", nullptr, userHome.empty() ? L"" : userHome + L"/.config/arxhost/applications"},
    };
    for (const auto& c : cases) {
        c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(arx::toUtf8(arx::editor::registrationFile()), arx::toUtf8(c.file))
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
    // XDG_CONFIG_HOME goes back to the fixture's folder, not to the value from before the test.
    savedHome.empty() ? ::unsetenv("HOME") : ::setenv("HOME", savedHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

} // namespace
