// Result buffers: the editor's linked lists of typed values.
//
// A result buffer is one element of a singly linked list: a type (a DXF group
// code or an RT value type, see adscodes.h) and a value. Lists are made with
// acutNewRb or acutBuildList and released with acutRelRb, which also frees the
// strings the elements own.
#pragma once

#include <cstdint>

#include "arx/adscodes.h"
#include "arx/adsdef.h"

struct ads_binary {
    short clen;
    char* buf;
};

union ads_u_val {
    ads_real rreal;
    ads_point rpoint;
    short rint;
    wchar_t* rstring;
    std::int64_t rlname[2];
    std::int32_t rlong;
    std::int64_t mnInt64;
    ads_binary rbinary;
    unsigned char ihandle[8];
};

struct resbuf {
    resbuf* rbnext;
    short restype;
    ads_u_val resval;
};

// A new element of the given type with a zeroed value and no successor; null
// when out of memory. A string element's rstring starts null; set it to memory
// from acutNewString (or any new[] wchar_t) and acutRelRb frees it.
resbuf* acutNewRb(int type);

// Releases the whole list starting at rb, with the strings and binary chunks
// its elements own. Null is accepted. Answers RTNORM.
int acutRelRb(resbuf* rb);

// Builds a list from pairs of (type, value), ended by a type of 0. The value's
// C type follows the type: RTSTR and the string group codes take
// const wchar_t*; RTREAL, RTANG, RTORINT and the real group codes take double;
// RTSHORT and the 16-bit group codes take int; RTLONG and 90..99 take int32;
// RTPOINT, RT3DPOINT and the point group codes take const double*
// (ads_point); RTENAME, RTPICKS and -1/-2 take const int64_t* (ads_name);
// RTLB, RTLE, RTDOTE, RTNIL, RTT, RTVOID and RTNONE take none. Group code 0
// is written RTDXF0 (the element gets restype 0). Strings are copied.
// Null when out of memory or on a type it does not know (nothing leaks).
resbuf* acutBuildList(int type, ...);

// A copy of a wide string in memory that acutRelRb may free; null for null.
wchar_t* acutNewString(const wchar_t* text);
