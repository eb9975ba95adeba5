// Seeds chosen backwards through the generator, so that a chosen draw comes out with a chosen result.
#pragma once

#include <stdint.h>

// The inverse of an odd number modulo 2^32, by Newton's iteration.
inline uint32_t InverseMod32(uint32_t a) {
    uint32_t x = a;
    for (int i = 0; i < 5; ++i) x *= 2u - a * x;
    return x;
}

// The seed after which the n-th RandomInt (1 for the first) returns k; `low` fills the state's low bits.
inline uint32_t SeedForResult(int32_t k, int n, uint32_t low = 0) {
    uint32_t target = (uint32_t(k) << 16) | (low & 0xFFFF);
    for (int i = 0; i < n; ++i) target = (target - 2531011u) * InverseMod32(214013u);
    return target;
}
