// The correctly rounded functions against MPFR: every angle and a share of the exponents generation can
// pass, random arguments, the ends of the ranges, the hardest cases found, and the fast paths' bounds.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "sim/rounded_math.h"
#include "sim/sim.h"
#include "tests/sim/lcg_seeds.h"
#include "tests/sim/rounding_hard_cases.h"
#include "tools/rounding/generation_arguments.h"
#include "tools/rounding/mpfr_reference.h"

// Runs the rounded sine, cosine and exponential over fixed, exhaustive and random arguments and
// demands the very double MPFR gives. Rounded and Accurate let one check reach either the whole
// function or its slow path through the same RoundedFunction value, and ExpectCorrectlyRounded
// applies both. The last tests turn to what the fast paths rest on: their measured error and the
// test that decides whether a result may be rounded at once.
static double Rounded(RoundedFunction f, double x) {
    return f == kSin ? RoundedSin(x) : f == kCos ? RoundedCos(x) : RoundedExp(x);
}

// The null pointer declines the undecided flag; the hard cases below are where it is asked for.
// Sine and cosine come from one call, and the unwanted one is dropped.
static double Accurate(RoundedFunction f, double x) {
    if (f == kExp) return ExpAccurate(x, nullptr);
    double s, c;
    SinCosAccurate(x, &s, &c, nullptr);
    return f == kSin ? s : c;
}

// Both the whole function and its accurate path alone, which otherwise runs too seldom to be seen.
static void ExpectCorrectlyRounded(RoundedFunction f, double x) {
    // A failed ASSERT leaves only this helper, so the caller's loop goes on to its next argument.
    // The comparison is by value and would accept 0.0 for -0.0.
    double want = MpfrRounded(f, x);
    ASSERT_EQ(Rounded(f, x), want) << RoundedFunctionName(f) << "(" << std::hexfloat << x << ")";
    ASSERT_EQ(Accurate(f, x), want) << "accurate " << RoundedFunctionName(f) << "(" << std::hexfloat << x << ")";
}

// Ties AngleOf to the generator's own draw times the same constant. If the two differed in a
// single bit, the exhaustive test below would check angles that generation never uses.
TEST(RoundedMath, TheAnglesAreThoseOfGeneration) {
    for (int k : {1, 12345, 32767}) {
        SeedRandom(SeedForResult(k, 1));
        EXPECT_EQ(UnitRandom() * 6.283185307, AngleOf(k)) << k;
    }
}

TEST(RoundedMath, EveryAngleGenerationCanDrawIsCorrectlyRounded) {
    for (int k = 0; k < kRandomResults; ++k) {
        ExpectCorrectlyRounded(kSin, AngleOf(k));
        ExpectCorrectlyRounded(kCos, AngleOf(k));
    }
}

// Every radius result k against every fourth disc radius: a quarter of all pairs (the rest in the tool).
TEST(RoundedMath, ExponentsOfGenerationAreCorrectlyRounded) {
    std::vector<double> arguments;
    for (int k = 0; k < kRandomResults; ++k) ExpArgumentsOf(k, 4, &arguments);
    // Guards against a list that came out too short, with which the loop below would pass while
    // checking little or nothing.
    EXPECT_GT(arguments.size(), size_t(kRandomResults));
    for (double x : arguments) ExpectCorrectlyRounded(kExp, x);
}

struct Range {
    RoundedFunction f;
    double low, high;
    int count;
};

TEST(RoundedMath, RandomArgumentsAreCorrectlyRounded) {
    // The narrow ranges lie where results hug 0 or 1. At 3e-8 the cosine is about 4.5e-16 below 1,
    // some four doubles away, while nearer to zero it rounds to 1 itself.
    const Range ranges[] = {
        {kSin, 0.0, 6.283185307, 100000},
        {kCos, 0.0, 6.283185307, 100000},
        {kExp, -2.0, 0.0, 100000},
        // Beyond what generation uses, within the promised domains.
        {kSin, -1024.0, 1024.0, 20000},
        {kCos, -1024.0, 1024.0, 20000},
        {kExp, -708.0, 709.0, 20000},
        {kSin, -1e-3, 1e-3, 5000},
        {kCos, -3e-8, 3e-8, 5000},
        {kExp, -1e-6, 1e-6, 5000},
    };
    // A fixed seed repeats the same draws on each run, so a failure can be reproduced.
    std::mt19937_64 random(12);
    for (const Range& range : ranges) {
        std::uniform_real_distribution<double> draw(range.low, range.high);
        for (int i = 0; i < range.count; ++i) ExpectCorrectlyRounded(range.f, draw(random));
    }
}

TEST(RoundedMath, EndsOfTheRangesAreCorrectlyRounded) {
    const double turn = 6.283185307;
    // Includes both zeros, the smallest subnormal and the neighbours of small powers of two,
    // besides the domain's ends and the doubles nearest to half pi and pi.
    const double angles[] = {0.0,
                             -0.0,
                             0x1p-1074,
                             0x1p-28,
                             0x1.fffffffffffffp-28,
                             0x1p-27,
                             0x1.fffffffffffffp-27,
                             0x1p-26,
                             turn,
                             nextafter(turn, 0.0),
                             nextafter(turn, 7.0),
                             AngleOf(1),
                             1024.0,
                             -1024.0,
                             1.5707963267948966,
                             3.141592653589793};
    for (double x : angles) {
        EXPECT_EQ(RoundedSin(x), MpfrRounded(kSin, x)) << std::hexfloat << x;
        EXPECT_EQ(RoundedCos(x), MpfrRounded(kCos, x)) << std::hexfloat << x;
    }
    // EXPECT_EQ holds 0.0 and -0.0 equal, so the sign needs a check of its own.
    EXPECT_TRUE(signbit(RoundedSin(-0.0)));
    // Near zero the exponential sits beside midpoints: exp(0x1p-53) is barely above the one
    // between 1 and the next double and rounds up, while exp(0x1p-54) rounds to 1.
    const double exponents[] = {
        0.0,   -0.0, -2.0, nextafter(-2.0, 0.0), nextafter(-2.0, -3.0), -0x1p-54, 0x1p-54, -0x1p-53, 0x1p-53, -708.0,
        709.0, 1.0,  -1.0, 0.6931471805599453};
    for (double x : exponents) EXPECT_EQ(RoundedExp(x), MpfrRounded(kExp, x)) << std::hexfloat << x;
}

