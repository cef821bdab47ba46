// The save-file dialog as the module calls it.
//
// GetSaveFileNameW shows the dialog through the front end and waits for the
// person to choose a path or cancel. Only what a save dialog needs is kept:
// owner, filter list, file-name buffer, default extension and title, and the
// flags below; no hooks, templates or custom filters.
#pragma once

#include "arx/wintypes.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// lStructSize must be one of the platform's sizes (76 and 88 for 32-bit
// modules, 136 and 152 for 64-bit ones) or sizeof(OPENFILENAMEW).
struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Pairs of zero-terminated strings (display text, pattern) closed by an
    // empty string; null for no filter.
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;    // 1-based; 0 takes the first filter
    LPWSTR lpstrFile;      // in: the proposed name; out: the chosen full path
    DWORD nMaxFile;        // units of lpstrFile, terminator included
    LPWSTR lpstrFileTitle; // out: the chosen file's name without its folder
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;    // out: index of the name within lpstrFile
    WORD nFileExtension; // out: index of the extension, 0 when none
    // Added to a name chosen without extension: null adds nothing; an empty
    // string adds the selected filter's extension; otherwise this extension.
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

// Error codes of CommDlgExtendedError.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003

// TRUE when the person chose a file: lpstrFile then holds its full path
// (terminated) and nFileOffset/nFileExtension point into it. FALSE when they
// cancelled, when no answer could come, or on an error (CommDlgExtendedError
// tells which; 0 after a cancel). A chosen path that does not fit nMaxFile
// is refused in the dialog with a message box ("文件名过长"), and the dialog
// comes up again for another choice.
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);

// The error of the last GetSaveFileNameW call, 0 when there was none.
DWORD CommDlgExtendedError();
