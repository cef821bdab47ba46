// The module's four commands in the host's command group "vora".
#pragma once

#include <cstdint>

struct CommandEntry {
    const wchar_t* name;
    std::int32_t flags;
    void (*function)();
};

// The command table in registration order.
extern const CommandEntry kCommandTable[];
extern const int kCommandCount;

// Adds every command of the table to the host's command stack; removes them
// and the group again. Results are ignored.
void registerCommands();
void unregisterCommands();

void voraProject();
void voraPanel();
void voraAbout();
void voraCleanup();
