// One source that includes the header named by PROBE_HEADER, compiled with a
// target's include folders to show what that target can and cannot include.
#include PROBE_HEADER
