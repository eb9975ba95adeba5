// hash-probe: the state hash of chosen frames of one seed, as galaxy-frames --hash prints them.
// Usage: hash-probe SEED [FRAME...]   (frames 1, 400, 801 and 802 by default; in rising order)
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "sim/hash.h"
#include "sim/sim.h"

enum { kMaxFrames = 64 };

// Decimal digits only, up to max. The number is read in 64 bits: where an unsigned long has 32 (32-bit CPUs,
// Windows), strtoul would turn a seed past 4294967295 into 4294967295 itself.
static int ParseNumber(const char* text, unsigned long long max, unsigned long long* value) {
    if (*text < '0' || *text > '9') return 0;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = strtoull(text, &end, 10);
    if (errno || *end || parsed > max) return 0;
    *value = parsed;
    return 1;
}

int main(int argc, char** argv) {
    unsigned long long seed = 0;
    if (argc < 2 || !ParseNumber(argv[1], 0xffffffffULL, &seed)) {
        fprintf(stderr, "usage: hash-probe SEED [FRAME...]   (SEED 0 to 4294967295)\n");
        return 2;
    }
    int frames[kMaxFrames] = {1, 400, 801, 802};
    int frameCount = 4;
    if (argc > 2) {
        frameCount = 0;
        for (int i = 2; i < argc && frameCount < kMaxFrames; ++i) {
            unsigned long long frame = 0;
            if (!ParseNumber(argv[i], 1000000, &frame) || frame == 0 ||
                (frameCount > 0 && int(frame) <= frames[frameCount - 1])) {
                fprintf(stderr, "hash-probe: frames are numbers from 1 in rising order, not %s\n", argv[i]);
                return 2;
            }
            frames[frameCount++] = int(frame);
        }
    }
    // The probe seeds the random source itself, as galaxy-frames does.
    SeedRandom(uint32_t(seed));
    CreateGalaxySim();
    if (!g_sim || !g_sim->galaxies) {
        fprintf(stderr, "hash-probe: out of memory for the scenario\n");
        return 1;
    }
    for (int frame = 1, next = 0; next < frameCount; ++frame) {
        StepGalaxies();
        if (frame == frames[next]) {
            PrintFrameHash(frame, g_sim);
            ++next;
        }
    }
    return 0;
}
