// The host's one heap: calloc and free underneath.
#include "arx/heap.h"

#include <cstdlib>

void* acHeapAlloc(AcHeap*, std::size_t size) { return std::calloc(size ? size : 1, 1); }

void acHeapFree(AcHeap*, void* p) { std::free(p); }
