// Dialog templates: the binary extended template (DLGTEMPLATEEX and its
// DLGITEMTEMPLATEEX items, as resource compilers write it) decoded into a
// plain description before any window exists. Host-internal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arx/wintypes.h"

namespace arx::win {

// One control of a template; position and size in dialog units.
struct DialogItem {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    int id = 0;
    // The window class by name; the platform's predefined class numbers
    // (0x0080 button ... 0x0085 combo box) become their names.
    std::wstring className;
    std::wstring text;
    int textResource = 0; // a resource number given instead of text (an icon's), else 0
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    std::wstring menu;
    std::wstring className; // empty: the dialog class
    std::wstring caption;
    int pointSize = 0; // with the font fields below, when style has DS_SETFONT
    int weight = 0;
    bool italic = false;
    int charset = 0;
    std::wstring typeface;
    std::vector<DialogItem> items;
};

// Decodes an extended template (signature 0xFFFF, version 1). False with
// `error` set for anything else, or for data that ends early.
[[nodiscard]] bool decodeDialogTemplate(const void* data, std::size_t size, DialogTemplate& out, std::string& error);

} // namespace arx::win
