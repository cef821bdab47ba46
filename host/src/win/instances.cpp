// Module instances: the host's own and one per module file, and where each
// module's code is mapped now.
//
// A window procedure that lives in a module is remembered as an offset into
// the module too, so that a class registered by a module keeps working when
// the same module file is loaded again (the platform's instance handle is the
// module's load address, so the same thing happens there when the module
// lands at the same place).
#include "win/winsys.h"

#include <dlfcn.h>
#include <unistd.h>

#include <memory>
#include <typeinfo>

#include "arx/afx.h"
#include "arx/wstr.h"
#include "base/utf8.h"
#include "internal.h"

namespace arx::win {

namespace {

struct Instance {
    std::wstring path;
    const void* base = nullptr; // where its code is mapped now; null while unloaded
};

std::vector<std::unique_ptr<Instance>>& instances()
{
    static std::vector<std::unique_ptr<Instance>> list;
    return list;
}

Instance* instanceRecord(HINSTANCE h)
{
    for (auto& i : instances())
        if (reinterpret_cast<HINSTANCE>(i.get()) == h)
            return i.get();
    return nullptr;
}

} // namespace

void placeProc(WindowClass& cls)
{
    cls.home = nullptr;
    cls.offset = 0;
    if (cls.proc == nullptr)
        return;
    HINSTANCE home = instanceHolding(reinterpret_cast<const void*>(cls.proc));
    if (Instance* rec = instanceRecord(home)) {
        cls.home = home;
        cls.offset = reinterpret_cast<std::uintptr_t>(cls.proc) - reinterpret_cast<std::uintptr_t>(rec->base);
    }
}

HINSTANCE hostInstance()
{
    static HINSTANCE host = [] {
        auto rec = std::make_unique<Instance>();
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0)
            rec->path = arx::fromUtf8(std::string_view(buf, static_cast<std::size_t>(n)));
        HINSTANCE h = reinterpret_cast<HINSTANCE>(rec.get());
        instances().push_back(std::move(rec));
        return h;
    }();
    return host;
}

HINSTANCE instanceForPath(const std::wstring& path)
{
    hostInstance();
    for (auto& i : instances())
        if (i->path == path && reinterpret_cast<HINSTANCE>(i.get()) != hostInstance())
            return reinterpret_cast<HINSTANCE>(i.get());
    auto rec = std::make_unique<Instance>();
    rec->path = path;
    HINSTANCE h = reinterpret_cast<HINSTANCE>(rec.get());
    instances().push_back(std::move(rec));
    return h;
}

std::wstring instancePath(HINSTANCE instance)
{
    if (instance == nullptr)
        instance = hostInstance();
    Instance* rec = instanceRecord(instance);
    return rec ? rec->path : std::wstring();
}

void instanceMapped(HINSTANCE instance, const void* base)
{
    Instance* rec = instanceRecord(instance);
    if (rec == nullptr)
        return;
    rec->base = base;
    for (auto& [key, cls] : state().classes) {
        (void)key;
        if (cls->home == instance)
            cls->proc = reinterpret_cast<WNDPROC>(reinterpret_cast<std::uintptr_t>(base) + cls->offset);
    }
}

void instanceUnmapping(HINSTANCE instance)
{
    Instance* rec = instanceRecord(instance);
    if (rec == nullptr || rec->base == nullptr)
        return;
    // Windows whose procedure is the module's, or whose messages go to an
    // object of one of the module's classes (a dialog of its own), would
    // call into unmapped code.
    for (HWND hwnd : windows()) {
        Window* w = findWindow(hwnd);
        if (w == nullptr)
            continue;
        const bool moduleProc = instanceHolding(reinterpret_cast<const void*>(w->proc)) == instance;
        const bool moduleObject = w->object != nullptr && w->routeToObject
                                  && instanceHolding(static_cast<const void*>(&typeid(*w->object))) == instance;
        if (moduleProc || moduleObject)
            DestroyWindow(hwnd);
    }
    for (auto& [key, cls] : state().classes) {
        (void)key;
        if (cls->home == instance)
            cls->proc = nullptr;
    }
    rec->base = nullptr;
}

HINSTANCE instanceHolding(const void* address)
{
    if (address == nullptr)
        return nullptr;
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return nullptr;
    for (auto& i : instances())
        if (i->base != nullptr && i->base == info.dli_fbase)
            return reinterpret_cast<HINSTANCE>(i.get());
    return nullptr;
}

} // namespace arx::win

using namespace arx::win;

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const std::wstring path = instancePath(module);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (path.size() >= size) {
        std::wmemcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::wmemcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
