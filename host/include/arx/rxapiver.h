// The module's half of the host's version handshake, acrxGetApiVersion.
//
// Include in exactly one source file of a module: it defines the export.
// The first call answers the API version the module was built against
// (ACRX_API_VERSION, release 22.0); every later call answers the handshake
// value for the host's challenge, which tells the host that the module was
// built with this interface and not merely one with the same version number.
#pragma once

#include "arx/module.h"

ARX_EXPORT unsigned acrxGetApiVersion(unsigned challenge)
{
    static bool versionAnswered = false;
    if (!versionAnswered) {
        versionAnswered = true;
        return ACRX_API_VERSION;
    }
    return arx::apiHandshake(challenge);
}
