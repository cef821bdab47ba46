// The platform's basic value and handle types, as the module spells them.
//
// Handles are pointers to distinct incomplete structures, so a window handle
// cannot be passed where an instance handle is expected. Integer widths follow
// the platform's 64-bit data model (LONG and DWORD are 32 bits, the pointer
// sized LONG_PTR/WPARAM/LPARAM/LRESULT follow the pointer).
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = unsigned char;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using WCHAR = wchar_t;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPCCH = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPCWCH = const wchar_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBOOL = BOOL*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

#define ARX_DECLARE_HANDLE(name)                                                                                       \
    struct name##__;                                                                                                   \
    using name = name##__*
ARX_DECLARE_HANDLE(HWND);
ARX_DECLARE_HANDLE(HINSTANCE);
ARX_DECLARE_HANDLE(HICON);
ARX_DECLARE_HANDLE(HMENU);
ARX_DECLARE_HANDLE(HBRUSH);
ARX_DECLARE_HANDLE(HFONT);
ARX_DECLARE_HANDLE(HPEN);
ARX_DECLARE_HANDLE(HBITMAP);
ARX_DECLARE_HANDLE(HDC);
#undef ARX_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void*;

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// Left and top inside, right and bottom just outside.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

inline WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xffff); }
inline WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xffff); }
inline DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }
