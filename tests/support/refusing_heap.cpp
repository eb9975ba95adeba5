// The wrapped allocators: each counts, and the one chosen returns null.
#include "tests/support/refusing_heap.h"

#include <stdlib.h>

// Routes malloc, calloc and realloc through one shared check, which counts each request, remembers
// the largest and decides whether the caller gets null or the real allocator's block.
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* block, size_t size);

int g_heapFailAfter = -1;
int g_heapAllocations = 0;
size_t g_heapLargest = 0;

static bool Refuse(size_t size) {
    ++g_heapAllocations;
    if (size > g_heapLargest) g_heapLargest = size;
    if (g_heapFailAfter < 0) return false;
    // Started at 1, this lets one request pass, refuses the next and stops at -1, which refuses
    // none.
    return g_heapFailAfter-- == 0;
}

extern "C" void* __wrap_malloc(size_t size) { return Refuse(size) ? nullptr : __real_malloc(size); }
extern "C" void* __wrap_calloc(size_t count, size_t size) {
    return Refuse(count * size) ? nullptr : __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* block, size_t size) {
    return Refuse(size) ? nullptr : __real_realloc(block, size);
}
