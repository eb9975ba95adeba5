// The frame step: pulls, core pairs, the order of updates, the frame count, and the GL calls of a frame.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "platform/gl.h"
#include "sim/sim.h"
#include "sim/stars_avx2.h"
#include "tests/sim/reference_step.h"
#include "tests/support/recording_gl.h"

namespace {

struct GalaxySpec {
    int32_t mass;
    double centre[3];
    double velocity[3];
    std::vector<Star> stars;
    int32_t red = 10, blue = 20, green = 30;
};

// Puts a hand-made scenario in place of the current one.
void Install(const std::vector<GalaxySpec>& specs) {
    if (!g_sim) {
        SeedRandom(1);
        CreateGalaxySim();
    }
    for (int32_t i = 0; i < g_sim->galaxyCount; ++i) free(g_sim->galaxies[i].stars);
    free(g_sim->galaxies);
    g_sim->galaxyCount = int32_t(specs.size());
    g_sim->galaxies = static_cast<Galaxy*>(calloc(specs.size() ? specs.size() : 1, sizeof(Galaxy)));
    for (size_t i = 0; i < specs.size(); ++i) {
        Galaxy& g = g_sim->galaxies[i];
        g.mass = specs[i].mass;
        memcpy(g.centre, specs[i].centre, sizeof g.centre);
        memcpy(g.velocity, specs[i].velocity, sizeof g.velocity);
        g.starCount = int32_t(specs[i].stars.size());
        g.stars = static_cast<Star*>(malloc(sizeof(Star) * (specs[i].stars.size() + 1)));
        for (size_t s = 0; s < specs[i].stars.size(); ++s) g.stars[s] = specs[i].stars[s];
        g.red = specs[i].red;
        g.blue = specs[i].blue;
        g.green = specs[i].green;
    }
    g_sim->frameCount = 0;
    g_sim->viewAngle = 0.0;
    g_sim->encounterSteps = 200;
}

// GCC 12 at -O2 dropped the float round trip when two of them filled a braced list; a volatile keeps it.
double Narrowed(double value) {
    volatile float narrow = float(value);
    return narrow;
}

Star StarAt(double x, double y, double z) { return Star{{x, y, z}, {0, 0, 0}}; }

// A distance whose square sums to exactly 1e-8.
double NearThresholdDistance() {
    double d = sqrt(1e-8);
    for (int i = 0; i < 64; ++i) {
        if (d * d == 1e-8) return d;
        d = nextafter(d, d * d < 1e-8 ? 1.0 : 0.0);
    }
    return 0.0;
}

class Step : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetRecordingGl();
        g_glRecording = true;
        g_zoom = -10.0f;
        g_starTexture = 7;
        g_starList = 3;
    }
};

}  // namespace

TEST_F(Step, PairStepExampleUsesTheFirstCoresMassSquared) {
    Install({{2, {0, 0, 0}, {0, 0, 0}, {}}, {4, {1, 0, 0}, {0, 0, 0}, {}}});
    DrawFrame();
    const Galaxy* g = g_sim->galaxies;
    EXPECT_DOUBLE_EQ(g[0].velocity[0], 1e-5);
    EXPECT_DOUBLE_EQ(g[1].velocity[0], -5e-6);
    EXPECT_EQ(g[0].velocity[1], 0.0);
    EXPECT_EQ(g[0].centre[0], 0.005 * g[0].velocity[0]);
    EXPECT_EQ(g[1].centre[0], 1.0 + 0.005 * g[1].velocity[0]);
}

TEST_F(Step, StarPullUsesTheStarsOwnGalaxyMass) {
    // The star sits on its own core, which therefore does not pull it; core 1 is one unit away.
    Install({{2, {0, 0, 0}, {0, 0, 0}, {StarAt(0, 0, 0)}}, {4, {1, 0, 0}, {0, 0, 0}, {}}});
    DrawFrame();
    const Star& star = g_sim->galaxies[0].stars[0];
    EXPECT_DOUBLE_EQ(star.velocity[0], 5e-8);
    EXPECT_EQ(star.velocity[1], 0.0);
    EXPECT_EQ(star.velocity[2], 0.0);
    EXPECT_EQ(star.position[0], star.velocity[0]);
}

