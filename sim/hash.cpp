// The state hash: FNV-1a over the exact bits of every number of the simulation.
#include <stdio.h>
#include <string.h>

#include "sim/hash.h"

// A number's bytes from the least significant up, whatever the CPU's byte order, so that equal bits give
// equal hashes on big-endian machines too (and the same hashes as ever on little-endian ones).
static void HashBits(uint64_t* hash, uint64_t bits, int size) {
    for (int i = 0; i < size; ++i, bits >>= 8) {
        *hash ^= bits & 0xFF;
        *hash *= 1099511628211ull;
    }
}

// Field by field, never whole records, so that padding bytes never enter the hash.
static void HashInt(uint64_t* hash, int32_t value) { HashBits(hash, uint32_t(value), sizeof value); }

static void HashDoubles(uint64_t* hash, const double* values, int count) {
    for (int i = 0; i < count; ++i) {
        uint64_t bits = 0;
        memcpy(&bits, &values[i], sizeof bits);
        HashBits(hash, bits, sizeof bits);
    }
}

uint64_t HashGalaxySim(const GalaxySim* sim) {
    uint64_t hash = 14695981039346656037ull;
    if (!sim) {
        return hash;
    }
    HashDoubles(&hash, sim->discAxisU, 3);
    HashDoubles(&hash, sim->discAxisV, 3);
    HashDoubles(&hash, sim->discNormal, 3);
    HashDoubles(&hash, &sim->discRadius, 1);
    HashInt(&hash, sim->galaxyCount);
    HashInt(&hash, sim->encounterSteps);
    HashInt(&hash, sim->frameCount);
    HashDoubles(&hash, &sim->viewAngle, 1);
    for (int32_t j = 0; sim->galaxies && j < sim->galaxyCount; ++j) {
        const Galaxy* galaxy = &sim->galaxies[j];
        HashInt(&hash, galaxy->mass);
        HashInt(&hash, galaxy->starCount);
        HashInt(&hash, galaxy->red);
        HashInt(&hash, galaxy->blue);
        HashInt(&hash, galaxy->green);
        HashDoubles(&hash, galaxy->centre, 3);
        HashDoubles(&hash, galaxy->velocity, 3);
        for (int32_t i = 0; galaxy->stars && i < galaxy->starCount; ++i) {
            HashDoubles(&hash, galaxy->stars[i].position, 3);
            HashDoubles(&hash, galaxy->stars[i].velocity, 3);
        }
    }
    return hash;
}

void PrintFrameHash(int frame, const GalaxySim* sim) {
    printf("%d %016llx\n", frame, (unsigned long long)HashGalaxySim(sim));
}
