// The binary resources of a script as the platform's resource compiler lays
// them out, and the C++ source that links them into a module as its exported
// resource table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script.h"

namespace arxrc {

struct Resource {
    std::uint16_t type; // 5 dialog, 3 icon image, 14 icon group
    std::uint16_t id;
    std::vector<std::uint8_t> bytes;
};

// An extended dialog template (DLGTEMPLATEEX): little-endian, the header, the
// font when the style has DS_SETFONT, then each item (DLGITEMTEMPLATEEX)
// aligned to 4 bytes from the template's start, its class as 0xFFFF and the
// class number or as a string, its text, and no creation data.
std::vector<std::uint8_t> dialogTemplate(const Dialog& dialog);

// The script's resources in its order. A dialog is one RT_DIALOG entry; an
// icon is one RT_ICON entry per image, numbered from 1 across the script, and
// then its RT_GROUP_ICON directory of 14-byte entries naming those numbers.
// Where an icon file's directory leaves planes or bit count 0, the image's
// bitmap header gives them.
std::vector<Resource> resources(const Script& script);

// A C++ source defining `arxResources` over the resources, with a first line
// naming the script it came from.
std::string cppSource(const std::vector<Resource>& resources, const std::string& scriptName);

} // namespace arxrc
