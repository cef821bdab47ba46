// The module's spine, loaded as the host loads it: registration, commands,
// the hidden message window and the actions posted to it.
#include "runtimefixture.h"

#include <algorithm>
#include <cwctype>

#include "arx/database.h"
#include "arx/dictionary.h"
#include "arx/editor.h"
#include "arx/module.h"
#include "arx/winuser.h"
#include "base/utf8.h"

namespace {

using arx::editor::LoadResult;

// Loads the real module into the running editor and checks what it leaves there: commands in the
// command stack, a hidden window, registration text and changes to the drawing. An action reaches
// the module as a message posted to its window and runs when pumpMessages dispatches it, so tests
// post, pump and then read the scripted front end. Answers to message boxes must be queued before
// the pump, because the boxes open during it. The registration tests put their text down before
// loading, as the module looks at it while it is initialised.
class ModuleTest : public arx::test::RuntimeTest {
protected:
    // A failed assertion here leaves this helper but not the calling test, which goes on without
    // the module.
    void load(const std::wstring& path)
    {
        std::wstring why;
        ASSERT_EQ(arx::editor::loadModule(path, why), LoadResult::kLoaded) << arx::toUtf8(why);
    }
    void load() { load(modulePath); }
    void unload(const std::wstring& path)
    {
        std::wstring why;
        ASSERT_TRUE(arx::editor::unloadModule(path, why)) << arx::toUtf8(why);
    }
    void unload() { unload(modulePath); }
    // Windows hands out one number for a registered message name, so using the same name gives the
    // test the number the module listens for. The call queues the message and returns; nothing has
    // run yet.
    void post(WPARAM code)
    {
        HWND wnd = arx::win::findWindowOfClass(L"voraWnd");
        ASSERT_NE(wnd, nullptr);
        ASSERT_TRUE(PostMessageW(wnd, RegisterWindowMessageW(L"voraCommand"), code, 0));
    }
    AcEdCommandStack* stack() { return AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK)); }

    const std::wstring modulePath = arx::test::binPath("vora2018.arx");
    // Must stay declared after modulePath, since members are initialised in the order of their
    // declaration.
    const std::string moduleUtf8 = arx::toUtf8(modulePath);
};

TEST_F(ModuleTest, InitialiseRegistersTheFourCommandsAndTheHiddenWindow)
{
    load();
    const struct {
        const wchar_t* name;
        Adesk::Int32 flags;
    } expected[] = {
        {L"voraProject", ACRX_CMD_SESSION},
        {L"voraPanel", ACRX_CMD_SESSION},
        {L"voraAbout", ACRX_CMD_SESSION},
        {L"voraCleanup", ACRX_CMD_MODAL},
    };
    // The flags decide how locks work later: the three session commands run in the application
    // context, while voraCleanup is modal and runs under a lock the host takes.
    for (const auto& e : expected) {
        AcEdCommand* cmd = stack()->lookupGlobalCmd(e.name);
        ASSERT_NE(cmd, nullptr) << arx::toUtf8(e.name);
        EXPECT_STREQ(cmd->groupName(), L"vora");
        EXPECT_STREQ(cmd->localName(), e.name);
        EXPECT_EQ(cmd->commandFlags(), e.flags);
    }
    HWND wnd = arx::win::findWindowOfClass(L"voraWnd");
    ASSERT_NE(wnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_STYLE)), static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(wnd, GWL_EXSTYLE)), static_cast<DWORD>(WS_EX_NOACTIVATE));
    EXPECT_EQ(GetParent(wnd), nullptr);
    // The module has unlocked itself while loading; otherwise the host would refuse to unload it.
    EXPECT_FALSE(acrxApplicationIsLocked(L"vora2018.arx"));
    ASSERT_EQ(arx::editor::modules().size(), 1u);
    EXPECT_TRUE(arx::editor::modules()[0]->mdiAware);
}

