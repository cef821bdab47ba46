// The application object's set-up and take-down, in the host's order.
#include "app/application.h"

#include <cwchar>

#include "app/commands.h"
#include "app/menu.h"
#include "app/registration.h"
#include "arx/module.h"
#include "arx/winuser.h"

namespace {

arxApplication* application = nullptr;
HINSTANCE instanceHandle = nullptr;

} // namespace

arxApplication* theApplication() { return application; }
HINSTANCE moduleInstance() { return instanceHandle; }

void setModuleGlobals(arxApplication* app, HINSTANCE instance)
{
    application = app;
    instanceHandle = instance;
}

arxApplication::arxApplication(HINSTANCE instance) : m_instance(instance) {}

arxApplication::~arxApplication() = default;

int arxApplication::initApplication(void* packet)
{
    acrxUnlockApplication(packet);
    acrxRegisterAppMDIAware(packet);

    wchar_t path[MAX_PATH];
    std::wmemset(path, 0, MAX_PATH);
    const DWORD length = GetModuleFileNameW(m_instance, path, MAX_PATH);
    // A path cut short by the buffer (or none at all) names no file: written
    // into the registration it would send the host's start-up loading to
    // nothing, so the registration is left as it is.
    if (length > 0 && length < MAX_PATH)
        checkRegistration(path);

    registerCommands();
    createMessageWindow();
    installMenu();
    return 0;
}

int arxApplication::unloadApplication()
{
    destroyMessageWindow();
    destroyPaletteSet();
    unregisterCommands();
    return 0;
}
