// rounding-check: the long runs of the correctly rounded functions against MPFR, and the search for the
// arguments whose values lie nearest to a midpoint between doubles (the table in tests/sim).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "sim/rounded_math.h"
#include "tools/rounding/generation_arguments.h"
#include "tools/rounding/mpfr_reference.h"

// Worker threads compare RoundedSin, RoundedCos and RoundedExp with MPFR's values and count the
// results in tallies of their own. Each merges these into the shared Run under s_lock as it ends,
// so main reads the totals without a lock once all are joined. Random draws and generation's
// arguments stay apart for Report, and main then merges the two for the printed table and the exit
// status.
static const char kUsage[] =
    "usage: rounding-check [--random N] [--no-exhaustive] [--hardest K] [--threads T]\n"
    "  Checks sin, cos and exp against MPFR, on N random arguments each over the ranges generation uses\n"
    "  (default 10000000), and on every argument generation can pass (all 32768 angles, and the exponents of\n"
    "  all 32768 x 32768 radius pairs). Prints the K arguments of each function nearest to a rounding\n"
    "  boundary as a table (default 12), and how often the accurate path runs.\n";

struct Nearest {
    double x;
    double distance;
};

// `wrong` is judged on the whole function and `wrongAccurate` on the accurate path alone, which
// shows errors there even where the fast path settles the result. `nearest` stays sorted by rising
// distance.
struct Tally {
    long checked = 0, wrong = 0, wrongAccurate = 0, undecided = 0, slow = 0;
    std::vector<Nearest> nearest;
};

// Both arrays are indexed by RoundedFunction. A thread count of 0 stands for the hardware's own
// number until main replaces it.
struct Run {
    long randomCount = 10000000;
    int exhaustive = 1;
    int hardest = 12;
    int threads = 0;
    Tally random[3], generation[3];
};

// Guards the merges into Run and keeps the WRONG lines of different threads apart.
static std::mutex s_lock;

// Runs the fast evaluation and its rounding test again, because the rounded functions return only
// a value and not the path they took.
static int NeedsAccuratePath(RoundedFunction f, double x) {
    if (f == kExp) {
        double v[2];
        int exponent;
        return !ExpFast(x, v, &exponent) || !RoundsToHi(v[0], v[1], v[0] * kExpFastError);
    }
    double s[2], c[2];
    if (!SinCosFast(x, s, c)) return 1;
    const double* v = f == kSin ? s : c;
    // Sine and cosine can be negative, so the error bound needs fabs; exp is positive and does
    // without.
    return !RoundsToHi(v[0], v[1], fabs(v[0]) * kSinCosFastError);
}

static void KeepNearest(std::vector<Nearest>* list, Nearest n, int keep) {
    if ((int)list->size() >= keep && n.distance >= list->back().distance) return;
    list->insert(std::upper_bound(list->begin(), list->end(), n,
                                  [](const Nearest& a, const Nearest& b) { return a.distance < b.distance; }),
                 n);
    if ((int)list->size() > keep) list->pop_back();
}

static void Check(RoundedFunction f, double x, int keep, Tally* tally) {
    double want = MpfrRounded(f, x);
    double got = f == kSin ? RoundedSin(x) : f == kCos ? RoundedCos(x) : RoundedExp(x);
    int undecided = 0;
    double accurate;
    if (f == kExp) {
        accurate = ExpAccurate(x, &undecided);
    } else {
        double s, c;
        SinCosAccurate(x, &s, &c, &undecided);
        accurate = f == kSin ? s : c;
    }
    ++tally->checked;
    // Compared by value: zeros of either sign count as equal, and a NaN result counts as wrong.
    if (got != want) {
        ++tally->wrong;
        std::lock_guard<std::mutex> hold(s_lock);
        fprintf(stderr, "WRONG %s(%a) = %a, not %a\n", RoundedFunctionName(f), x, got, want);
    }
    tally->wrongAccurate += accurate != want;
    tally->undecided += undecided;
    tally->slow += NeedsAccuratePath(f, x);
    KeepNearest(&tally->nearest, {x, MpfrMidpointDistance(f, x)}, keep);
}

static void Merge(Tally* into, const Tally& from, int keep) {
    into->checked += from.checked;
    into->wrong += from.wrong;
    into->wrongAccurate += from.wrongAccurate;
    into->undecided += from.undecided;
    into->slow += from.slow;
    // Each partial list holds its own `keep` nearest, so the nearest of the union are all among
    // them.
    for (const Nearest& n : from.nearest) KeepNearest(&into->nearest, n, keep);
}

