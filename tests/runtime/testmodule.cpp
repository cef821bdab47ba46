// A module that misbehaves in one way, chosen when it is built:
// TESTMODULE_LOCKED never unlocks itself; TESTMODULE_OLDVERSION answers an
// interface version the host does not speak.
#include "arx/editor.h"
#include "arx/module.h"

#if TESTMODULE_OLDVERSION
ARX_EXPORT unsigned acrxGetApiVersion(unsigned challenge)
{
    (void)challenge;
    return 0x00150000u;
}
#else
#include "arx/rxapiver.h"
#endif

ARX_EXPORT AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void* packet)
{
    (void)packet;
    if (message == AcRx::kInitAppMsg)
        acutPrintf(L"\ntest module initialised");
    if (message == AcRx::kUnloadAppMsg)
        acutPrintf(L"\ntest module unloading");
    return AcRx::kRetOK;
}
