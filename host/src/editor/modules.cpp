// The module loader: dlopen, attach, version handshake, initialise; and the
// way back. Also the calls a module makes about itself through its packet.
#include "editor/editorsys.h"

#include <dlfcn.h>

#include <chrono>
#include <exception>
#include <filesystem>

#include "base/tr.h"
#include "base/utf8.h"
#include "internal.h"
#include "seam/frontend.h"
#include "win/winsys.h"

namespace arx::editor {

namespace {

// Modules sit behind unique_ptr so that a Module keeps its address while the vector grows: that
// address is the packet handed to the module's entry point and compared in moduleOfPacket.
std::vector<std::unique_ptr<Module>>& list()
{
    static std::vector<std::unique_ptr<Module>> l;
    return l;
}

std::wstring fileNameOf(const std::wstring& path)
{
    return arx::fromUtf8(std::filesystem::path(arx::toUtf8(path)).filename().string());
}

// The absolute, symlink-free path; the path made absolute when it does not exist.
std::wstring canonical(const std::wstring& path)
{
    std::error_code ec;
    const std::filesystem::path p(arx::toUtf8(path));
    auto c = std::filesystem::canonical(p, ec);
    // Resolved by text alone, without looking at the disk: "/opt/a/../b.arx" becomes "/opt/b.arx".
    if (ec)
        c = std::filesystem::absolute(p, ec).lexically_normal();
    return arx::fromUtf8(c.string());
}

Module* findModule(const std::wstring& path)
{
    // Compared exactly, case included, so callers pass a path that has been through canonical(),
    // as the stored ones have.
    for (auto& m : list())
        if (m->path == path)
            return m.get();
    return nullptr;
}

// Sends a message to a module's entry point; an exception out of it is caught
// here, the outermost dispatch into the module, and answered as an error.
AcRx::AppRetCode send(Module& m, AcRx::AppMsgCode message)
{
    try {
        // The Module's own address goes along as the packet, which the module hands back in calls
        // such as acrxUnlockApplication.
        return m.entryPoint(message, &m);
    } catch (const std::exception& e) {
        frontEnd().reportError(arx::tr(L"module %1 failed: %2", {fileNameOf(m.path), arx::fromUtf8(e.what())}));
    } catch (...) {
        frontEnd().reportError(arx::tr(L"module %1 failed with an unknown exception", {fileNameOf(m.path)}));
    }
    // Reached only after an exception, so callers treat a throw like any answer other than kRetOK.
    return AcRx::kRetError;
}

// Undoes a load, with dlclose last because DllMain must still be mapped when it is called.
// `attached` is false when DllMain refused to attach, and it then gets no detach call. The Module
// object stays with the caller, who also takes it off the list.
void detachAndClose(Module& m, bool attached)
{
    removeCommandsOf(m.instance);
    // While the module's code is still known to be mapped there.
    dropReactorsOf(m.instance);
    arx::win::instanceUnmapping(m.instance);
    if (attached && m.dllMain)
        m.dllMain(m.instance, DLL_PROCESS_DETACH, nullptr);
    ::dlclose(m.handle);
}

} // namespace

const std::vector<std::unique_ptr<Module>>& modules() { return list(); }

// Compares addresses and never dereferences `appId`, so a null or unknown pointer just answers
// null.
Module* moduleOfPacket(void* appId)
{
    for (auto& m : list())
        if (m.get() == appId)
            return m.get();
    return nullptr;
}

LoadResult loadModule(const std::wstring& requested, std::wstring& why)
{
    const std::wstring path = canonical(requested);
    const std::wstring name = fileNameOf(path);
    if (findModule(path)) {
        print(L"\n" + arx::tr(L"%1 is already loaded.", {name}) + L"\n");
        return LoadResult::kAlreadyLoaded;
    }
    std::error_code ec;
    // With the error_code overload a failed lookup answers false instead of throwing.
    if (!std::filesystem::is_regular_file(arx::toUtf8(path), ec)) {
        why = arx::tr(L"no such file: %1", {path});
        return LoadResult::kFailed;
    }

    auto m = std::make_unique<Module>();
    m->path = path;
    // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_LOCAL keeps
    // one module's symbols from resolving another's.
    m->handle = ::dlopen(arx::toUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m->handle == nullptr) {
        const char* err = ::dlerror();
        why =
            arx::tr(L"cannot open %1: %2", {name, err ? arx::fromUtf8(err) : std::wstring(arx::tr(L"unknown reason"))});
        return LoadResult::kFailed;
    }
    m->entryPoint = reinterpret_cast<ArxEntryPointFunc>(::dlsym(m->handle, "acrxEntryPoint"));
    // Optional, unlike the entry point and the version function: a null dllMain is skipped on
    // attach and detach.
    m->dllMain = reinterpret_cast<ArxDllMainFunc>(::dlsym(m->handle, "DllMain"));
    auto version = reinterpret_cast<ArxApiVersionFunc>(::dlsym(m->handle, "acrxGetApiVersion"));
    Dl_info info{};
    if (m->entryPoint == nullptr || version == nullptr
        || ::dladdr(reinterpret_cast<void*>(m->entryPoint), &info) == 0) {
        ::dlclose(m->handle);
        why = arx::tr(L"%1 is not a module: it lacks acrxEntryPoint or acrxGetApiVersion", {name});
        return LoadResult::kFailed;
    }
    m->instance = arx::win::instanceForPath(path);
    // Recorded before DllMain runs, as that is the first module call to receive the instance. The
    // base address is the one dladdr found for the entry point.
    arx::win::instanceMapped(m->instance, info.dli_fbase);

    if (m->dllMain && !m->dllMain(m->instance, DLL_PROCESS_ATTACH, nullptr)) {
        detachAndClose(*m, false);
        why = arx::tr(L"%1 refused to attach", {name});
        return LoadResult::kFailed;
    }
    const unsigned answered = version(0);
    // The low bit is set so the challenge is never 0, the argument of the plain version query: a
    // count of 1000 gives 1001. The answer must match apiHandshake for this value, and a module
    // with the wrong version is never asked.
    const unsigned challenge = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
    if (answered != ACRX_API_VERSION || version(challenge) != arx::apiHandshake(challenge)) {
        detachAndClose(*m, true);
        wchar_t text[64];
        swprintf_s(text, 64, L"0x%08X", answered);
        why = arx::tr(L"%1 was built for another interface (version %2)", {name, text});
        return LoadResult::kFailed;
    }

    Module& mod = *m;
    // Listed before the init message, so that a module unlocking itself while initialising is
    // found by moduleOfPacket. `mod` stays valid because the move hands over the pointer, not the
    // object.
    list().push_back(std::move(m));
    if (send(mod, AcRx::kInitAppMsg) != AcRx::kRetOK) {
        detachAndClose(mod, true);
        list().pop_back();
        why = arx::tr(L"%1 failed to initialise", {name});
        return LoadResult::kFailed;
    }
    print(L"\n" + arx::tr(L"%1 successfully loaded.", {name}) + L"\n");
    return LoadResult::kLoaded;
}

bool unloadModule(const std::wstring& requested, std::wstring& why)
{
    const std::wstring path = canonical(requested);
    const std::wstring name = fileNameOf(path);
    Module* m = findModule(path);
    if (m == nullptr) {
        why = arx::tr(L"%1 is not loaded", {name});
        return false;
    }
    // Modules start out locked, so one that never calls acrxUnlockApplication stays until the host
    // shuts down.
    if (!m->unlocked) {
        why = arx::tr(L"%1 is locked and cannot be unloaded", {name});
        return false;
    }
    // Asked before anything is torn down: a module that refuses remains listed and usable.
    if (send(*m, AcRx::kUnloadAppMsg) != AcRx::kRetOK) {
        why = arx::tr(L"%1 refused to unload", {name});
        return false;
    }
    detachAndClose(*m, true);
    auto& l = list();
    for (auto it = l.begin(); it != l.end(); ++it)
        if (it->get() == m) {
            // Destroys the Module, so `m` dangles from here; the erase also invalidates `it`,
            // hence the break.
            l.erase(it);
            break;
        }
    print(L"\n" + arx::tr(L"%1 successfully unloaded.", {name}) + L"\n");
    return true;
}

void unloadAllModules()
{
    // The host is going away: locked modules are told too, newest first.
    while (!list().empty()) {
        Module& m = *list().back();
        // The answer is ignored, since a refusal cannot keep a module loaded at shutdown.
        send(m, AcRx::kUnloadAppMsg);
        detachAndClose(m, true);
        list().pop_back();
    }
}

std::vector<std::wstring> loadStartupModules()
{
    std::vector<std::wstring> failures;
    for (const std::wstring& path : startupRegistrations()) {
        // A relative path would load whatever file of that name lies in the
        // folder the host happens to start in.
        if (!std::filesystem::path(arx::toUtf8(path)).is_absolute()) {
            failures.push_back(arx::tr(L"%1 is not an absolute path", {path}));
            continue;
        }
        std::wstring why;
        // A path registered twice answers kAlreadyLoaded the second time, which is not a failure.
        if (loadModule(path, why) == LoadResult::kFailed)
            failures.push_back(why);
    }
    return failures;
}

} // namespace arx::editor

