// Scenario generation: the figures a known seed must give, the ranges at the ends of every draw, the disc basis.
#include <gtest/gtest.h>
#include <math.h>

#include "sim/sim.h"
#include "tests/sim/lcg_seeds.h"

// The RandomInt draws of galaxy 0, counting the galaxy-count draw as the first.
enum { kCountDraw = 1, kRedDraw = 2, kBlueDraw = 3, kGreenDraw = 4, kStarCountDraw = 5, kMassDraw = 14 };

// A fatal failure here ends just this helper and the calling test carries on. The scenario is left
// in g_sim, replacing the one before.
static void Generate(uint32_t seed) {
    SeedRandom(seed);
    CreateGalaxySim();
    ASSERT_NE(g_sim, nullptr);
}

TEST(Generate, SeedOneGivesTheKnownScenario) {
    Generate(1);
    ASSERT_EQ(g_sim->galaxyCount, 2);
    EXPECT_EQ(g_sim->encounterSteps, 200);
    EXPECT_EQ(g_sim->frameCount, 0);
    EXPECT_EQ(g_sim->viewAngle, 0.0);
    // The colours stand in the order they are drawn, red, blue, green, and not in the usual red,
    // green, blue.
    struct Expected {
        int32_t red, blue, green, starCount, mass;
    } expected[] = {{179, 238, 84, 1169, 514}, {164, 64, 156, 1249, 934}};
    for (int i = 0; i < 2; ++i) {
        const Galaxy& g = g_sim->galaxies[i];
        EXPECT_EQ(g.red, expected[i].red) << i;
        EXPECT_EQ(g.blue, expected[i].blue) << i;
        EXPECT_EQ(g.green, expected[i].green) << i;
        EXPECT_EQ(g.starCount, expected[i].starCount) << i;
        EXPECT_EQ(g.mass, expected[i].mass) << i;
    }
}

TEST(Generate, AScenarioTakesOneDrawPlusFourteenPerGalaxyAndFourPerStar) {
    Generate(1);
    // For seed 1 this comes to 1 + 2 * 14 + 4 * (1169 + 1249) = 9701, so the draw compared is
    // number 9702. A change in how many draws are taken shifts every later value of a seed.
    int draws = 1;
    for (int i = 0; i < g_sim->galaxyCount; ++i) draws += 14 + 4 * g_sim->galaxies[i].starCount;
    // The next draw after generation is the one that many draws after seeding.
    int32_t next = RandomInt();
    SeedRandom(1);
    for (int i = 0; i < draws; ++i) RandomInt();
    EXPECT_EQ(RandomInt(), next);
}

struct DrawCase {
    int draw;
    int32_t k;
    int32_t expected;
};

// Returns -1 for a draw it does not know, a value outside the range of each field here, so a wrong
// draw number fails the test.
static int32_t FieldOfFirstGalaxy(int draw) {
    const Galaxy& g = g_sim->galaxies[0];
    switch (draw) {
    case kCountDraw: return g_sim->galaxyCount;
    case kRedDraw: return g.red;
    case kBlueDraw: return g.blue;
    case kGreenDraw: return g.green;
    case kStarCountDraw: return g.starCount;
    case kMassDraw: return g.mass;
    }
    return -1;
}

TEST(Generate, EachDrawMapsToItsRangeAtTheExtremes) {
    // The figures agree with these rules: the galaxy count is k % 5 but at least 2, a colour is k
    // % 254, the star count is 750 + k % 750, and the mass is 1 + k * 1000 / 32767 rounded down.
    // So 32764 gives 4 galaxies, and a mass draw of 33 is the first to give 2.
    const DrawCase cases[] = {
        {kCountDraw, 0, 2},       {kCountDraw, 1, 2},          {kCountDraw, 2, 2},         {kCountDraw, 3, 3},
        {kCountDraw, 4, 4},       {kCountDraw, 32767, 2},      {kCountDraw, 32764, 4},     {kRedDraw, 253, 253},
        {kRedDraw, 254, 0},       {kRedDraw, 32767, 1},        {kBlueDraw, 32765, 253},    {kGreenDraw, 508, 0},
        {kStarCountDraw, 0, 750}, {kStarCountDraw, 749, 1499}, {kStarCountDraw, 750, 750}, {kMassDraw, 0, 1},
        {kMassDraw, 32, 1},       {kMassDraw, 33, 2},          {kMassDraw, 32767, 1001},
    };
    for (const DrawCase& c : cases) {
        // Finds a seed whose draw of that number comes out as k, then generates a whole scenario
        // from it.
        Generate(SeedForResult(c.k, c.draw));
        EXPECT_EQ(FieldOfFirstGalaxy(c.draw), c.expected) << "draw " << c.draw << " result " << c.k;
    }
}

