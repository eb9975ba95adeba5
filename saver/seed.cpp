// Mixes the clock's second and the process id into the random source's seed.
#include "saver/seed.h"

// Each input goes through a different odd multiplier and the result through a final mix, so that neighbouring
// process ids or seconds never cancel each other out.
uint32_t SaverSeed(uint32_t clockSeconds, uint32_t processId) {
    uint32_t h = clockSeconds * 0x9E3779B1u ^ processId * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}
