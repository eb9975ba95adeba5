// The step: pulls, core pairs, the order of updates, the frame count, and the two star loops against
// the plain one.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "sim/sim.h"
#include "sim/stars_avx2.h"
#include "tests/support/reference_step.h"

namespace {

// A distance whose square sums to exactly 1e-8.
double NearThresholdDistance() {
    double d = sqrt(1e-8);
    for (int i = 0; i < 64; ++i) {
        if (d * d == 1e-8) return d;
        d = nextafter(d, d * d < 1e-8 ? 1.0 : 0.0);
    }
    return 0.0;
}

}  // namespace

TEST(Step, PairStepExampleUsesTheFirstCoresMassSquared) {
    Install({{2, {0, 0, 0}, {0, 0, 0}, {}}, {4, {1, 0, 0}, {0, 0, 0}, {}}});
    StepGalaxies();
    const Galaxy* g = g_sim->galaxies;
    EXPECT_DOUBLE_EQ(g[0].velocity[0], 1e-5);
    EXPECT_DOUBLE_EQ(g[1].velocity[0], -5e-6);
    EXPECT_EQ(g[0].velocity[1], 0.0);
    EXPECT_EQ(g[0].centre[0], 0.005 * g[0].velocity[0]);
    EXPECT_EQ(g[1].centre[0], 1.0 + 0.005 * g[1].velocity[0]);
}

TEST(Step, StarPullUsesTheStarsOwnGalaxyMass) {
    // The star sits on its own core, which therefore does not pull it; core 1 is one unit away.
    Install({{2, {0, 0, 0}, {0, 0, 0}, {StarAt(0, 0, 0)}}, {4, {1, 0, 0}, {0, 0, 0}, {}}});
    StepGalaxies();
    const Star& star = g_sim->galaxies[0].stars[0];
    EXPECT_DOUBLE_EQ(star.velocity[0], 5e-8);
    EXPECT_EQ(star.velocity[1], 0.0);
    EXPECT_EQ(star.velocity[2], 0.0);
    EXPECT_EQ(star.position[0], star.velocity[0]);
}

TEST(Step, ASquaredDistanceOfExactly1e8TakesTheNearBranch) {
    const double d = NearThresholdDistance();
    ASSERT_NE(d, 0.0);
    // Star step: 4e19 times the own mass; pair step: 5e6 times the mass squared.
    Install({{3, {0, 0, 0}, {0, 0, 0}, {StarAt(-d, 0, 0)}}, {5, {100, 0, 0}, {0, 0, 0}, {}}});
    StepGalaxies();
    // The far core adds its tiny pull after the near one, lost in rounding next to it.
    EXPECT_DOUBLE_EQ(g_sim->galaxies[0].stars[0].velocity[0], 3.0 * 4e19 * d);

    Install({{3, {0, 0, 0}, {0, 0, 0}, {}}, {5, {d, 0, 0}, {0, 0, 0}, {}}});
    StepGalaxies();
    const double g = 9.0 * 5e6;
    EXPECT_EQ(g_sim->galaxies[0].velocity[0], (d * g) / 3.0);
    EXPECT_EQ(g_sim->galaxies[1].velocity[0], -((d * g) / 5.0));
}

