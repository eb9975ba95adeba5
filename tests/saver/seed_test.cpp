// The saver's seed: savers started in the same second, as one per monitor are, show different scenarios.
#include <gtest/gtest.h>

#include <set>

#include "saver/seed.h"
#include "sim/hash.h"
#include "sim/sim.h"

namespace {

TEST(SaverSeed, NeighbouringProcessesAndSecondsGiveDifferentSeeds) {
    std::set<uint32_t> seeds;
    const uint32_t second = 1798000000u;
    for (uint32_t pid = 1000; pid < 1100; ++pid) seeds.insert(SaverSeed(second, pid));
    for (uint32_t s = second + 1; s < second + 100; ++s) seeds.insert(SaverSeed(s, 1000));
    EXPECT_EQ(seeds.size(), 199u);
}

TEST(SaverSeed, TwoSaversOfTheSameSecondGenerateDifferentScenarios) {
    const uint32_t second = 1798000000u;
    CreateGalaxySim();
    SeedRandom(SaverSeed(second, 4242));
    GenerateScenario();
    uint64_t first = HashGalaxySim(g_sim);
    SeedRandom(SaverSeed(second, 4243));
    GenerateScenario();
    uint64_t second_ = HashGalaxySim(g_sim);
    EXPECT_NE(first, second_);
    // The same process and second give the same scenario again.
    SeedRandom(SaverSeed(second, 4242));
    GenerateScenario();
    EXPECT_EQ(HashGalaxySim(g_sim), first);
}

}  // namespace