static double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(Generate, ValuesStayInTheirRangesAndTheDiscBasisIsOrthonormal) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // The product wraps at 32 bits. The multiplier is odd, so 40 different seeds stay
        // different while being spread over the whole range.
        Generate(seed * 2654435761u);
        ASSERT_GE(g_sim->galaxyCount, 2);
        ASSERT_LE(g_sim->galaxyCount, 4);
        const double* u = g_sim->discAxisU;
        const double* v = g_sim->discAxisV;
        const double* n = g_sim->discNormal;
        EXPECT_NEAR(Dot(u, u), 1.0, 1e-12);
        EXPECT_NEAR(Dot(v, v), 1.0, 1e-12);
        EXPECT_NEAR(Dot(u, v), 0.0, 1e-12);
        const double cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // The normal has no length check of its own: equalling the cross product of two
        // perpendicular unit vectors makes it a unit vector at right angles to both, and fixes its
        // direction.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(cross[k], n[k], 1e-12);
        EXPECT_GE(g_sim->discRadius, 0.15);
        EXPECT_LE(g_sim->discRadius, 0.25);
        for (int i = 0; i < g_sim->galaxyCount; ++i) {
            const Galaxy& g = g_sim->galaxies[i];
            EXPECT_GE(g.starCount, 750);
            EXPECT_LE(g.starCount, 1499);
            EXPECT_GE(g.mass, 1);
            EXPECT_LE(g.mass, 1001);
            for (int32_t c : {g.red, g.blue, g.green}) {
                EXPECT_GE(c, 0);
                EXPECT_LE(c, 253);
            }
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(g.velocity[k], -1.0);
                EXPECT_LE(g.velocity[k], 1.0);
                EXPECT_GE(g.centre[k], -1.5);
                EXPECT_LE(g.centre[k], 1.5);
            }
            for (int s = 0; s < g.starCount; ++s)
                for (int k = 0; k < 3; ++k) {
                    ASSERT_TRUE(std::isfinite(g.stars[s].position[k]));
                    ASSERT_TRUE(std::isfinite(g.stars[s].velocity[k]));
                }
        }
    }
}

// The first star of galaxy 0 takes draws 16 to 19: angle, radius, height, sign.
TEST(Generate, AStarDrawnOntoItsCoreGetsNoOrbitalSpeed) {
    uint32_t seed = 0;
    bool found = false;
    for (uint32_t top = 0; top < 2 && !found; ++top)
        for (uint32_t low = 0; low < 0x10000 && !found; ++low) {
            // A draw is bits 16 to 30 of the state. Leaving them zero makes the radius draw 0,
            // while the top bit and the low 16 bits are free to vary, which gives 131072
            // candidates.
            uint32_t radiusState = (top << 31) | low;
            uint32_t heightState = radiusState * 214013u + 2531011u;
            // The height draw follows the radius draw and must be 0 too, which about one candidate
            // in 32768 satisfies.
            if (((heightState >> 16) & 0x7FFF) != 0) continue;
            seed = radiusState;
            // The radius is draw 17, so undoing 17 generator steps leads back to the seed. Each
            // step is undone by subtracting the increment and multiplying by the inverse modulo
            // 2^32, which exists because 214013 is odd.
            for (int i = 0; i < 17; ++i) seed = (seed - 2531011u) * InverseMod32(214013u);
            found = true;
        }
    ASSERT_TRUE(found);
    Generate(seed);
    const Galaxy& g = g_sim->galaxies[0];
    const Star& star = g.stars[0];
    // The comparison is exact: at distance 0 the star must carry just its galaxy's motion, and a
    // NaN from a division by that distance would fail too.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(star.position[k], g.centre[k]) << k;
        EXPECT_EQ(star.velocity[k], g.velocity[k] * 0.005) << k;
    }
    // Its neighbour is an ordinary star on an orbit.
    const Star& next = g.stars[1];
    double dx = next.velocity[0] - g.velocity[0] * 0.005;
    EXPECT_TRUE(std::isfinite(dx));
}

TEST(Generate, RegenerationKeepsTheRecordAndResetsTheClock) {
    Generate(5);
    GalaxySim* record = g_sim;
    // Values other than 0, so that the reset below shows.
    g_sim->frameCount = 123;
    g_sim->viewAngle = 4.0;
    GenerateScenario();
    EXPECT_EQ(g_sim, record);
    EXPECT_EQ(g_sim->frameCount, 0);
    EXPECT_EQ(g_sim->viewAngle, 0.0);
    CreateGalaxySim();
    // A second creation reuses the record, so a pointer to it stays valid when the scenario is
    // replaced.
    EXPECT_EQ(g_sim, record);
}
