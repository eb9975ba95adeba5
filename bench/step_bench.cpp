// Time of one step of the largest scenario, and of its star pulls beside the plain scalar loop.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include "bench/largest_scenario.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "tests/support/recording_gl.h"

// Times the star pulls through AdvanceStars and ScalarAdvanceStars, and the whole step with its
// drawing. Pulls hands either function a private copy of a freshly made largest scenario, so both
// start from the same data and leave the live simulation alone. BM_WholeStep works on the live one
// instead.
void ScalarAdvanceStars(Galaxy* galaxy, const Galaxy* galaxies, int32_t galaxyCount);

enum { kGalaxies = kLargestGalaxies, kStars = kLargestStars };

static Galaxy* CopyGalaxies() {
    Galaxy* copy = static_cast<Galaxy*>(malloc(sizeof(Galaxy) * kGalaxies));
    memcpy(copy, g_sim->galaxies, sizeof(Galaxy) * kGalaxies);
    for (int j = 0; j < kGalaxies; ++j) {
        // The copied struct still points at the live stars, so each galaxy gets an array of its
        // own, which FreeGalaxies releases.
        copy[j].stars = static_cast<Star*>(malloc(sizeof(Star) * kStars));
        memcpy(copy[j].stars, g_sim->galaxies[j].stars, sizeof(Star) * kStars);
    }
    return copy;
}

static void FreeGalaxies(Galaxy* galaxies) {
    for (int j = 0; j < kGalaxies; ++j) free(galaxies[j].stars);
    free(galaxies);
}

static void Pulls(benchmark::State& state, void (*advance)(Galaxy*, const Galaxy*, int32_t)) {
    MakeLargestScenario();
    Galaxy* galaxies = CopyGalaxies();
    for (auto _ : state) {
        // Nothing is reset between iterations: the stars go on from where the last one left them.
        for (int j = 0; j < kGalaxies; ++j) advance(&galaxies[j], galaxies, kGalaxies);
        benchmark::ClobberMemory();
    }
    // One iteration makes 4 * 1499 * 4 = 23984 pulls, each star being pulled by all the centres,
    // its own galaxy's included. kInvert turns the rate into time per pull.
    const double pulls = double(kGalaxies) * kStars * kGalaxies;
    state.counters["ns_per_pull"] = benchmark::Counter(
        pulls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FreeGalaxies(galaxies);
}

static void BM_StarPullsVectorised(benchmark::State& state) { Pulls(state, AdvanceStars); }
static void BM_StarPullsScalar(benchmark::State& state) { Pulls(state, ScalarAdvanceStars); }

// The whole step with drawing, the GL calls going nowhere; the scenario is rebuilt before it would end.
static void BM_WholeStep(benchmark::State& state) {
    MakeLargestScenario();
    g_glRecording = false;
    for (auto _ : state) {
        if (g_sim->frameCount == 800) {
            // The clock stands still while the scenario is rebuilt, so only steps are charged.
            state.PauseTiming();
            MakeLargestScenario();
            state.ResumeTiming();
        }
        StepAndDrawGalaxies();
    }
    state.counters["stars"] = double(kGalaxies) * kStars;
}

BENCHMARK(BM_StarPullsScalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StarPullsVectorised)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeStep)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
