// A C heap that refuses a chosen allocation: link with -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc.
#pragma once

#include <stddef.h>

// The n-th allocation from now on (0 for the next) fails; -1 refuses none.
extern int g_heapFailAfter;
// Allocations asked for since it was last set to 0.
extern int g_heapAllocations;
// The largest block asked for since it was last set to 0.
extern size_t g_heapLargest;
