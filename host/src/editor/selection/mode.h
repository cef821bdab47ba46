// acedSSGet's mode string, parsed into a method and its options.
#pragma once

#include <string_view>

namespace arx::selection {

enum class Method {
    Interactive,     // no method letter, or one of A, B, M, F, G: ask the person
    All,             // "X"
    Window,          // "W": two corner points
    Crossing,        // "C": two corner points
    WindowPolygon,   // "WP": a point list
    CrossingPolygon, // "CP": a point list
    Last,            // "L"
    Previous,        // "P"
    Implied,         // "I"
    Point,           // no mode string and a point: the entity under the point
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
    bool optionC = false;          // ":C", accepted, no effect here
    bool optionP = false;          // ":P", accepted, no effect here
    bool nested = false;           // ":N", accepted, no effect here
    bool subentities = false;      // ":U", ":V", accepted, no effect here
    bool nongeometric = false;     // "#", accepted, no effect here
};

// Parses a mode string. A leading "_" and "_" before a method are the
// global spelling and change nothing; letters are read without regard to
// case. False for an unknown token and for two methods in one string; an
// empty string is an interactive selection, and so is null (acedSSGet
// makes null with a point a pick at that point).
[[nodiscard]] bool parseMode(const wchar_t* text, Mode& mode);

} // namespace arx::selection
