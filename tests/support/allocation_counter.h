// Counts every heap allocation the test program makes: malloc and its kin
// are wrapped at link time (-Wl,--wrap=...) and the global operator new
// forms are replaced by ones that allocate through the wrapped malloc.
#pragma once

#include <cstdint>

// Allocations since the program started.
uint64_t HeapAllocationCount();
