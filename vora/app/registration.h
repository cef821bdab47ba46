// The module's application registration with the host.
#pragma once

// Reads the registration "vora" and rewrites it when it is missing, or when
// it names a module file other than `modulePath` (letter case ignored). Any
// other read failure leaves it alone. Nothing is reported.
void checkRegistration(const wchar_t* modulePath);

// Writes the registration: this module file, its description, native, loaded
// when the host starts, command group "vora".
void registerAppInfo(const wchar_t* modulePath);
