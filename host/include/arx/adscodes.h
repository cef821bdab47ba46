// Result codes and result-buffer value types of the editor's ADS-style calls.
//
// Editor calls (selection sets, result buffers, entity names) answer an int:
// RTNORM when they did what was asked, one of the negative codes otherwise.
// Result-buffer elements carry either a DXF group code (below 5000) or one of
// the RT value types (5000 and up) in their restype.
#pragma once

// Result codes.
enum {
    RTNORM = 5100,   // success
    RTERROR = -5001, // the call could not be carried out (bad arguments, no such set)
    RTCAN = -5002,   // the person cancelled (Escape)
    RTREJ = -5003,   // the request was refused as invalid
    RTFAIL = -5004,  // the link to the editor failed
    RTKWORD = -5005, // a keyword was answered instead of a value
};

// Value types of result-buffer elements.
enum {
    RTNONE = 5000,    // no value
    RTREAL = 5001,    // double
    RTPOINT = 5002,   // 2-D point (x, y of rpoint)
    RTSHORT = 5003,   // short
    RTANG = 5004,     // angle, double
    RTSTR = 5005,     // wide string, owned by the element
    RTENAME = 5006,   // entity name
    RTPICKS = 5007,   // selection-set name
    RTORINT = 5008,   // orientation, double
    RT3DPOINT = 5009, // 3-D point
    RTLONG = 5010,    // 32-bit integer
    RTVOID = 5014,    // blank symbol
    RTLB = 5016,      // list begin
    RTLE = 5017,      // list end
    RTDOTE = 5018,    // dotted pair
    RTNIL = 5019,     // nil
    RTDXF0 = 5020,    // group code 0 inside acutBuildList, where 0 ends the list
    RTT = 5021,       // true
};
