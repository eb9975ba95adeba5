// The random source: its sequence, its seeding and the ends of its scaled results.
#include <gtest/gtest.h>

#include "sim/sim.h"
#include "tests/sim/lcg_seeds.h"

// Seeds the generator and compares its draws with fixed numbers, with a replay of themselves and
// with exact doubles. The generator's state is shared, so each test seeds before its first draw,
// and the tests of scaled results go through SeedForResult to make that draw come out as a chosen
// k.
TEST(Random, StateOneGivesTheKnownSequence) {
    SeedRandom(1);
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t k : expected) EXPECT_EQ(RandomInt(), k);
}

// A draw takes bits 16 to 30 of the state, and multiplying and adding carry only upwards, so bit
// 31 reaches no later result.
TEST(Random, Bit31OfTheStateNeverMatters) {
    for (uint32_t seed : {0u, 1u, 12345u, 0x7FFFFFFFu, 0x2468ACE0u}) {
        int32_t plain[8], high[8];
        SeedRandom(seed);
        for (int32_t& k : plain) k = RandomInt();
        SeedRandom(seed | 0x80000000u);
        for (int32_t& k : high) k = RandomInt();
        for (int i = 0; i < 8; ++i) EXPECT_EQ(plain[i], high[i]) << "seed " << seed << " draw " << i;
    }
}

TEST(Random, ReseedingRestartsTheSequence) {
    SeedRandom(777);
    int32_t first[16];
    for (int32_t& k : first) k = RandomInt();
    SeedRandom(777);
    for (int32_t k : first) EXPECT_EQ(RandomInt(), k);
}

TEST(Random, ResultsStayWithinFifteenBits) {
    SeedRandom(99);
    for (int i = 0; i < 100000; ++i) {
        int32_t k = RandomInt();
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 32767);
    }
}

struct EndCase {
    int32_t k;
    double unit;
    double signedUnit;
};

TEST(Random, ScaledResultsReachTheirEndsExactly) {
    const EndCase cases[] = {{0, 0.0, -1.0}, {32767, 1.0, 1.0}};
    for (const EndCase& c : cases) {
        SeedRandom(SeedForResult(c.k, 1));
        EXPECT_EQ(UnitRandom(), c.unit) << c.k;
        // The draw above moved the state on, so the same k needs its seed again.
        SeedRandom(SeedForResult(c.k, 1));
        EXPECT_EQ(SignedUnitRandom(), c.signedUnit) << c.k;
    }
}

TEST(Random, UnitResultsMultiplyByTheNearestDoubleToOneOver32767) {
    const double scale = 1.0 / 32767.0;
    EXPECT_EQ(scale, 3.051850947599719e-05);
    int differFromDivision = 0;
    for (int32_t k = 0; k <= 32767; ++k) {
        SeedRandom(SeedForResult(k, 1));
        double unit = UnitRandom();
        ASSERT_EQ(unit, double(k) * scale) << k;
        if (unit != double(k) / 32767.0) ++differFromDivision;
    }
    // Multiplying by the rounded reciprocal and dividing disagree for 448 of the 32768 results, so
    // the exact comparison above can tell the two apart.
    EXPECT_EQ(differFromDivision, 448);
}
