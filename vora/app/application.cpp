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
    GetModuleFileNameW(m_instance, path, MAX_PATH);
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