TEST_F(ModuleTest, ActionsArePostedAndDispatchedFromTheLoop)
{
    load();
    frontEnd.printed.clear();
    post(3);
    EXPECT_EQ(frontEnd.printed, L""); // not before the loop runs
    arx::win::pumpMessages();
    EXPECT_EQ(frontEnd.printed, L"功能实现中.\n");
    // Three messages, yet just one more line: 5 prints the notice, while 6 and 0xFFFFFFFF are
    // ignored without a print or a box.
    post(5);
    post(6);
    post(0xFFFFFFFF);
    arx::win::pumpMessages();
    EXPECT_EQ(frontEnd.printed, L"功能实现中.\n功能实现中.\n");
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(ModuleTest, TheExportAsksFirstAndNoDoesNothingFurther)
{
    load();
    frontEnd.printed.clear();
    // Queued ahead of the pump, since the box opens and needs its answer while the message is
    // being dispatched.
    frontEnd.answer(IDNO);
    post(4);
    arx::win::pumpMessages();
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(frontEnd.boxes[0].caption, L"导出");
    EXPECT_EQ(frontEnd.boxes[0].text, L"请确认项目信息和单体信息填写完整, 是否继续?");
    EXPECT_EQ(frontEnd.boxes[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(frontEnd.printed, L"");
}

TEST_F(ModuleTest, UnloadTakesDownWindowAndCommandsAndReloadStillGetsActions)
{
    load();
    unload();
    EXPECT_EQ(arx::win::findWindowOfClass(L"voraWnd"), nullptr);
    EXPECT_EQ(stack()->lookupCmd(L"voraAbout"), nullptr);
    // Asking for the group shows that nothing of it is left, where the lookup above covers a
    // single name.
    EXPECT_EQ(stack()->removeGroup(L"vora"), Acad::eKeyNotFound);
    // The class outlives the module's first load.
    WNDCLASSEXW wc{};
    // The class belongs to the instance kept for this path, which stays the same across loads. The
    // second load therefore meets a class that is already registered and must still make its
    // window.
    EXPECT_TRUE(GetClassInfoExW(arx::win::instanceForPath(modulePath), L"voraWnd", &wc));

    load();
    frontEnd.printed.clear();
    // post looks the window up afresh, so this message goes to the window of the second load.
    post(5);
    arx::win::pumpMessages();
    EXPECT_EQ(frontEnd.printed, L"功能实现中.\n");
    EXPECT_NE(stack()->lookupCmd(L"voraAbout"), nullptr);
}

TEST_F(ModuleTest, AboutPrintsTheBannerWithTheCommands)
{
    load();
    frontEnd.printed.clear();
    // Typed in capitals, the name still finds voraAbout.
    ASSERT_EQ(arx::editor::runCommand(L"VORAABOUT"), Acad::eOk);
    for (const wchar_t* name : {L"vora2018", L"voraProject", L"voraPanel", L"voraCleanup", L"voraAbout"})
        EXPECT_NE(frontEnd.printed.find(name), std::wstring::npos) << arx::toUtf8(name);
}

// ----- the registration rule --------------------------------------------

std::string upper(std::string s)
{
    // The parameter is unsigned char because toupper is undefined for negative values, which the
    // bytes of a non-ASCII path can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

TEST_F(ModuleTest, AMissingRegistrationIsWritten)
{
    load();
    EXPECT_EQ(registration(),
              "[vora]\nmodule = " + moduleUtf8
                  + "\ndescription = arx spatial extension\nmanaged = 0\nloadreason = 2\ngroups = vora\n");
}

TEST_F(ModuleTest, ARegistrationDifferingOnlyInLetterCaseIsLeftAlone)
{
    // loadreason 8 and the absent description are the telltales: a rewrite would turn the 8 into 2
    // and add description, managed and groups.
    const std::string text = "[other]\nmodule = /x.arx\n\n[vora]\nmodule = " + upper(moduleUtf8) + "\nloadreason = 8\n";
    writeRegistration(text);
    load();
    EXPECT_EQ(registration(), text);
}

TEST_F(ModuleTest, ARegistrationOfAnotherFileIsRewrittenAndOthersKept)
{
    writeRegistration("[other]\nmodule = /x.arx\n\n[vora]\nmodule = /old/place/vora2018.arx\nloadreason = 8\n");
    load();
    // Keys that were there are changed in place and missing ones are added behind them. That is
    // why loadreason stands second here, but after managed in a section written from nothing.
    EXPECT_EQ(registration(),
              "[other]\nmodule = /x.arx\n\n[vora]\nmodule = " + moduleUtf8
                  + "\nloadreason = 2\ndescription = arx spatial extension\nmanaged = 0\ngroups = vora\n");
}

TEST_F(ModuleTest, AnUnreadableRegistrationIsLeftAlone)
{
    const std::string text = "this is not a registration file\n";
    writeRegistration(text);
    load();
    EXPECT_EQ(registration(), text);
}

TEST_F(ModuleTest, APathTooLongForTheModulesBufferIsNeverRegistered)
{
    // The module reads its path into 260 units; this copy's path is longer,
    // and the cut path would name no file.
    const std::filesystem::path folder = config / std::string(120, 'd') / std::string(120, 'e');
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(moduleUtf8, folder / "vora2018.arx");
    const std::wstring longPath = arx::fromUtf8((folder / "vora2018.arx").string());
    // The folders and the file name add 121 + 121 + 13 = 255 characters to the configuration
    // folder's path, so six more are enough to pass 260. The assertion guards against a very short
    // temporary folder.
    ASSERT_GT(longPath.size(), std::size_t(MAX_PATH));

    load(longPath);
    // Loading works all the same, as the command lookup below shows; just the registration is
    // skipped.
    EXPECT_FALSE(std::filesystem::exists(config / "arxhost" / "applications"));
    EXPECT_NE(stack()->lookupCmd(L"voraAbout"), nullptr);
    // Needed for the second half: a module still loaded would not be initialised again, and the
    // text below would go unread.
    unload(longPath);

    const std::string text = "[vora]\nmodule = /old/place/vora2018.arx\nloadreason = 2\n";
    writeRegistration(text);
    load(longPath);
    EXPECT_EQ(registration(), text);
}

TEST_F(ModuleTest, AModuleRegisteredForStartUpLoadsWhenTheHostStarts)
{
    writeRegistration("[vora]\nmodule = " + moduleUtf8
                      + "\nloadreason = 2\n[manual]\nmodule = /nowhere.arx\nloadreason = 8\n");
    // A host process of its own, as start-up loading happens when the host starts. The assignment
    // stands after the pipe so that it applies to arxhost, and the doubled backslashes leave \n
    // for the shell's printf to turn into line ends.
    const std::string command = "printf 'command voraAbout\\nquit\\n' | XDG_CONFIG_HOME=" + config.string() + " "
                                + ARX_BIN_DIR + "/arxhost --headless";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    // The status of a pipeline is that of its last command, so this is the exit code of arxhost.
    EXPECT_EQ(::pclose(p), 0) << out;
    EXPECT_NE(out.find("vora2018.arx successfully loaded."), std::string::npos) << out;
    // This name comes from the banner of voraAbout, so the command has run in the new process.
    EXPECT_NE(out.find("voraCleanup"), std::string::npos) << out;
}

// ----- locks: the application context and document commands ------------

bool workingDrawingHasStore()
{
    AcDbDictionary* named = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(named, AcDb::kForRead) != Acad::eOk)
        return false;
    const bool has = named->has(L"VORA_DATATABLES");
    // The dictionary has to be closed again, or it would still be open for reading when the module
    // wants to write to it.
    named->close();
    return has;
}

TEST_F(ModuleTest, ActionsLockTheDocumentThemselvesCleanupRunsUnderTheCommandsLock)
{
    load();
    AcApDocument* doc = acDocManagerPtr()->curDocument();
    // An action runs in the application context: with lock requests refused
    // the store cannot be made, and the person is told both things.
    arx::editor::refuseLocks(Acad::eLockConflict);
    // Two answers for two boxes: the lock error first, then the failed initialisation.
    frontEnd.answer(IDOK);
    frontEnd.answer(IDOK);
    post(0);
    arx::win::pumpMessages();
    // Lifted before the checks, because a failed assertion would leave the test with requests
    // still refused.
    arx::editor::refuseLocks(Acad::eOk);
    ASSERT_EQ(frontEnd.boxes.size(), 2u);
    EXPECT_EQ(frontEnd.boxes[0].text, std::wstring(L"ARX 错误: ") + acadErrorStatusText(Acad::eLockConflict));
    EXPECT_EQ(frontEnd.boxes[1].text, L"空间数据初始化失败");
    EXPECT_FALSE(workingDrawingHasStore());

    // Granted, the lock is taken for the creation and given back after it.
    post(0);
    arx::win::pumpMessages();
    EXPECT_TRUE(workingDrawingHasStore());
    EXPECT_EQ(doc->lockMode(), AcAp::kNotLocked);

    // voraCleanup is a document command: it writes under the lock the host
    // takes for it, so refusing lock requests does not stop it.
    arx::editor::refuseLocks(Acad::eLockConflict);
    frontEnd.printed.clear();
    ASSERT_EQ(arx::editor::runCommand(L"voraCleanup"), Acad::eOk);
    arx::editor::refuseLocks(Acad::eOk);
    // The removal of the store proves that writing worked although a lock request would have been
    // refused at that moment.
    EXPECT_EQ(frontEnd.printed, L"清理成功.\n");
    EXPECT_FALSE(workingDrawingHasStore());
    EXPECT_EQ(doc->lockMode(), AcAp::kNotLocked);
}

} // namespace
