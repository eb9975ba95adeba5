// The simulation's set-ups made on first use, met by several threads at once: each case runs in a process
// of its own (CTest starts one per test), so its first call is the one the threads race to. Under
// ThreadSanitizer an unguarded set-up is reported; everywhere, every thread gets the one-thread values.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sim/rounded_math.h"
#include "sim/sim.h"
#include "sim/stars_avx2.h"

namespace {

enum { kThreads = 8, kArguments = 64 };

// What one thread computes from the arguments, as bits to compare.
typedef void (*FirstUse)(const double* arguments, double* results);

void SinCosOf(const double* arguments, double* results) {
    for (int i = 0; i < kArguments; ++i) RoundedSinCos(arguments[i], &results[2 * i], &results[2 * i + 1]);
}

void ExpOf(const double* arguments, double* results) {
    for (int i = 0; i < kArguments; ++i) results[2 * i] = RoundedExp(-arguments[i]);
}

// The star step, whose first call asks the processor for AVX2.
void StarStepOf(const double* arguments, double* results) {
    Star stars[kArguments];
    for (int i = 0; i < kArguments; ++i) stars[i] = Star{{arguments[i], 0.5, -0.25}, {0.0, 0.0, 0.0}};
    Galaxy galaxies[2] = {};
    galaxies[0].mass = 700;
    galaxies[0].starCount = kArguments;
    galaxies[0].stars = stars;
    galaxies[1].mass = 300;
    galaxies[1].centre[0] = 1.5;
    AdvanceStars(&galaxies[0], galaxies, 2);
    for (int i = 0; i < kArguments; ++i) {
        results[2 * i] = stars[i].position[0];
        results[2 * i + 1] = stars[i].velocity[1];
    }
}

struct FirstUseCase {
    const char* name;
    FirstUse use;
};

void PrintTo(const FirstUseCase& c, std::ostream* out) { *out << c.name; }

class FirstUseFromThreads : public ::testing::TestWithParam<FirstUseCase> {};

}  // namespace

TEST_P(FirstUseFromThreads, EveryThreadGetsTheOneThreadValues) {
    double arguments[kArguments];
    for (int i = 0; i < kArguments; ++i) arguments[i] = 0.1 + 0.37 * i;
    std::vector<std::vector<double>> results(kThreads, std::vector<double>(2 * kArguments, 0.0));
    std::atomic<int> waiting(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // All start together, so that the first call is met by several threads.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            GetParam().use(arguments, results[size_t(t)].data());
        });
    for (std::thread& thread : threads) thread.join();
    std::vector<double> alone(2 * kArguments, 0.0);
    GetParam().use(arguments, alone.data());
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(memcmp(results[size_t(t)].data(), alone.data(), sizeof(double) * alone.size()), 0) << "thread " << t;
}

INSTANTIATE_TEST_SUITE_P(SetUps, FirstUseFromThreads,
                         ::testing::Values(FirstUseCase{"RoundedSinCos", SinCosOf}, FirstUseCase{"RoundedExp", ExpOf},
                                           FirstUseCase{"AdvanceStars", StarStepOf}),
                         [](const ::testing::TestParamInfo<FirstUseCase>& info) { return info.param.name; });
