// Time of generating the largest scenario (seed 58258: four galaxies, 5,905 stars), and of the
// elementary functions on the arguments generation passes. Built twice: with the program's correctly
// rounded functions, and as generate_bench_libc with the C library's in their place, as before.
#include <benchmark/benchmark.h>
#include <math.h>

#include <vector>

#include "sim/rounded_math.h"
#include "sim/sim.h"

static void BM_GenerateSeed58258(benchmark::State& state) {
    SeedRandom(58258);
    CreateGalaxySim();
    int32_t stars = 0;
    for (int32_t j = 0; j < g_sim->galaxyCount; ++j) stars += g_sim->galaxies[j].starCount;
    for (auto _ : state) {
        SeedRandom(58258);
        GenerateScenario();
        benchmark::ClobberMemory();
    }
    state.counters["stars"] = stars;
}
BENCHMARK(BM_GenerateSeed58258)->Unit(benchmark::kMicrosecond);

#ifndef GALAXIES_LIBC_GENERATION
// The angles and exponents of generation, as UnitRandom() makes them.
static std::vector<double> Arguments(bool exponents) {
    std::vector<double> values;
    for (int k = 0; k < 32768; k += 3) {
        double unit = double(k) * (1.0 / 32767);
        values.push_back(exponents ? ((unit * 0.2) / 0.2) * -2.0 : unit * 6.283185307);
    }
    return values;
}

template <typename F>
static void PerCall(benchmark::State& state, bool exponents, F f) {
    std::vector<double> values = Arguments(exponents);
    double sum = 0.0;
    for (auto _ : state) {
        for (double x : values) sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_call"] = benchmark::Counter(
        double(values.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

static void BM_RoundedSinCos(benchmark::State& state) {
    PerCall(state, false, [](double x) {
        double s, c;
        RoundedSinCos(x, &s, &c);
        return s + c;
    });
}
static void BM_LibcSinCos(benchmark::State& state) {
    PerCall(state, false, [](double x) { return sin(x) + cos(x); });
}
static void BM_RoundedExp(benchmark::State& state) { PerCall(state, true, RoundedExp); }
static void BM_LibcExp(benchmark::State& state) {
    PerCall(state, true, [](double x) { return exp(x); });
}
BENCHMARK(BM_RoundedSinCos);
BENCHMARK(BM_LibcSinCos);
BENCHMARK(BM_RoundedExp);
BENCHMARK(BM_LibcExp);
#endif

BENCHMARK_MAIN();
