// The editor's name and point types: ads_name, ads_point, ads_real.
#pragma once

#include <cstdint>

using ads_real = double;
using ads_point = ads_real[3];

// A name of a selection set or of an entity: two words, each 64 bits wide so
// that the type is the same size on every platform the host runs on. Neither
// word ever holds a pointer, so a stale name can be recognised and refused
// instead of being followed:
//   selection set: { set serial (>= 1, never reused in a process), 0 }
//   entity:        { database serial (>= 1, never reused), entity handle (>= 1) }
// Both words 0 is the null name. Only the host mints names; a module copies
// and compares them but never builds one itself.
using ads_name = std::int64_t[2];

// Copies a name word by word.
inline void ads_name_set(const ads_name from, ads_name to)
{
    to[0] = from[0];
    to[1] = from[1];
}
inline void ads_name_clear(ads_name name) { name[0] = name[1] = 0; }
inline bool ads_name_nil(const ads_name name) { return name[0] == 0 && name[1] == 0; }
inline bool ads_name_equal(const ads_name a, const ads_name b) { return a[0] == b[0] && a[1] == b[1]; }
