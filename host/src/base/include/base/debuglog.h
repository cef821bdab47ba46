// The host's debug log as tests read it: what OutputDebugStringW wrote.
#pragma once

#include <string>

namespace arx {

// Everything written with OutputDebugStringW since the start or the last
// clear, in order.
const std::wstring& debugLog();
void clearDebugLog();

} // namespace arx
