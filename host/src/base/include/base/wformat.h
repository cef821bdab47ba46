// The host's wide formatting into a whole string, with the platform's reading
// of wide formats that arx/wstr.h describes: what acutPrintf and the wide
// printf family of arx/wstr.h are built on.
#pragma once

#include <cstdarg>
#include <string>

// The whole formatted text.
std::wstring arxFormatW(const wchar_t* format, ...);
std::wstring arxVFormatW(const wchar_t* format, std::va_list args);
