// rounding-digest: the bits of the correctly rounded functions over the arguments the MPFR tests check (every
// generation angle, a quarter of the exponents, the same random draws), as one line of count and hash per
// set, for CPUs where MPFR is not at hand: a CPU whose lines equal those of a build that passes the MPFR
// tests rounds every one of those arguments correctly too. The hardest cases are checked against their
// known values here and now.
// Usage: rounding-digest
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <vector>

#include "sim/rounded_math.h"
#include "tests/sim/rounding_hard_cases.h"
#include "tools/rounding/generation_arguments.h"

struct Digest {
    long count;
    uint64_t hash;  // FNV-1a over the results' bytes, least significant first
};

static void Add(Digest* d, double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i, bits >>= 8) d->hash = (d->hash ^ (bits & 0xFF)) * 0x100000001b3ULL;
    d->count++;
}

// The whole function and its accurate path alone, as the tests check both.
static void AddBoth(Digest* d, RoundedFunction f, double x) {
    if (f == kExp) {
        Add(d, RoundedExp(x));
        Add(d, ExpAccurate(x, nullptr));
        return;
    }
    double s, c;
    SinCosAccurate(x, &s, &c, nullptr);
    Add(d, f == kSin ? RoundedSin(x) : RoundedCos(x));
    Add(d, f == kSin ? s : c);
}

static void Print(const char* name, const Digest& d) {
    printf("%s %ld %016llx\n", name, d.count, (unsigned long long)d.hash);
}

int main(int argc, char**) {
    if (argc > 1) {
        fprintf(stderr, "usage: rounding-digest\n");
        return 2;
    }
    Digest angles = {0, 0xcbf29ce484222325ULL};
    for (int k = 0; k < kRandomResults; ++k) {
        AddBoth(&angles, kSin, AngleOf(k));
        AddBoth(&angles, kCos, AngleOf(k));
    }
    Print("generation-angles", angles);

    Digest exponents = {0, 0xcbf29ce484222325ULL};
    std::vector<double> arguments;
    for (int k = 0; k < kRandomResults; ++k) ExpArgumentsOf(k, 4, &arguments);
    for (double x : arguments) AddBoth(&exponents, kExp, x);
    Print("generation-exponents", exponents);

    // The random arguments of the MPFR tests (tests/sim/rounded_math_test.cpp), drawn the same way.
    struct Range {
        const char* name;
        RoundedFunction f;
        double low, high;
        int count;
    };
    const Range ranges[] = {
        {"random-sin", kSin, 0.0, 6.283185307, 100000}, {"random-cos", kCos, 0.0, 6.283185307, 100000},
        {"random-exp", kExp, -2.0, 0.0, 100000},        {"wide-sin", kSin, -1024.0, 1024.0, 20000},
        {"wide-cos", kCos, -1024.0, 1024.0, 20000},     {"wide-exp", kExp, -708.0, 709.0, 20000},
        {"small-sin", kSin, -1e-3, 1e-3, 5000},         {"small-cos", kCos, -3e-8, 3e-8, 5000},
        {"small-exp", kExp, -1e-6, 1e-6, 5000},
    };
    std::mt19937_64 random(12);
    for (const Range& range : ranges) {
        Digest d = {0, 0xcbf29ce484222325ULL};
        std::uniform_real_distribution<double> draw(range.low, range.high);
        for (int i = 0; i < range.count; ++i) AddBoth(&d, range.f, draw(random));
        Print(range.name, d);
    }

    int wrong = 0;
    for (const HardCase& c : kHardCases) {
        double got = c.function == kExp ? RoundedExp(c.x) : c.function == kSin ? RoundedSin(c.x) : RoundedCos(c.x);
        if (got != c.rounded) {
            fprintf(stderr, "rounding-digest: %s(%a) gave %a, not %a\n", RoundedFunctionName(c.function), c.x, got,
                    c.rounded);
            wrong++;
        }
    }
    printf("hardest-cases %d wrong %d\n", int(sizeof kHardCases / sizeof kHardCases[0]), wrong);
    return wrong ? 1 : 0;
}
