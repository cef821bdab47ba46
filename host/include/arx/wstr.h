// The platform's wide-string helpers that the C library here lacks or spells
// differently: the wide printf family, case-blind comparison, opening a file by
// a wide path, UTF-8 conversion (WideCharToMultiByte) and debugger output.
//
// The wide formats keep the platform's reading: in a wide format "%s" and "%c"
// take a wide string and a wide character, "%S", "%hs" and "%hc" a narrow
// one; "%ls" and "%lc" are wide as well. Conversions understood: %s %c %d %i
// %u %x %X %o %f %F %e %E %g %G %p %%, with the flags "-+ #0", a width and a
// precision (either may be "*"), and the size prefixes h, l, ll, I64, z and j.
// An unknown conversion is copied to the output as written.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

#include "arx/wintypes.h"

// Formats into `buffer` of `count` units. When the text and its terminator fit,
// writes both and answers the text's length; when only the text fits exactly,
// writes it without a terminator and answers its length; when it does not fit,
// writes the first `count` units, no terminator, and answers -1.
int _snwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);
int _vsnwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, std::va_list args);

// Formats into `buffer` of `size` units, always terminated. Answers the length,
// or -1 with an empty buffer when the text does not fit (nothing is cut).
int swprintf_s(wchar_t* buffer, std::size_t size, const wchar_t* format, ...);
int vswprintf_s(wchar_t* buffer, std::size_t size, const wchar_t* format, std::va_list args);

// The length the formatted text would have, terminator not counted.
int _scwprintf(const wchar_t* format, ...);
int _vscwprintf(const wchar_t* format, std::va_list args);

// Compares without regard to letter case, as in the platform's "C" locale:
// the ASCII letters folded to lower case, whatever the process's locale.
// Negative, zero or positive like wcscmp.
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count);

// fopen with a wide path and mode; the path is passed on as UTF-8. A
// ", ccs=..." part of the mode is accepted and ignored: files are bytes.
std::FILE* _wfopen(const wchar_t* path, const wchar_t* mode);

// Code pages: only UTF-8 is provided.
#define CP_UTF8 65001u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define MB_ERR_INVALID_CHARS 0x00000008u

#define ERROR_SUCCESS 0u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_FLAGS 1004u
#define ERROR_NO_UNICODE_TRANSLATION 1113u

// Wide text to UTF-8. `wideCount` -1 means up to and including the
// terminator. With `outSize` 0 answers the number of bytes needed and writes
// nothing. Otherwise writes whole characters only: when the output does not
// fit, answers 0, writes nothing past the last whole character and sets the
// last error to ERROR_INSUFFICIENT_BUFFER. A wide value that is no character
// (a lone surrogate, above U+10FFFF) becomes U+FFFD, or fails the call with
// ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS. Only CP_UTF8 is
// accepted; `defaultChar` and `usedDefault` must be null for it.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR out, int outSize,
                        LPCCH defaultChar, LPBOOL usedDefault);

// UTF-8 to wide text; the same rules the other way. A malformed byte sequence
// becomes U+FFFD, or fails the call under MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH bytes, int byteCount, LPWSTR out, int outSize);

// The calling thread's last error, set by the calls above that say so.
DWORD GetLastError();
void SetLastError(DWORD error);

// Writes text to the debugger output: the host's debug log. Nothing reaches
// the person at the screen. When the environment names a file in
// ARX_DEBUG_LOG, each text is also appended to it as UTF-8.
void OutputDebugStringW(LPCWSTR text);
