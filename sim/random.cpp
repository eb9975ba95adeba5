// The program's own random source: one 32-bit linear congruential state, results 0 to 32767.
#include "sim/sim.h"

static uint32_t s_randomState = 1;

// The double nearest 1/32767; multiplying by it is not the same as dividing by 32767 for 448 results.
static const double kUnitScale = 3.051850947599719e-05;

void SeedRandom(uint32_t seed) { s_randomState = seed; }

int32_t RandomInt() {
    s_randomState = s_randomState * 214013u + 2531011u;
    return int32_t((s_randomState >> 16) & 0x7FFF);
}

double UnitRandom() { return double(RandomInt()) * kUnitScale; }

double SignedUnitRandom() { return 2.0 * UnitRandom() - 1.0; }