TEST(RoundedMath, OutsideTheirDomainsTheyAreTheCLibrarys) {
    for (double x : {1024.5, -3e5, 1e300}) {
        EXPECT_EQ(RoundedSin(x), sin(x));
        EXPECT_EQ(RoundedCos(x), cos(x));
    }
    for (double x : {-708.5, 709.5, -1e4, 1e4}) EXPECT_EQ(RoundedExp(x), exp(x));
    // NaN compares unequal even to itself, so these results need isnan.
    EXPECT_TRUE(isnan(RoundedSin(NAN)));
    EXPECT_TRUE(isnan(RoundedCos(INFINITY)));
    EXPECT_TRUE(isnan(RoundedExp(NAN)));
}

TEST(RoundedMath, TheHardestCasesFoundAreCorrectlyRounded) {
    for (const HardCase& c : kHardCases) {
        RoundedFunction f = c.function;
        EXPECT_EQ(Rounded(f, c.x), c.rounded) << RoundedFunctionName(f) << "(" << std::hexfloat << c.x << ")";
        EXPECT_EQ(Accurate(f, c.x), c.rounded) << RoundedFunctionName(f) << "(" << std::hexfloat << c.x << ")";
        // Checks the stored value itself, so a wrong table entry is not mistaken for a wrong
        // function.
        EXPECT_EQ(MpfrRounded(f, c.x), c.rounded);
        // Starts at 1 so that the final 0 can only come from the accurate path having written it.
        int undecided = 1;
        if (f == kExp)
            ExpAccurate(c.x, &undecided);
        else {
            double s, co;
            SinCosAccurate(c.x, &s, &co, &undecided);
        }
        EXPECT_EQ(undecided, 0);
    }
}

// The rounding test is only as good as the bound it is given.
TEST(RoundedMath, FastPathsStayWithinTheirBounds) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> angle(-8.0, 8.0), wide(-1024.0, 1024.0), exponent(-2.5, 0.5), all(-708, 709);
    double worstSinCos = 0.0, worstExp = 0.0;
    for (int i = 0; i < 40000; ++i) {
        // Three draws in four come from the narrow range around generation's arguments, the fourth
        // from the whole domain.
        double x = i % 4 ? angle(random) : wide(random);
        double s[2], c[2];
        // SinCosFast may decline an argument, which is then left out of the maximum; ExpFast has
        // to accept each one drawn here.
        if (SinCosFast(x, s, c)) {
            worstSinCos = fmax(worstSinCos, MpfrRelativeError(kSin, x, s[0], s[1]));
            worstSinCos = fmax(worstSinCos, MpfrRelativeError(kCos, x, c[0], c[1]));
        }
        double y = i % 4 ? exponent(random) : all(random);
        double e[2];
        int scale;
        ASSERT_TRUE(ExpFast(y, e, &scale));
        worstExp = fmax(worstExp, MpfrRelativeError(kExp, y, e[0], e[1], scale));
    }
    // The worst error seen must stay below half the bound, which leaves a factor of two for
    // arguments not drawn.
    EXPECT_LT(worstSinCos, kSinCosFastError / 2);
    EXPECT_LT(worstExp, kExpFastError / 2);
    // Had SinCosFast declined every argument, the maximum would still be 0 and the bound above
    // would hold for nothing.
    EXPECT_GT(worstSinCos, 0.0);
    RecordProperty("sincos_worst_log2", int(log2(worstSinCos)));
    RecordProperty("exp_worst_log2", int(log2(worstExp)));
}

// The value is hi + lo, known to within err; expected is 1 where hi is certain to be its nearest
// double.
struct RoundingCase {
    double hi, lo, err;
    int expected;
};

TEST(RoundedMath, TheRoundingTestRefusesWhatAMidpointMayLieIn) {
    const double half = 0x1p-53;  // half a unit of 1.0 upwards, a quarter downwards
    // Doubles below 1.0 lie twice as close as those above, so -half * 0.5 is already a midpoint
    // and is refused, while half * 0.5 passes. With half * 0.99 the midpoint is about 2^-59.6
    // away, inside the error of 2^-58, so that is refused too.
    const RoundingCase cases[] = {
        {1.0, 0.0, 0x1p-70, 1},          {1.0, half * 0.5, 0x1p-70, 1},   {1.0, half * 0.99, 0x1p-58, 0},
        {1.0, -half * 0.4, 0x1p-70, 1},  {1.0, -half * 0.5, 0x1p-70, 0},  {1.5, -half * 0.9, 0x1p-70, 1},
        {-1.0, half * 0.51, 0x1p-70, 0}, {-1.0, -half * 0.9, 0x1p-70, 1}, {1.0, 0.0, half, 0},
    };
    for (const RoundingCase& c : cases)
        EXPECT_EQ(RoundsToHi(c.hi, c.lo, c.err), c.expected) << c.hi << " " << c.lo << " " << c.err;
}
