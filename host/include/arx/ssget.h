// Selection sets: choosing entities of the working drawing, by mode string,
// polygon, filter or the person's picks, and reading the chosen ones back.
//
// acedSSGet's mode string is a sequence of tokens, an optional leading "_"
// (the global, untranslated spelling) first:
//   methods   "X" (the whole drawing: model and paper space, never inside block
//             definitions, no interaction), "W"/"C" (window / crossing box
//             from two points), "WP"/"CP" (window / crossing polygon from a
//             result-buffer list of points), "L" (last entity of the current
//             space), "P" (the previous set), "I" (the implied set, empty in
//             this host), "A"/"F"/"B"/"M"/"G" accepted and treated as an
//             interactive selection; no method at all is interactive too;
//   options   ":$" (pt1 is an array of two prompts: select, then remove),
//             ":S" single selection, "+." point picks only, "+L" the single
//             selection may take the last entity, ":D" duplicates allowed,
//             ":E" everything in the aperture, ":L" reject locked layers,
//             ":C", ":P", ":N", ":U", ":V" accepted, ":K" keywords in pt2
//             go to the keyword callback, ":?" other input goes to the
//             other-input callback.
// An unknown token answers RTERROR. Interactive selection asks the front end
// (a headless script or the desktop) and answers RTCAN when the person
// cancels; every mode answers RTERROR when nothing was selected (also for
// an empty filter result), as the platform does.
//
// Filters are result-buffer lists, implicitly AND-ed: group 0 (entity type by
// its DXF name, such as "LWPOLYLINE,INSERT"), 8 (layer name) with wildcard
// patterns compared without regard to letter case; group -4 "<AND"/"AND>",
// "<OR"/"OR>", "<NOT"/"NOT>" (one operand), "<XOR"/"XOR>" (two operands), in
// any letter case and nested. A filter with another group code, or with
// unbalanced or misfilled groups, answers RTERROR.
#pragma once

#include <cstdint>

#include "arx/resbuf.h"

// Callbacks installed for the next interactive selection: given what the
// person typed, they answer a list for the editor (or null).
using SelectionInputCallback = resbuf* (*)(const wchar_t* input);

int acedSSGet(const wchar_t* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss);

// Frees a set; RTERROR when the name names no live set.
int acedSSFree(const ads_name ss);

// Number of entities in the set; RTERROR for a name that names no set.
int acedSSLength(const ads_name ss, std::int32_t* length);

// The entity name at index i (from 0); RTERROR for a bad set or index.
int acedSSName(const ads_name ss, std::int32_t i, ads_name entity);

// With ss null: makes a new set holding entity (or nothing when entity is
// null) into result. With ss a set: adds entity to it (duplicates are not
// added twice) and copies ss into result. RTERROR for a bad name.
int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result);

// Removes entity from the set; RTERROR when it was not in it.
int acedSSDel(const ads_name entity, const ads_name ss);

// Installs the callbacks the next selection with ":K" / ":?" consults; null
// removes one. Answer the previous callback.
SelectionInputCallback acedSSSetKwordCallbackPtr(SelectionInputCallback callback);
SelectionInputCallback acedSSSetOtherCallbackPtr(SelectionInputCallback callback);
SelectionInputCallback acedSSGetKwordCallbackPtr();
SelectionInputCallback acedSSGetOtherCallbackPtr();
