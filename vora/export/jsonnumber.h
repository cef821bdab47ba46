// JSON number texts exactly as cJSON prints them, made without a cJSON node.
//
// The export writes hundreds of thousands of coordinates; cJSON prints each
// number through sprintf and reads it back through sscanf, which makes the
// printing of a large project slower than loading its drawing. The rings of
// the export are therefore formatted here, with cJSON's own rule, and handed
// to cJSON as finished text.
#pragma once

#include <string>

// Appends the text that cJSON_PrintUnformatted writes for a number node of
// this value (cJSON 1.7.15's rule):
// - NaN and the infinities: "null";
// - otherwise "%1.15g" (so an integer of int range prints as its digits, and
//   minus zero as "-0"), unless reading that text back gives a value farther
//   from this one than cJSON's tolerance (DBL_EPSILON relative to the larger
//   magnitude), in which case "%1.17g".
// The decimal point is always ".", whatever the locale.
void appendJsonNumber(std::string& out, double value);
