// The host's heap, for memory that crosses the module boundary.
//
// Memory the host hands to a module for it to free (and the other way round)
// comes from acHeapAlloc and goes back through acHeapFree. The heap argument
// names a heap; the host has one, so null (or anything) selects it.
#pragma once

#include <cstddef>

class AcHeap;

// Zero-filled memory of the given size; null when out of memory. A size of 0
// answers a valid, unique block.
void* acHeapAlloc(AcHeap* heap, std::size_t size);
// Frees memory from acHeapAlloc; null is accepted.
void acHeapFree(AcHeap* heap, void* p);
