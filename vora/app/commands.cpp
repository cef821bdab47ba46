// The command table, its registration with the host's command stack, and
// the command functions.
#include "app/commands.h"

#include "app/application.h"
#include "app/openers.h"
#include "arx/editor.h"
#include "arx/module.h"
#include "store/projectstore.h"

#ifndef VORA_VERSION
#define VORA_VERSION "0.0.0"
#endif

namespace {

constexpr const wchar_t* kCommandGroup = L"vora";

AcEdCommandStack* commandStack() { return AcEdCommandStack::cast(acrxSysRegistry()->at(ACRX_COMMAND_DOCK)); }

} // namespace

// voraAbout only prints, touches no drawing and is useful with none open, so
// it runs in the application context like the dialog commands.
const CommandEntry kCommandTable[] = {
    {L"voraProject", ACRX_CMD_SESSION, &voraProject},
    {L"voraPanel", ACRX_CMD_SESSION, &voraPanel},
    {L"voraAbout", ACRX_CMD_SESSION, &voraAbout},
    {L"voraCleanup", ACRX_CMD_MODAL, &voraCleanup},
};
const int kCommandCount = sizeof kCommandTable / sizeof kCommandTable[0];

void registerCommands()
{
    for (const CommandEntry& row : kCommandTable) {
        AcEdCommandStack* stack = commandStack();
        if (stack == nullptr)
            continue;
        stack->addCommand(kCommandGroup, row.name, row.name, row.flags, row.function, nullptr, -1,
                          AcRxResourceInstance::empty, nullptr);
    }
}

void unregisterCommands()
{
    for (const CommandEntry& row : kCommandTable) {
        if (AcEdCommandStack* stack = commandStack())
            stack->removeCmd(kCommandGroup, row.name);
    }
    if (AcEdCommandStack* stack = commandStack())
        stack->removeGroup(kCommandGroup);
}

void voraProject() { openProjectDialog(nullptr); }

void voraPanel()
{
    if (arxApplication* app = theApplication())
        app->showPaletteSet();
}

void voraAbout()
{
    acutPrintf(L"\nvora2018 空间数据扩展 %s (arx spatial extension)", L"" VORA_VERSION);
    acutPrintf(L"\n为建筑编码系统记录项目信息、项目范围线和单体范围线, 并生成 JSON 数据包.");
    acutPrintf(L"\n命令:");
    static const struct {
        const wchar_t* name;
        const wchar_t* what;
    } lines[] = {
        {L"voraProject", L"项目信息"},
        {L"voraPanel", L"空间数据面板"},
        {L"voraCleanup", L"清理图中的空间数据"},
        {L"voraAbout", L"关于本模块"},
    };
    for (const auto& line : lines)
        acutPrintf(L"\n  %-12s %s", line.name, line.what);
    acutPrintf(L"\n");
}

void voraCleanup()
{
    AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
    if (database != nullptr && removeStore(database))
        acutPrintf(L"清理成功.\n");
    else
        acutPrintf(L"清理失败.\n");
}
