// acedSSGet's mode string, parsed into a method and its options.
#pragma once

#include <string_view>

namespace arx::selection {

enum class Method {
    Interactive, // no method letter, or one of A, B, M, F, G: ask the person
    All,         // "X"
    Window,      // "W": two corner points
    Crossing,    // "C": two corner points
    WindowPolygon,   // "WP": a point list
    CrossingPolygon, // "CP": a point list
    Last,        // "L"
    Previous,    // "P"
    Implied,     // "I"
};

struct Mode {
    Method method = Method::Interactive;
    bool prompts = false;          // ":$"
    bool single = false;           // ":S"
    bool pointsOnly = false;       // "+."
    bool singleAllowsLast = false; // "+L"
    bool duplicates = false;       // ":D"
    bool everything = false;       // ":E"
    bool rejectLocked = false;     // ":L"
    bool keywords = false;         // ":K"
    bool otherInput = false;       // ":?"
    bool optionC = false;          // ":C"
    bool optionP = false;          // ":P"
    bool noHighlight = false;      // ":N", ":U", ":V" and "#" are accepted and kept here
};

// Parses a mode string. A leading "_" and "_" before a method are the
// global spelling and change nothing; letters are read without regard to
// case. False for an unknown token, for two methods in one string, and for
// null; an empty string is an interactive selection.
[[nodiscard]] bool parseMode(const wchar_t* text, Mode& mode);

} // namespace arx::selection
