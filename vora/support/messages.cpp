// The message helpers: command line, warning boxes, debugger output.
#include "support/messages.h"

#include <cstdarg>
#include <cwchar>

#include "arx/afx.h"
#include "arx/editor.h"
#include "arx/wstr.h"

namespace {

constexpr std::size_t kDebugBufferUnits = 4096;
constexpr std::size_t kBoxTextUnits = 1024;

// One buffer for the module: everything runs on the user-interface thread.
wchar_t debugBuffer[kDebugBufferUnits];

} // namespace

void printStatus(Acad::ErrorStatus status)
{
    if (status == Acad::eOk)
        return;
    acutPrintf(L"\nARX 错误: %s", acadErrorStatusText(status));
}

void reportStatusBox(Acad::ErrorStatus status, const wchar_t* text)
{
    if (status == Acad::eOk)
        return;
    wchar_t message[kBoxTextUnits];
    std::wmemset(message, 0, kBoxTextUnits);
    if (text != nullptr && *text != L'\0')
        _snwprintf(message, kBoxTextUnits, L"%s 错误: %s", text, acadErrorStatusText(status));
    else
        _snwprintf(message, kBoxTextUnits, L"ARX 错误: %s", acadErrorStatusText(status));
    message[kBoxTextUnits - 1] = L'\0';
    showWarning(message);
}

void showWarning(const wchar_t* text) { AfxMessageBox(text, MB_ICONEXCLAMATION, 0); }

void debugPrint(const wchar_t* format, ...)
{
    std::wmemset(debugBuffer, 0, kDebugBufferUnits);
    std::va_list args;
    va_start(args, format);
    _vsnwprintf(debugBuffer, kDebugBufferUnits, format, args);
    va_end(args);
    debugBuffer[kDebugBufferUnits - 1] = L'\0';
    OutputDebugStringW(debugBuffer);
}
