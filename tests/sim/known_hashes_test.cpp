// The known state hashes: each seed of the table, stepped to each of its frames, gives the hash written there.
#include <gtest/gtest.h>
#include <inttypes.h>
#include <stdio.h>

#include "sim/hash.h"
#include "sim/sim.h"

struct KnownHash {
    uint32_t seed;
    int frame;
    uint64_t hash;
};

static const KnownHash kKnownHashes[] = {
#include "known_hashes.inc"
};

TEST(KnownHashes, EverySeedGivesItsHashesAtEveryFrame) {
    ASSERT_GE(sizeof kKnownHashes / sizeof kKnownHashes[0], 16u);
    uint32_t seed = 0;
    int frame = 0;
    bool seeded = false;
    for (const KnownHash& known : kKnownHashes) {
        // The table lists each seed's frames in rising order, so one run of a seed serves all of them.
        if (!seeded || known.seed != seed || known.frame <= frame) {
            seed = known.seed;
            frame = 0;
            seeded = true;
            SeedRandom(seed);
            CreateGalaxySim();
            ASSERT_NE(g_sim, nullptr);
        }
        while (frame < known.frame) {
            StepGalaxies();
            ++frame;
        }
        char got[17], want[17];
        snprintf(got, sizeof got, "%016" PRIx64, HashGalaxySim(g_sim));
        snprintf(want, sizeof want, "%016" PRIx64, known.hash);
        EXPECT_STREQ(got, want) << "seed " << seed << ", frame " << frame;
    }
}

TEST(KnownHashes, TheTableCoversTwoThreeAndFourGalaxies) {
    bool seen[5] = {};
    for (const KnownHash& known : kKnownHashes) {
        SeedRandom(known.seed);
        CreateGalaxySim();
        ASSERT_NE(g_sim, nullptr);
        ASSERT_GE(g_sim->galaxyCount, 2);
        ASSERT_LE(g_sim->galaxyCount, 4);
        seen[g_sim->galaxyCount] = true;
    }
    EXPECT_TRUE(seen[2] && seen[3] && seen[4]);
}
