// Checking and writing the application registration "vora".
#include "app/registration.h"

#include "arx/module.h"
#include "arx/wstr.h"

void registerAppInfo(const wchar_t* modulePath)
{
    AcadAppInfo info;
    info.setAppName(L"vora");
    info.setModuleName(modulePath);
    info.setAppDesc(L"arx spatial extension");
    info.setManaged(0);
    info.setLoadReason(AcadApp::kOnAutoCADStartup);
    info.writeToRegistry();
    info.writeGroupNameToRegistry(L"vora");
}

void checkRegistration(const wchar_t* modulePath)
{
    AcadAppInfo info;
    info.setAppName(L"vora");
    const AcadAppInfo::ReadErrorStatus status = info.readFromRegistry();
    if (status == AcadAppInfo::kKeyMissing
        || (status == AcadAppInfo::kSuccess && _wcsicmp(info.moduleName(), modulePath) != 0))
        registerAppInfo(modulePath);
}