static void Worker(Run* run, int index) {
    Tally random[3], generation[3];
    // The seed depends on the index alone, so a run repeats its draws only with the same thread
    // count and N.
    std::mt19937_64 source(0x9e3779b97f4a7c15ull * uint64_t(index + 1));
    std::uniform_real_distribution<double> angle(0.0, 6.283185307), exponent(-2.0, 0.0);
    // The remainder goes to the first threads: 10 arguments over 4 threads give 3, 3, 2 and 2.
    long share = run->randomCount / run->threads + (index < run->randomCount % run->threads);
    for (long i = 0; i < share; ++i) {
        double x = angle(source);
        Check(kSin, x, run->hardest, &random[kSin]);
        Check(kCos, x, run->hardest, &random[kCos]);
        Check(kExp, exponent(source), run->hardest, &random[kExp]);
    }
    if (run->exhaustive) {
        std::vector<double> arguments;
        // Striding by the thread count gives each k to exactly one thread: of 4, thread 1 takes 1,
        // 5, 9 and so on.
        for (int k = index; k < kRandomResults; k += run->threads) {
            Check(kSin, AngleOf(k), run->hardest, &generation[kSin]);
            Check(kCos, AngleOf(k), run->hardest, &generation[kCos]);
            // Duplicates are dropped within one k only, so an exponent that two values of k share
            // is checked and counted for both.
            arguments.clear();
            ExpArgumentsOf(k, 1, &arguments);
            for (double x : arguments) Check(kExp, x, run->hardest, &generation[kExp]);
        }
    }
    std::lock_guard<std::mutex> hold(s_lock);
    for (int f = 0; f < 3; ++f) {
        Merge(&run->random[f], random[f], run->hardest);
        Merge(&run->generation[f], generation[f], run->hardest);
    }
}

static void Report(const char* what, const Tally* tallies) {
    for (int f = 0; f < 3; ++f) {
        const Tally& t = tallies[f];
        // A set is empty after --random 0 or --no-exhaustive.
        if (!t.checked) continue;
        printf(
            "%s %s: %ld arguments, %ld wrong, %ld wrong by the accurate path alone, %ld undecided; "
            "accurate path needed for %ld (1 in %.0f); nearest to a midpoint: 2^%.1f units\n",
            what, RoundedFunctionName(RoundedFunction(f)), t.checked, t.wrong, t.wrongAccurate, t.undecided, t.slow,
            t.slow ? double(t.checked) / double(t.slow) : 0.0, t.nearest.empty() ? 0.0 : log2(t.nearest[0].distance));
    }
}

int main(int argc, char** argv) {
    Run run;
    for (int i = 1; i < argc; ++i) {
        // An option that lacks its value falls through to the usage text and exit status 2.
        if (!strcmp(argv[i], "--random") && i + 1 < argc)
            run.randomCount = atol(argv[++i]);
        else if (!strcmp(argv[i], "--hardest") && i + 1 < argc)
            run.hardest = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--threads") && i + 1 < argc)
            run.threads = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--no-exhaustive"))
            run.exhaustive = 0;
        else {
            fputs(kUsage, strcmp(argv[i], "--help") ? stderr : stdout);
            return strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    // hardware_concurrency may return 0, and Worker divides by the thread count.
    if (run.threads <= 0) run.threads = std::max(1u, std::thread::hardware_concurrency());
    if (run.randomCount < 0 || run.hardest < 1) {
        fputs(kUsage, stderr);
        return 2;
    }
    // The tables are made on first use: once, before the threads share them.
    RoundedSin(1.0);
    RoundedExp(-1.0);
    std::vector<std::thread> workers;
    for (int i = 0; i < run.threads; ++i) workers.emplace_back(Worker, &run, i);
    for (std::thread& w : workers) w.join();

    Report("random", run.random);
    Report("generation's", run.generation);
    printf("\n// The arguments nearest to a midpoint, found by tools/rounding/rounding_check.cpp.\n");
    long wrong = 0;
    for (int f = 0; f < 3; ++f) {
        Tally all;
        Merge(&all, run.random[f], run.hardest);
        Merge(&all, run.generation[f], run.hardest);
        // A value can be counted more than once here; only zero or not zero matters.
        wrong += all.wrong + all.wrongAccurate + all.undecided;
        const char* name = RoundedFunctionName(RoundedFunction(f));
        // Subtracting 32 makes an ASCII letter upper case, so "sin" prints as kSin; %a writes the
        // doubles exactly.
        for (const Nearest& n : all.nearest)
            printf("    {k%c%s, %a, %a},  // 2^%.1f units from a midpoint\n", name[0] - 32, name + 1, n.x,
                   MpfrRounded(RoundedFunction(f), n.x), log2(n.distance));
    }
    return wrong ? 1 : 0;
}
