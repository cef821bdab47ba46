// Resources by instance handle, and the global heap.
//
// A module's resources are the table it exports as arxResources; it is looked
// up in the loaded module file each time, so a module loaded again at another
// place is found there.
#include "win/resources.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "base/utf8.h"
#include "win/winsys.h"

namespace arx::win {

namespace {

std::map<HINSTANCE, const ARX_RESOURCE_TABLE*>& givenTables()
{
    static std::map<HINSTANCE, const ARX_RESOURCE_TABLE*> map;
    return map;
}

const ARX_RESOURCE_TABLE* tableOf(HINSTANCE instance)
{
    if (instance == nullptr)
        instance = hostInstance();
    auto it = givenTables().find(instance);
    if (it != givenTables().end())
        return it->second;
    const std::wstring path = instancePath(instance);
    if (path.empty() || instance == hostInstance())
        return nullptr;
    void* handle = ::dlopen(arx::toUtf8(path).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    const auto* table = static_cast<const ARX_RESOURCE_TABLE*>(::dlsym(handle, "arxResources"));
    ::dlclose(handle); // the loader's own reference keeps the module mapped
    return table;
}

} // namespace

void setResources(HINSTANCE instance, const ARX_RESOURCE_TABLE* table)
{
    if (instance == nullptr)
        instance = hostInstance();
    if (table == nullptr)
        givenTables().erase(instance);
    else
        givenTables()[instance] = table;
}

bool findResource(HINSTANCE instance, WORD type, WORD id, ResourceData& out)
{
    const ARX_RESOURCE_TABLE* table = tableOf(instance);
    if (table == nullptr || table->entries == nullptr)
        return false;
    for (DWORD i = 0; i < table->count; ++i) {
        const ARX_RESOURCE& r = table->entries[i];
        if (r.type == type && r.id == id) {
            out = {r.data, r.size};
            return true;
        }
    }
    return false;
}

} // namespace arx::win

namespace {

// What FindResourceW answers: a record that lives as long as the process (a
// handful per dialog opened).
struct FoundResource {
    arx::win::ResourceData data;
};

} // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    if (!IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    arx::win::ResourceData data;
    if (!arx::win::findResource(module, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(type)),
                                static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), data)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    static std::map<const void*, FoundResource> found;
    FoundResource& f = found[data.data];
    f.data = data;
    return reinterpret_cast<HRSRC>(&f);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    (void)module;
    return resource ? const_cast<void*>(reinterpret_cast<FoundResource*>(resource)->data.data) : nullptr;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    (void)module;
    return resource ? static_cast<DWORD>(reinterpret_cast<FoundResource*>(resource)->data.size) : 0;
}

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    void* block = std::malloc(bytes ? bytes : 1);
    if (block != nullptr && (flags & GMEM_ZEROINIT))
        std::memset(block, 0, bytes ? bytes : 1);
    return block;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    std::free(memory);
    return nullptr;
}
