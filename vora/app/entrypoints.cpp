// The module's exports: the process attach and detach notification, the
// host's application messages, and the version handshake.
#include "app/application.h"

#include <new>

#include "arx/module.h"
#include "arx/rxapiver.h"

ARX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        setModuleGlobals(nullptr, instance);
        setModuleGlobals(new (std::nothrow) arxApplication(instance), instance);
        break;
    case DLL_PROCESS_DETACH:
        delete theApplication();
        setModuleGlobals(nullptr, nullptr);
        break;
    default: break;
    }
    return TRUE;
}

ARX_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void* packet)
{
    arxApplication* app = theApplication();
    if (app == nullptr)
        return AcRx::kRetOK;
    switch (message) {
    case AcRx::kInitAppMsg: app->initApplication(packet); break;
    case AcRx::kUnloadAppMsg: app->unloadApplication(); break;
    default: break;
    }
    return AcRx::kRetOK;
}