using namespace arx::editor;

// The result says whether the packet belongs to a listed module, not whether the lock changed; the
// three calls below answer likewise.
bool acrxUnlockApplication(void* appId)
{
    Module* m = moduleOfPacket(appId);
    if (m)
        m->unlocked = true;
    return m != nullptr;
}

bool acrxLockApplication(void* appId)
{
    Module* m = moduleOfPacket(appId);
    if (m)
        m->unlocked = false;
    return m != nullptr;
}

bool acrxRegisterAppMDIAware(void* appId)
{
    Module* m = moduleOfPacket(appId);
    if (m)
        m->mdiAware = true;
    return m != nullptr;
}

bool acrxRegisterAppNotMDIAware(void* appId)
{
    Module* m = moduleOfPacket(appId);
    if (m)
        m->mdiAware = false;
    return m != nullptr;
}

// Takes the full path or just the file name, ignoring case: "sample.arx" matches
// "/opt/m/Sample.arx". The first match in load order decides. False also covers a module that is
// not loaded.
bool acrxApplicationIsLocked(const ACHAR* moduleName)
{
    if (moduleName == nullptr)
        return false;
    for (auto& m : modules())
        if (_wcsicmp(m->path.c_str(), moduleName) == 0
            || _wcsicmp(arx::fromUtf8(std::filesystem::path(arx::toUtf8(m->path)).filename().string()).c_str(),
                        moduleName)
                   == 0)
            return !m->unlocked;
    return false;
}
