// The module loader: loading once, refusing what it must, and unloading.
#include "base/utf8.h"
#include "runtimefixture.h"

namespace {

using arx::editor::LoadResult;

// Drives loadModule, unloadModule and loadStartupModules with real module files from the build's
// binary folder, and reads the effect from the result, the reason text, the list of loaded modules
// and the printed lines. The small test modules print a line when they are initialised and when
// they are unloaded, so the absence of that line shows that the host stopped before calling them.
// Modules still loaded at the end of a test are left to the fixture's shutdown.
class LoaderTest : public arx::test::RuntimeTest {};

TEST_F(LoaderTest, LoadingALoadedModuleSaysSoAndChangesNothing)
{
    const std::wstring path = arx::test::binPath("vora2018.arx");
    std::wstring why;
    ASSERT_EQ(arx::editor::loadModule(path, why), LoadResult::kLoaded) << arx::toUtf8(why);
    // Taken after the first load, so a window made by a second initialisation would show up as a
    // difference.
    const auto windows = arx::win::windows();
    frontEnd.printed.clear();
    EXPECT_EQ(arx::editor::loadModule(path, why), LoadResult::kAlreadyLoaded);
    EXPECT_EQ(frontEnd.printed, L"\nvora2018.arx is already loaded.\n");
    EXPECT_EQ(arx::editor::modules().size(), 1u);
    EXPECT_EQ(arx::win::windows(), windows);
}

TEST_F(LoaderTest, EachModuleHasAnInstanceOfItsOwnKeptAcrossReloads)
{
    const std::wstring vora = arx::test::binPath("vora2018.arx");
    const std::wstring other = arx::test::binPath("testmodule_locked.arx");
    std::wstring why;
    ASSERT_EQ(arx::editor::loadModule(vora, why), LoadResult::kLoaded) << arx::toUtf8(why);
    ASSERT_EQ(arx::editor::loadModule(other, why), LoadResult::kLoaded) << arx::toUtf8(why);
    ASSERT_EQ(arx::editor::modules().size(), 2u);
    // The handles are copied out now, because first is compared again after its module has been
    // unloaded and loaded anew.
    const HINSTANCE first = arx::editor::modules()[0]->instance;
    const HINSTANCE second = arx::editor::modules()[1]->instance;
    EXPECT_NE(first, second);
    EXPECT_NE(first, arx::win::hostInstance());
    wchar_t path[MAX_PATH] = {};
    // The call returns the length without the terminator, so equality with the path's size also
    // shows that nothing was cut.
    EXPECT_EQ(GetModuleFileNameW(first, path, MAX_PATH), vora.size());
    EXPECT_EQ(std::wstring(path), vora);
    EXPECT_EQ(GetModuleFileNameW(second, path, MAX_PATH), other.size());
    EXPECT_EQ(std::wstring(path), other);

    // Loaded again, a module gets the same instance: what it registered under
    // it (its window classes) is found again.
    ASSERT_TRUE(arx::editor::unloadModule(vora, why)) << arx::toUtf8(why);
    ASSERT_EQ(arx::editor::loadModule(vora, why), LoadResult::kLoaded) << arx::toUtf8(why);
    // Unloading took the module out of the list and loading put it at the end, behind the other
    // one, hence back() and not index 0.
    EXPECT_EQ(arx::editor::modules().back()->instance, first);
}

TEST_F(LoaderTest, StartUpLoadsOnlyModulesRegisteredByAbsolutePath)
{
    writeRegistration("[here]\nmodule = vora2018.arx\nloadreason = 2\n"
                      "[there]\nmodule = "
                      + arx::toUtf8(arx::test::binPath("testmodule_locked.arx")) + "\nloadreason = 2\n");
    // Started in the folder that holds a file of the relative name.
    const auto cwd = std::filesystem::current_path();
    // From here the relative name would open a real module, so a refusal can't come from a missing
    // file. The old folder is restored before the checks, as an assertion may leave the test
    // early.
    std::filesystem::current_path(ARX_BIN_DIR);
    const std::vector<std::wstring> failures = arx::editor::loadStartupModules();
    std::filesystem::current_path(cwd);
    EXPECT_EQ(failures, (std::vector<std::wstring>{L"vora2018.arx is not an absolute path"}));
    // One refused entry doesn't stop the next: [there] follows [here] and is still loaded.
    ASSERT_EQ(arx::editor::modules().size(), 1u);
    EXPECT_EQ(arx::editor::modules()[0]->path, arx::test::binPath("testmodule_locked.arx"));
}

TEST_F(LoaderTest, ALockedModuleRefusesToUnload)
{
    const std::wstring path = arx::test::binPath("testmodule_locked.arx");
    std::wstring why;
    ASSERT_EQ(arx::editor::loadModule(path, why), LoadResult::kLoaded) << arx::toUtf8(why);
    EXPECT_TRUE(acrxApplicationIsLocked(L"testmodule_locked.arx"));
    EXPECT_FALSE(arx::editor::unloadModule(path, why));
    EXPECT_NE(why.find(L"locked"), std::wstring::npos);
    // The module prints this word when it gets the unload message, so the refusal came before the
    // module was told.
    EXPECT_EQ(frontEnd.printed.find(L"unloading"), std::wstring::npos);
    EXPECT_EQ(arx::editor::modules().size(), 1u);
}

TEST_F(LoaderTest, AModuleOfAnotherInterfaceIsNotInitialised)
{
    std::wstring why;
    EXPECT_EQ(arx::editor::loadModule(arx::test::binPath("testmodule_oldversion.arx"), why), LoadResult::kFailed);
    // The reason quotes the version number the module answered. Its entry point would print
    // "initialised", so the next check shows that it wasn't called.
    EXPECT_NE(why.find(L"0x00150000"), std::wstring::npos) << arx::toUtf8(why);
    EXPECT_EQ(frontEnd.printed.find(L"initialised"), std::wstring::npos);
    EXPECT_TRUE(arx::editor::modules().empty());
}

TEST_F(LoaderTest, MissingFilesAndModulesNotLoaded)
{
    std::wstring why;
    EXPECT_EQ(arx::editor::loadModule(L"/nonexistent/x.arx", why), LoadResult::kFailed);
    EXPECT_NE(why.find(L"no such file"), std::wstring::npos);
    // This file does exist; what makes the unload fail is that it isn't loaded.
    EXPECT_FALSE(arx::editor::unloadModule(arx::test::binPath("vora2018.arx"), why));
    EXPECT_NE(why.find(L"not loaded"), std::wstring::npos);
}

} // namespace
