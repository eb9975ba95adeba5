// Generation when the C heap runs dry, and the blocks a scenario holds across many regenerations.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>

#include "sim/sim.h"
#include "tests/sim/lcg_seeds.h"
#include "tests/support/recording_gl.h"

extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);

// The test can make the n-th allocation from now on fail, and counts what the simulation asks for.
static int s_failAfter = -1;
static int s_allocations = 0;

static bool Refuse() {
    ++s_allocations;
    if (s_failAfter < 0) return false;
    return s_failAfter-- == 0;
}

extern "C" void* __wrap_malloc(size_t size) { return Refuse() ? nullptr : __real_malloc(size); }
extern "C" void* __wrap_calloc(size_t count, size_t size) { return Refuse() ? nullptr : __real_calloc(count, size); }

static void RunFrames(int frames) {
    g_glRecording = false;
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(DrawFrame());
    g_glRecording = true;
}

TEST(Memory, WithoutARecordNothingIsMadeAndFramesStillDraw) {
    ASSERT_EQ(g_sim, nullptr);
    s_failAfter = 0;
    CreateGalaxySim();
    s_failAfter = -1;
    EXPECT_EQ(g_sim, nullptr);
    ResetRecordingGl();
    EXPECT_TRUE(DrawFrame());
    EXPECT_EQ(g_glCalls.size(), size_t(2));  // clear and bind only
}

// Allocation 0 is the galaxy table, 1 to 4 the star arrays.
TEST(Memory, AGenerationThatRunsOutLeavesAnEmptyScenario) {
    for (int failing = 0; failing < 5; ++failing) {
        SeedRandom(SeedForResult(4, 1));
        CreateGalaxySim();
        ASSERT_NE(g_sim, nullptr);
        SeedRandom(SeedForResult(4, 1));
        s_failAfter = failing;
        GenerateScenario();
        s_failAfter = -1;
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
        s_allocations = 0;
        GenerateScenario();
        EXPECT_EQ(s_allocations, 1 + g_sim->galaxyCount);
    }
}
