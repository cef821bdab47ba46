// Selection sets: choosing entities of the working drawing, by mode string,
// polygon, filter or the person's picks, and reading the chosen ones back.
//
// acedSSGet's mode string is a sequence of tokens, an optional leading "_"
// (the global, untranslated spelling) first; letters in any case:
//   methods   "X" (the whole drawing: model and paper space, never inside block
//             definitions, no interaction), "W"/"C" (window / crossing box
//             from two points), "WP"/"CP" (window / crossing polygon from a
//             result-buffer list of points, closed by the host), "L" (last
//             entity of the current space), "P" (the previous set), "I" (the
//             implied set, empty in this host), "A"/"F"/"B"/"M"/"G" accepted
//             and treated as an interactive selection; no method at all is
//             interactive too, and so is a null mode string, except that null
//             with a point in pt1 picks the entity under that point;
//   options   ":$" (pt1 is an array of two prompts: select, then remove; a
//             null one keeps the editor's own), ":S" single selection (the
//             first pick that finds something ends it), "+." point picks
//             only (no whole layer), "+L" a single selection may take "Last",
//             ":D" duplicates allowed, ":L" picks on locked layers passed
//             over, ":K" words matching the keyword list in pt2 go to the
//             keyword callback, ":?" other typed words go to the other-input
//             callback; ":E", ":C", ":P", ":N", ":U", ":V" and "#" are
//             accepted and change nothing here.
// An unknown token answers RTERROR. Interactive selection asks the front end
// (a headless script or the desktop) and answers RTCAN when the person
// cancels; every mode answers RTERROR when nothing was selected (also for
// an empty filter result), as the platform does. docs/selection.md has the
// whole story.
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

// Callbacks installed for interactive selections: given what the person
// typed, they answer a list for the editor (or null), which the editor
// releases: a selection set (RTPICKS; the editor takes it over and frees it)
// or entity names (RTENAME) join the selection, a string (RTSTR) is shown.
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

// Installs the callbacks that selections with ":K" / ":?" consult when a
// word is typed; null removes one. Answer the previous callback.
SelectionInputCallback acedSSSetKwordCallbackPtr(SelectionInputCallback callback);
SelectionInputCallback acedSSSetOtherCallbackPtr(SelectionInputCallback callback);
SelectionInputCallback acedSSGetKwordCallbackPtr();
SelectionInputCallback acedSSGetOtherCallbackPtr();