TEST_F(Step, ASquaredDistanceOfExactly1e8TakesTheNearBranch) {
    const double d = NearThresholdDistance();
    ASSERT_NE(d, 0.0);
    // Star step: 4e19 times the own mass; pair step: 5e6 times the mass squared.
    Install({{3, {0, 0, 0}, {0, 0, 0}, {StarAt(-d, 0, 0)}}, {5, {100, 0, 0}, {0, 0, 0}, {}}});
    DrawFrame();
    // The far core adds its tiny pull after the near one, lost in rounding next to it.
    EXPECT_DOUBLE_EQ(g_sim->galaxies[0].stars[0].velocity[0], 3.0 * 4e19 * d);

    Install({{3, {0, 0, 0}, {0, 0, 0}, {}}, {5, {d, 0, 0}, {0, 0, 0}, {}}});
    DrawFrame();
    const double g = 9.0 * 5e6;
    EXPECT_EQ(g_sim->galaxies[0].velocity[0], (d * g) / 3.0);
    EXPECT_EQ(g_sim->galaxies[1].velocity[0], -((d * g) / 5.0));
}

TEST_F(Step, LaterGalaxiesStarsFeelEarlierCoresAtTheirMovedCentres) {
    const double c1[3] = {0.0, 0.5, 0.0};
    Install({{10, {-0.5, 0, 0}, {1, 0, 0}, {}}, {20, {c1[0], c1[1], c1[2]}, {0, 0, 0}, {StarAt(0, 0, 0.3)}}});
    const Star before = g_sim->galaxies[1].stars[0];
    DrawFrame();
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

TEST_F(Step, AStarExactlyOnACoreIsNotMovedByIt) {
    Install({{500, {0.25, -0.5, 0.75}, {0, 0, 0}, {Star{{0.25, -0.5, 0.75}, {1e-3, 2e-3, -3e-3}}}}});
    DrawFrame();
    const Star& star = g_sim->galaxies[0].stars[0];
    EXPECT_EQ(star.velocity[0], 1e-3);
    EXPECT_EQ(star.velocity[1], 2e-3);
    EXPECT_EQ(star.velocity[2], -3e-3);
    EXPECT_EQ(star.position[0], 0.25 + 1e-3);
}

TEST_F(Step, TheScenarioChangesAfterItsEightHundredAndFirstFrame) {
    SeedRandom(1);
    CreateGalaxySim();
    g_glRecording = false;
    for (int frame = 1; frame <= 800; ++frame) {
        DrawFrame();
        ASSERT_EQ(g_sim->frameCount, frame);
    }
    g_glRecording = true;
    ResetRecordingGl();
    DrawFrame();  // the 801st: drawn from the old scenario, then replaced
    ASSERT_FALSE(g_glCalls.size() < 3);
    EXPECT_EQ(g_glCalls.size(), size_t(2 + 2 + 6 * (1169 + 1249)));
    EXPECT_EQ(g_sim->frameCount, 0);
    EXPECT_EQ(g_sim->viewAngle, 0.0);

    ResetRecordingGl();
    DrawFrame();
    EXPECT_EQ(g_sim->frameCount, 1);
    ASSERT_GE(g_glCalls.size(), size_t(6));
    EXPECT_EQ(g_glCalls[5].name, "glRotatef");
    EXPECT_EQ(g_glCalls[5].args[0], double(float(0.01 * 57.32)));
}

TEST_F(Step, WithNoGalaxiesTheClockStillRunsAndANewScenarioComes) {
    Install({});
    for (int frame = 1; frame <= 800; ++frame) {
        ResetRecordingGl();
        EXPECT_TRUE(DrawFrame());
        ASSERT_EQ(g_glCalls.size(), size_t(2));
    }
    EXPECT_EQ(g_sim->frameCount, 800);
    EXPECT_NEAR(g_sim->viewAngle, 8.0, 1e-9);
    DrawFrame();
    EXPECT_EQ(g_sim->frameCount, 0);
    EXPECT_GE(g_sim->galaxyCount, 2);
}

TEST_F(Step, AGalaxyWithoutStarsStillSetsItsColourAndItsCoreStillActs) {
    Install({{100, {0, 0, 0}, {0, 0, 0}, {}}, {100, {1, 0, 0}, {0, 0, 0}, {StarAt(0.5, 0, 0)}}});
    DrawFrame();
    ASSERT_GE(g_glCalls.size(), size_t(3));
    EXPECT_EQ(g_glCalls[2].name, "glColor4ub");
    EXPECT_EQ(g_glCalls[3].name, "glColor4ub");
    EXPECT_GT(g_sim->galaxies[0].velocity[0], 0.0);
    EXPECT_GT(g_sim->galaxies[0].centre[0], 0.0);
}

TEST_F(Step, AFrameMakesExactlyTheSpecifiedCalls) {
    GalaxySpec a{2, {0, 0, 0}, {0, 0, 0}, {StarAt(0.1, 0.2, 0.3), StarAt(-0.1, 0.05, 0.0)}, 200, 17, 99};
    GalaxySpec b{3, {1, 1, 1}, {0, 0, 0}, {StarAt(0.9, 1.1, 1.3)}, 0x1FF, 0x102, 0x1AB};
    Install({a, b});
    g_zoom = -12.6f;
    DrawFrame();

    GalaxySim* after = CopySim(g_sim);
    Install({a, b});
    std::vector<GlCall> expected;
    auto add = [&](const char* name, std::vector<double> args) { expected.push_back(GlCall{name, args, {}}); };
    add("glClear", {double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)});
    add("glBindTexture", {double(GL_TEXTURE_2D), 7});
    const float angle = float(0.01 * 57.32);
    int galaxy = 0;
    for (const GalaxySpec* made : {&a, &b}) {
        // The record holds red, blue, green; the call takes red, green, blue, each its low byte.
        add("glColor4ub", {double(made->red & 0xFF), double(made->green & 0xFF), double(made->blue & 0xFF), 255});
        for (int s = 0; s < int(made->stars.size()); ++s) {
            const double* p = after->galaxies[galaxy].stars[s].position;
            add("glLoadIdentity", {});
            add("glTranslatef", {0, 0, double(-12.6f)});
            add("glRotatef", {double(angle), 0, 1, 0});
            add("glTranslatef", {Narrowed(p[0]), Narrowed(p[1]), Narrowed(p[2])});
            add("glRotatef", {double(angle), 0, -1, 0});
            add("glCallList", {3});
        }
        ++galaxy;
    }
    FreeSim(after);
    ASSERT_EQ(g_glCalls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(g_glCalls[i], expected[i]) << i << ": " << DescribeGlCall(g_glCalls[i]) << " vs "
                                             << DescribeGlCall(expected[i]);
}

TEST_F(Step, AZoomChangeBetweenFramesAppliesToTheWholeNextFrame) {
    Install({{10, {0, 0, 0}, {0, 0, 0}, {StarAt(0.1, 0, 0), StarAt(0.2, 0, 0)}}});
    g_zoom = -3.5f;
    DrawFrame();
    int translates = 0;
    for (const GlCall& call : g_glCalls)
        if (call.name == "glTranslatef" && call.args[0] == 0 && call.args[1] == 0) {
            EXPECT_EQ(call.args[2], -3.5);
            ++translates;
        }
    EXPECT_EQ(translates, 2);
}

// The program's step against the same step written one star at a time, over whole scenarios and into
// the next: every bit of the state and every call of every frame the same.
class StepBothLoops : public Step, public ::testing::WithParamInterface<bool> {};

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
        std::vector<GlCall> fastCalls;
        for (int frame = 1; frame <= 806; ++frame) {
            bool record = frame <= 2 || frame >= 800;
            g_glRecording = record;
            SeedRandom(uint32_t(frame));
            g_sim = fast;
            ResetRecordingGl();
            DrawFrame();
            fastCalls.swap(g_glCalls);
            SeedRandom(uint32_t(frame));
            g_sim = plain;
            ResetRecordingGl();
            ReferenceDrawFrame();
            g_sim = fast;
            ASSERT_TRUE(SameBits(fast, plain)) << "seed " << seed << " frame " << frame;
            if (record) {
                ASSERT_EQ(fastCalls.size(), g_glCalls.size()) << frame;
                for (size_t i = 0; i < fastCalls.size(); ++i)
                    ASSERT_EQ(fastCalls[i], g_glCalls[i]) << "frame " << frame << " call " << i;
            }
        }
        FreeSim(plain);
    }
    g_glRecording = true;
#if GALAXIES_HAVE_AVX2_PATH
    g_avx2Allowed = 1;
#endif
}

INSTANTIATE_TEST_SUITE_P(Loops, StepBothLoops, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Avx2" : "Portable"; });