TEST(Step, LaterGalaxiesStarsFeelEarlierCoresAtTheirMovedCentres) {
    const double c1[3] = {0.0, 0.5, 0.0};
    Install({{10, {-0.5, 0, 0}, {1, 0, 0}, {}}, {20, {c1[0], c1[1], c1[2]}, {0, 0, 0}, {StarAt(0, 0, 0.3)}}});
    const Star before = g_sim->galaxies[1].stars[0];
    StepGalaxies();
    // Core 0 moved once in this step, before galaxy 1's turn; core 1 moves only after its stars.
    const double* c0 = g_sim->galaxies[0].centre;
    EXPECT_NE(c0[0], -0.5);
    double v[3] = {before.velocity[0], before.velocity[1], before.velocity[2]};
    for (const double* c : {c0, c1}) {
        double d[3] = {c[0] - before.position[0], c[1] - before.position[1], c[2] - before.position[2]};
        double r2 = (d[2] * d[2] + d[1] * d[1]) + d[0] * d[0];
        double f = (20.0 / (sqrt(r2) * r2)) * (0.001 * 0.005 * 0.005);
        for (int k = 0; k < 3; ++k) v[k] += f * d[k];
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(g_sim->galaxies[1].stars[0].velocity[k], v[k]) << k;
}

TEST(Step, AStarExactlyOnACoreIsNotMovedByIt) {
    Install({{500, {0.25, -0.5, 0.75}, {0, 0, 0}, {Star{{0.25, -0.5, 0.75}, {1e-3, 2e-3, -3e-3}}}}});
    StepGalaxies();
    const Star& star = g_sim->galaxies[0].stars[0];
    EXPECT_EQ(star.velocity[0], 1e-3);
    EXPECT_EQ(star.velocity[1], 2e-3);
    EXPECT_EQ(star.velocity[2], -3e-3);
    EXPECT_EQ(star.position[0], 0.25 + 1e-3);
}

TEST(Step, TheScenarioChangesAfterItsEightHundredAndFirstFrame) {
    SeedRandom(1);
    CreateGalaxySim();
    for (int frame = 1; frame <= 800; ++frame) {
        StepGalaxies();
        ASSERT_EQ(g_sim->frameCount, frame);
    }
    StepGalaxies();  // the 801st: the old scenario's last step, then the new scenario
    EXPECT_EQ(g_sim->frameCount, 0);
    EXPECT_EQ(g_sim->viewAngle, 0.0);

    StepGalaxies();
    EXPECT_EQ(g_sim->frameCount, 1);
    EXPECT_EQ(g_sim->viewAngle, 0.01);
}

TEST(Step, WithNoGalaxiesTheClockStillRunsAndANewScenarioComes) {
    Install({});
    for (int frame = 1; frame <= 800; ++frame) StepGalaxies();
    EXPECT_EQ(g_sim->frameCount, 800);
    EXPECT_NEAR(g_sim->viewAngle, 8.0, 1e-9);
    StepGalaxies();
    EXPECT_EQ(g_sim->frameCount, 0);
    EXPECT_GE(g_sim->galaxyCount, 2);
}

TEST(Step, AGalaxyWithoutStarsStillActsAsACore) {
    Install({{100, {0, 0, 0}, {0, 0, 0}, {}}, {100, {1, 0, 0}, {0, 0, 0}, {StarAt(0.5, 0, 0)}}});
    StepGalaxies();
    EXPECT_GT(g_sim->galaxies[0].velocity[0], 0.0);
    EXPECT_GT(g_sim->galaxies[0].centre[0], 0.0);
    EXPECT_LT(g_sim->galaxies[1].velocity[0], 0.0);
}

// The program's step against the same step written one star at a time, over whole scenarios and into
// the next: every bit of the state after every step the same, with either star loop.
// The loop's switch is put back however the test ends.
class StepBothLoops : public ::testing::TestWithParam<bool> {
#if GALAXIES_HAVE_AVX2_PATH
  protected:
    void SetUp() override { allowed = g_avx2Allowed; }
    void TearDown() override { g_avx2Allowed = allowed; }

  private:
    int allowed = 1;
#endif
};

TEST_P(StepBothLoops, MatchesThePlainStepBitForBit) {
#if GALAXIES_HAVE_AVX2_PATH
    g_avx2Allowed = GetParam() ? 1 : 0;
#else
    if (GetParam()) GTEST_SKIP() << "no AVX2 loop in this build";
#endif
    for (uint32_t seed : {1u, 2024u, 31337u}) {
        SeedRandom(seed);
        CreateGalaxySim();
        GalaxySim* fast = g_sim;
        GalaxySim* plain = CopySim(fast);
        for (int frame = 1; frame <= 806; ++frame) {
            SeedRandom(uint32_t(frame));
            g_sim = fast;
            StepGalaxies();
            SeedRandom(uint32_t(frame));
            g_sim = plain;
            ReferenceStep(nullptr);
            g_sim = fast;
            ASSERT_TRUE(SameBits(fast, plain)) << "seed " << seed << " frame " << frame;
        }
        FreeSim(plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, StepBothLoops, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Avx2" : "Portable"; });

TEST(Step, TheLastStepOfAScenarioMakesTheNextInTheRecordItIsGiven) {
    SeedRandom(1);
    CreateGalaxySim();
    GalaxySim* shown = CopySim(g_sim);
    // A record of its own, at the last frame of a scenario without galaxies.
    GalaxySim* other = static_cast<GalaxySim*>(calloc(1, sizeof(GalaxySim)));
    ASSERT_NE(other, nullptr);
    other->encounterSteps = 200;
    other->frameCount = 800;
    SeedRandom(7);
    EndStep(other);
    EXPECT_TRUE(SameBits(g_sim, shown));
    ASSERT_GE(other->galaxyCount, 2);
    // The scenario generation makes of the same draws.
    SeedRandom(7);
    GenerateScenario();
    EXPECT_TRUE(SameBits(other, g_sim));
    FreeSim(other);
    FreeSim(shown);
}
