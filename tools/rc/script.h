// A resource script read into plain descriptions: the dialogs (DIALOGEX with
// their controls) and the icons it declares, with the files it read.
//
// The reader takes the statements the module's script uses and nothing more:
// `#define NAME NUMBER`, `#include "header"` of such lines, comments, DIALOGEX
// with STYLE, EXSTYLE, CAPTION and FONT, the controls GROUPBOX, LTEXT, RTEXT,
// CTEXT, EDITTEXT, PUSHBUTTON, DEFPUSHBUTTON and CONTROL, and ICON. Anything
// else is an error, reported at its file and line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arxrc {

// One control, with its style as the script's statement makes it (the
// statement's default styles, WS_CHILD | WS_VISIBLE, then the script's own
// terms, NOT clearing).
struct Control {
    std::u16string text;
    std::uint32_t id = 0; // -1 (IDC_STATIC) as 0xFFFFFFFF
    // The predefined class number (0x0080 button, 0x0081 edit, 0x0082 static,
    // 0x0083 list box, 0x0084 scroll bar, 0x0085 combo box), or 0 with the
    // class by name.
    std::uint16_t classOrdinal = 0;
    std::u16string className;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t helpId = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    std::uint16_t id = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t helpId = 0;
    // WS_POPUP | WS_BORDER | WS_SYSMENU unless STYLE replaces it; CAPTION adds
    // WS_CAPTION, FONT adds DS_SETFONT.
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::u16string caption;
    bool hasFont = false;
    std::uint16_t pointSize = 0;
    std::uint16_t weight = 0; // 0 when the FONT statement leaves it out
    std::uint8_t italic = 0;  // 0 when left out
    std::uint8_t charset = 1; // DEFAULT_CHARSET when left out
    std::u16string typeface;
    std::vector<Control> controls;
};

// One image of an icon file: its directory entry and its bytes.
struct IconImage {
    std::uint8_t width = 0, height = 0, colorCount = 0, reserved = 0;
    std::uint16_t planes = 0, bitCount = 0;
    std::vector<std::uint8_t> bytes;
};

struct Icon {
    std::uint16_t id = 0;
    std::vector<IconImage> images;
};

// What a script holds, in the order the script declares it.
struct Script {
    std::vector<Dialog> dialogs;
    std::vector<Icon> icons;
    // Which came first: for each resource, true for a dialog (the next of
    // `dialogs`), false for an icon.
    std::vector<bool> order;
    // Every file read: the script, its headers and icon files.
    std::vector<std::string> inputs;
};

struct Diagnostic {
    std::string file;
    int line = 0;
    std::string message;
};

// Reads the UTF-8 script at `path` (a byte-order mark is allowed). False with
// `error` set at the first fault.
[[nodiscard]] bool readScript(const std::string& path, Script& out, Diagnostic& error);

} // namespace arxrc
