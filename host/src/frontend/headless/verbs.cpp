// The script verbs of the host itself: drawings, modules, commands, message
// boxes, posted messages and quitting. Other parts register their own verbs
// the same way (seam/frontend.h).
#include "headless/verbs.h"

#include <cwchar>

#include "arx/winuser.h"
#include "editor/editorsys.h"
#include "win/winsys.h"

namespace arx::headless {

namespace {

bool needArgs(ScriptContext& ctx, const ScriptLine& line, std::size_t min, std::size_t max, const wchar_t* usage)
{
    if (line.args.size() < min || line.args.size() > max) {
        ctx.fail(line, std::wstring(L"usage: ") + usage);
        return false;
    }
    return true;
}

bool openLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 1, 1, L"open PATH"))
        return false;
    std::wstring why;
    if (arx::editor::openDrawing(ctx.resolvePath(line, line.args[0]), why) != Acad::eOk) {
        ctx.fail(line, L"cannot open " + line.args[0] + L": " + why);
        return false;
    }
    return true;
}

bool newLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 0, 0, L"new"))
        return false;
    arx::editor::newDocument();
    return true;
}

bool saveLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 0, 0, L"save"))
        return false;
    std::wstring why;
    if (arx::editor::saveDrawing(acDocManagerPtr()->curDocument(), L"", why) != Acad::eOk) {
        ctx.fail(line, L"cannot save: " + why);
        return false;
    }
    return true;
}

bool saveAsLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 1, 1, L"saveas PATH"))
        return false;
    std::wstring why;
    if (arx::editor::saveDrawing(acDocManagerPtr()->curDocument(), ctx.resolvePath(line, line.args[0]), why)
        != Acad::eOk) {
        ctx.fail(line, L"cannot save as " + line.args[0] + L": " + why);
        return false;
    }
    return true;
}

bool loadLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 1, 1, L"load PATH"))
        return false;
    std::wstring why;
    if (arx::editor::loadModule(ctx.resolvePath(line, line.args[0]), why) == arx::editor::LoadResult::kFailed) {
        ctx.fail(line, L"cannot load " + line.args[0] + L": " + why);
        return false;
    }
    return true;
}

bool unloadLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 1, 1, L"unload PATH"))
        return false;
    std::wstring why;
    if (!arx::editor::unloadModule(ctx.resolvePath(line, line.args[0]), why)) {
        ctx.fail(line, L"cannot unload " + line.args[0] + L": " + why);
        return false;
    }
    return true;
}

bool commandLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 1, 1, L"command NAME"))
        return false;
    switch (arx::editor::runCommand(line.args[0])) {
    case Acad::eOk: return true;
    case Acad::eKeyNotFound: ctx.fail(line, L"unknown command \"" + line.args[0] + L"\""); return false;
    case Acad::eNoDocument: ctx.fail(line, L"no drawing is open for \"" + line.args[0] + L"\""); return false;
    default: ctx.fail(line, L"\"" + line.args[0] + L"\" cannot run now"); return false;
    }
}

bool answerLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 1, 1, L"answer OK|Yes|No|Cancel|Abort|Retry|Ignore"))
        return false;
    auto* box = dynamic_cast<MessageBoxModal*>(topModal());
    if (box == nullptr) {
        ctx.fail(line, L"no message box is up");
        return false;
    }
    static const struct {
        const wchar_t* name;
        int id;
    } answers[] = {{L"ok", IDOK},         {L"cancel", IDCANCEL}, {L"abort", IDABORT}, {L"retry", IDRETRY},
                   {L"ignore", IDIGNORE}, {L"yes", IDYES},       {L"no", IDNO}};
    int id = 0;
    for (auto& a : answers)
        if (_wcsicmp(a.name, line.args[0].c_str()) == 0)
            id = a.id;
    if (id == 0) {
        ctx.fail(line, L"no button is called \"" + line.args[0] + L"\": answer OK|Yes|No|Cancel|Abort|Retry|Ignore");
        return false;
    }
    bool offered = false;
    for (int b : box->buttons())
        offered = offered || b == id;
    if (!offered) {
        ctx.fail(line, L"the message box has no " + line.args[0] + L" button");
        return false;
    }
    box->end(id);
    return true;
}

// A message by number (decimal or 0x...), by WM_ name, or by registered name.
bool parseNumber(const std::wstring& text, long long& value)
{
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    value = std::wcstoll(text.c_str(), &end, 0);
    return end != nullptr && *end == 0;
}

bool postLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 2, 4, L"post CLASS MESSAGE [WPARAM [LPARAM]]"))
        return false;
    HWND hwnd = arx::win::findWindowOfClass(line.args[0]);
    if (hwnd == nullptr) {
        ctx.fail(line, L"no window of class \"" + line.args[0] + L"\"");
        return false;
    }
    long long number = 0;
    UINT message = 0;
    if (parseNumber(line.args[1], number)) {
        message = static_cast<UINT>(number);
    } else {
        static const struct {
            const wchar_t* name;
            UINT id;
        } named[] = {{L"WM_CLOSE", WM_CLOSE}, {L"WM_COMMAND", WM_COMMAND}, {L"WM_PAINT", WM_PAINT},
                     {L"WM_USER", WM_USER},   {L"WM_APP", WM_APP},         {L"WM_NULL", WM_NULL}};
        for (auto& n : named)
            if (_wcsicmp(n.name, line.args[1].c_str()) == 0)
                message = n.id;
        if (message == 0 && _wcsicmp(line.args[1].c_str(), L"WM_NULL") != 0)
            message = RegisterWindowMessageW(line.args[1].c_str());
    }
    long long wParam = 0;
    long long lParam = 0;
    if ((line.args.size() > 2 && !parseNumber(line.args[2], wParam))
        || (line.args.size() > 3 && !parseNumber(line.args[3], lParam))) {
        ctx.fail(line, L"WPARAM and LPARAM are numbers");
        return false;
    }
    PostMessageW(hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    return true;
}

bool quitLine(ScriptContext& ctx, const ScriptLine& line)
{
    if (!needArgs(ctx, line, 0, 0, L"quit"))
        return false;
    ctx.requestQuit();
    return true;
}

} // namespace

void registerHostVerbs()
{
    registerScriptVerb({L"open", kTopLevel, &openLine, L"open PATH"});
    registerScriptVerb({L"new", kTopLevel, &newLine, L"new"});
    registerScriptVerb({L"save", kTopLevel, &saveLine, L"save"});
    registerScriptVerb({L"saveas", kTopLevel, &saveAsLine, L"saveas PATH"});
    registerScriptVerb({L"load", kTopLevel, &loadLine, L"load PATH"});
    registerScriptVerb({L"unload", kTopLevel, &unloadLine, L"unload PATH"});
    registerScriptVerb({L"command", kTopLevel, &commandLine, L"command NAME"});
    registerScriptVerb({L"answer", "message box", &answerLine, L"answer OK|Yes|No|Cancel"});
    registerScriptVerb({L"post", kAnyTime, &postLine, L"post CLASS MESSAGE [WPARAM [LPARAM]]"});
    registerScriptVerb({L"quit", kAnyTime, &quitLine, L"quit"});
}

} // namespace arx::headless
