// Reporting a failing host status, warning boxes and debugger output.
//
// User-visible texts are fixed; only the host's own text for a status is
// put in. None of these answers anything a caller looks at.
#pragma once

#include "arx/status.h"

// Nothing for eOk; otherwise "\nARX 错误: <status text>" on the command line.
void printStatus(Acad::ErrorStatus status);

// Nothing for eOk; otherwise a warning box with "<text> 错误: <status text>",
// or "ARX 错误: <status text>" when `text` is null or empty.
void reportStatusBox(Acad::ErrorStatus status, const wchar_t* text);

// The framework's message box with the exclamation icon and an OK button;
// returns when the person has closed it.
void showWarning(const wchar_t* text);

// Formats with the wide printf rules into a buffer of 4096 characters (the
// text is cut at 4095) and writes it to the debugger output.
void debugPrint(const wchar_t* format, ...);
