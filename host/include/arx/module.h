// Modules: the messages the host sends a loaded module, the calls a module
// makes about itself, the system registry, and the application registration.
//
// The host loads a module file, calls its DllMain with DLL_PROCESS_ATTACH,
// checks acrxGetApiVersion (arx/rxapiver.h supplies it), and sends
// AcRx::kInitAppMsg to acrxEntryPoint. A module is locked when loaded; it can
// be unloaded only after acrxUnlockApplication. Unloading sends
// AcRx::kUnloadAppMsg, destroys the windows still running its code, removes
// commands it left behind, calls DllMain with DLL_PROCESS_DETACH and closes
// the file.
#pragma once

#include <string>

#include "arx/rx.h"
#include "arx/wintypes.h"

namespace AcRx {

enum AppMsgCode {
    kNullMsg = 0,
    kInitAppMsg = 1,
    kUnloadAppMsg = 2,
    kLoadDwgMsg = 3,
    kUnloadDwgMsg = 4,
    kInvkSubrMsg = 5,
    kCfgMsg = 6,
    kEndMsg = 7,
    kQuitMsg = 8,
    kSaveMsg = 9,
    kDependencyMsg = 10,
    kNoDependencyMsg = 11,
    kOleUnloadAppMsg = 12,
    kPreQuitMsg = 13,
    kInitDialogMsg = 14,
    kEndDialogMsg = 15,
    kSuspendMsg = 16,
};

enum AppRetCode {
    kRetOK = 0,
    kRetError = 3,
};

} // namespace AcRx

// The interface version modules are built against: release 22.0.
#define ACRX_API_VERSION 0x00160000u

namespace arx {

// The handshake answer to a host's challenge (see arx/rxapiver.h); host and
// module compute it alike.
constexpr unsigned apiHandshake(unsigned challenge)
{
    unsigned v = challenge ^ ACRX_API_VERSION;
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

} // namespace arx

// What a module exports, by these names, with C linkage.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#define ARX_EXPORT extern "C" __attribute__((visibility("default")))
using ArxDllMainFunc = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);
using ArxEntryPointFunc = AcRx::AppRetCode (*)(AcRx::AppMsgCode message, void* appId);
using ArxApiVersionFunc = unsigned (*)(unsigned challenge);

// The module behind `appId` (the packet of kInitAppMsg) may be unloaded, or
// not; false for an unknown packet.
bool acrxUnlockApplication(void* appId);
bool acrxLockApplication(void* appId);
// The module works with several open drawings, or not.
bool acrxRegisterAppMDIAware(void* appId);
bool acrxRegisterAppNotMDIAware(void* appId);
// True when the module file of that name (or path) is loaded and locked.
bool acrxApplicationIsLocked(const ACHAR* moduleName);

// A dictionary of run-time objects by name; the dictionary does not own them.
class AcRxDictionary : public AcRxObject {
    ARX_DECLARE_MEMBERS(AcRxDictionary);

public:
    // The object under the key (letter case counts), or null.
    virtual AcRxObject* at(const ACHAR* key) const = 0;
    // Puts the object under the key; answers the object it replaced, or null.
    virtual AcRxObject* atPut(const ACHAR* key, AcRxObject* object) = 0;
    // Removes the key; answers the object that was under it, or null.
    virtual AcRxObject* remove(const ACHAR* key) = 0;
};

// The host's registry of service objects (the command stack is under
// ACRX_COMMAND_DOCK).
AcRxDictionary* acrxSysRegistry();

namespace AcadApp {

enum LoadReasons {
    kOnProxyDetection = 0x01,
    kOnAutoCADStartup = 0x02,
    kOnCommandInvocation = 0x04,
    kOnLoadRequest = 0x08,
    kLoadDisabled = 0x10,
    kTransparentlyLoadable = 0x20,
};

} // namespace AcadApp

// An application's registration: which module file the host loads for it,
// when, and its command groups. The host loads at start-up every module
// registered with kOnAutoCADStartup, unless kLoadDisabled is set too. Kept in the host's configuration folder
// ($XDG_CONFIG_HOME/arxhost/applications, else ~/.config/arxhost/...), one
// section per application name; other applications' sections are kept as
// they are when one is written.
class AcadAppInfo {
public:
    enum ReadErrorStatus {
        kSuccess = 0,
        kParseError = 1,   // the file is not a registration file
        kCannotRead = 2,   // the file exists but cannot be read
        kKeyMissing = 3,   // no registration under this application name
        kNoModuleName = 4, // registered without a module file
    };
    enum class WriteErrorStatus {
        kSuccess = 0,
        kWriteFailed = 1,
    };

    AcadAppInfo() = default;

    void setAppName(const ACHAR* name) { m_appName = name ? name : L""; }
    const ACHAR* appName() const { return m_appName.c_str(); }
    void setModuleName(const ACHAR* path) { m_moduleName = path ? path : L""; }
    const ACHAR* moduleName() const { return m_moduleName.c_str(); }
    void setAppDesc(const ACHAR* description) { m_appDesc = description ? description : L""; }
    const ACHAR* appDesc() const { return m_appDesc.c_str(); }
    void setManaged(bool managed) { m_managed = managed; }
    bool managed() const { return m_managed; }
    void setLoadReason(AcadApp::LoadReasons reason) { m_loadReason = reason; }
    AcadApp::LoadReasons loadReason() const { return m_loadReason; }

    // Reads the registration of appName() into this object.
    ReadErrorStatus readFromRegistry();
    // Writes module, description, managed flag and load reason under
    // appName(), keeping the groups already registered. kWriteFailed, with
    // the file left as it is, when the file exists but cannot be read or is
    // not a registration file.
    WriteErrorStatus writeToRegistry();
    // Adds a command group to the registration (written at once); fails as
    // writeToRegistry does.
    WriteErrorStatus writeGroupNameToRegistry(const ACHAR* group);
    // Removes the registration.
    WriteErrorStatus delFromRegistry();

private:
    std::wstring m_appName;
    std::wstring m_moduleName;
    std::wstring m_appDesc;
    bool m_managed = false;
    AcadApp::LoadReasons m_loadReason = AcadApp::kOnLoadRequest;
};
