// JSON number texts exactly as cJSON prints them, made without a cJSON node.
//
// The export writes hundreds of thousands of coordinates; cJSON prints each
// number through sprintf and reads it back through sscanf, which makes the
// printing of a large project slower than loading its drawing. The rings of
// the export are therefore formatted here, with cJSON's own rule, and handed
// to cJSON as finished text.
#pragma once

#include <cstddef>
#include <string>

// The longest text writeJsonNumber writes ("-2.2250738585072014e-308" is 24).
constexpr size_t kJsonNumberMax = 32;

// Writes at `at` the text that cJSON 1.7.16's cJSON_PrintUnformatted writes
// for a number node of this value, and answers the end of it (at most
// kJsonNumberMax bytes, no terminator):
// - NaN and the infinities: "null";
// - an integral value of int range: its digits ("%d"), so minus zero is "0"
//   (cJSON 1.7.15, which Debian ships, writes "-0" there: the one value where
//   the two differ);
// - otherwise "%1.15g", unless reading that text back gives a value farther
//   from this one than cJSON's tolerance (DBL_EPSILON relative to the larger
//   magnitude), in which case "%1.17g".
// The decimal point is always ".", whatever the locale.
char* writeJsonNumber(char* at, double value);

// Appends writeJsonNumber's text for the value to `out`.
void appendJsonNumber(std::string& out, double value);
