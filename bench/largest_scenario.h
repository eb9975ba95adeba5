// The largest scenario the program can meet, built from a generated one, for the benchmarks.
#pragma once

#include <stdlib.h>

#include "sim/sim.h"

enum { kLargestGalaxies = 4, kLargestStars = 1499 };

// A generated four-galaxy scenario whose star arrays are filled up to the largest size.
static inline void MakeLargestScenario() {
    // The first draw decides the count: 4 when its remainder by 5 is 4.
    for (uint32_t seed = 1;; ++seed) {
        SeedRandom(seed);
        if (RandomInt() % 5 == 4) {
            SeedRandom(seed);
            break;
        }
    }
    CreateGalaxySim();
    for (int32_t j = 0; j < g_sim->galaxyCount; ++j) {
        Galaxy* g = &g_sim->galaxies[j];
        Star* stars = static_cast<Star*>(malloc(sizeof(Star) * kLargestStars));
        for (int32_t i = 0; i < kLargestStars; ++i) stars[i] = g->stars[i % g->starCount];
        free(g->stars);
        g->stars = stars;
        g->starCount = kLargestStars;
    }
}
