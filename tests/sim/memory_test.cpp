// Generation when the C heap runs dry, and the blocks a scenario holds across many regenerations.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>

#include "sim/sim.h"
#include "tests/sim/lcg_seeds.h"
#include "tests/support/refusing_heap.h"

static void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) StepGalaxies();
}

TEST(Memory, WithoutARecordNothingIsMadeAndStepsStillRun) {
    ASSERT_EQ(g_sim, nullptr);
    g_heapFailAfter = 0;
    CreateGalaxySim();
    g_heapFailAfter = -1;
    EXPECT_EQ(g_sim, nullptr);
    StepGalaxies();
    EXPECT_EQ(g_sim, nullptr);
}

// Allocation 0 is the galaxy table, 1 to 4 the star arrays.
TEST(Memory, AGenerationThatRunsOutLeavesAnEmptyScenario) {
    for (int failing = 0; failing < 5; ++failing) {
        SeedRandom(SeedForResult(4, 1));
        CreateGalaxySim();
        ASSERT_NE(g_sim, nullptr);
        SeedRandom(SeedForResult(4, 1));
        g_heapFailAfter = failing;
        GenerateScenario();
        g_heapFailAfter = -1;
        EXPECT_EQ(g_sim->galaxyCount, 0) << failing;
        EXPECT_EQ(g_sim->galaxies, nullptr) << failing;
        EXPECT_EQ(g_sim->frameCount, 0);
        // The empty scenario runs its course and the next one comes with memory to spare.
        RunFrames(801);
        EXPECT_GE(g_sim->galaxyCount, 2) << failing;
    }
}

TEST(Memory, EachScenarioHoldsOneTableAndOneArrayPerGalaxy) {
    SeedRandom(3);
    CreateGalaxySim();
    for (int generation = 0; generation < 300; ++generation) {
        g_heapAllocations = 0;
        GenerateScenario();
        EXPECT_EQ(g_heapAllocations, 1 + g_sim->galaxyCount);
    }
}
