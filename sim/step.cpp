// One step: every star and core advanced by one step length, in the pieces that a frame draws between.
#include <math.h>

#include "sim/generate.h"
#include "sim/physics.h"
#include "sim/sim.h"
#include "sim/stars_avx2.h"

// Without AVX2, stars are advanced in chunks copied into separate coordinate arrays, so that the
// compiler runs the pull loop across stars in vector registers. Each star still sees the cores in
// index order and every operation is the same double operation, so the results are the same bits
// as one star at a time.
enum { kChunk = 256, kMaxCores = 4 };
#if defined(__GNUC__)
#define GALAXIES_ALWAYS_INLINE __attribute__((always_inline))
#else
#define GALAXIES_ALWAYS_INLINE
#endif

struct StarChunk {
    double px[kChunk], py[kChunk], pz[kChunk];
    double vx[kChunk], vy[kChunk], vz[kChunk];
};

// Pulls every star of the chunk towards the cores, the first first, and moves it by its new velocity.
// With the core count fixed (Cores > 0) the core loop unrolls and each star's sums stay in registers;
// Cores = 0 takes the count at run time, for scenarios larger than generation makes.
template <int Cores>
static inline GALAXIES_ALWAYS_INLINE void PullAndMove(StarChunk* __restrict chunk, int count,
                                                      const Galaxy* __restrict galaxies, int32_t galaxyCount,
                                                      double mass) {
    const int32_t cores = Cores ? Cores : galaxyCount;
    const double nearPull = mass * kStarNearPull;
    for (int i = 0; i < count; ++i) {
        const double x = chunk->px[i], y = chunk->py[i], z = chunk->pz[i];
        double vx = chunk->vx[i], vy = chunk->vy[i], vz = chunk->vz[i];
        for (int32_t n = 0; n < cores; ++n) {
            const double* c = galaxies[n].centre;
            double dx = c[0] - x;
            double dy = c[1] - y;
            double dz = c[2] - z;
            double r2 = (dz * dz + dy * dy) + dx * dx;
            double distantPull = (mass / (sqrt(r2) * r2)) * kStarPull;
            double f = r2 > kNearSquared ? distantPull : nearPull;
            vx += f * dx;
            vy += f * dy;
            vz += f * dz;
        }
        chunk->vx[i] = vx;
        chunk->vy[i] = vy;
        chunk->vz[i] = vz;
        chunk->px[i] = x + vx;
        chunk->py[i] = y + vy;
        chunk->pz[i] = z + vz;
    }
}

static void PullChunk(StarChunk* chunk, int count, const Galaxy* galaxies, int32_t galaxyCount, double mass) {
    switch (galaxyCount) {
    case 1: PullAndMove<1>(chunk, count, galaxies, galaxyCount, mass); break;
    case 2: PullAndMove<2>(chunk, count, galaxies, galaxyCount, mass); break;
    case 3: PullAndMove<3>(chunk, count, galaxies, galaxyCount, mass); break;
    case 4: PullAndMove<4>(chunk, count, galaxies, galaxyCount, mass); break;
    default: PullAndMove<0>(chunk, count, galaxies, galaxyCount, mass); break;
    }
}

// Advances the stars of one galaxy against the cores as they stand now.
void AdvanceStars(Galaxy* galaxy, const Galaxy* galaxies, int32_t galaxyCount) {
    StarChunk chunk;
    const double mass = double(galaxy->mass);
    int32_t done = 0;
#if GALAXIES_HAVE_AVX2_PATH
    if (galaxyCount <= kMaxCores && Avx2Available()) {
        double cx[kMaxCores], cy[kMaxCores], cz[kMaxCores];
        for (int32_t n = 0; n < galaxyCount; ++n) {
            cx[n] = galaxies[n].centre[0];
            cy[n] = galaxies[n].centre[1];
            cz[n] = galaxies[n].centre[2];
        }
        done = PullStarsAvx2(galaxy->stars, int(galaxy->starCount), cx, cy, cz, int(galaxyCount), mass);
    }
#endif
    for (int32_t first = done; first < galaxy->starCount; first += kChunk) {
        int count = galaxy->starCount - first < kChunk ? int(galaxy->starCount - first) : int(kChunk);
        Star* stars = galaxy->stars + first;
        for (int i = 0; i < count; ++i) {
            chunk.px[i] = stars[i].position[0];
            chunk.py[i] = stars[i].position[1];
            chunk.pz[i] = stars[i].position[2];
            chunk.vx[i] = stars[i].velocity[0];
            chunk.vy[i] = stars[i].velocity[1];
            chunk.vz[i] = stars[i].velocity[2];
        }
        PullChunk(&chunk, count, galaxies, galaxyCount, mass);
        for (int i = 0; i < count; ++i) {
            stars[i].position[0] = chunk.px[i];
            stars[i].position[1] = chunk.py[i];
            stars[i].position[2] = chunk.pz[i];
            stars[i].velocity[0] = chunk.vx[i];
            stars[i].velocity[1] = chunk.vy[i];
            stars[i].velocity[2] = chunk.vz[i];
        }
    }
}

static void PullCorePair(Galaxy* a, Galaxy* b) {
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = b->centre[k] - a->centre[k];
    double r2 = (d[2] * d[2] + d[1] * d[1]) + d[0] * d[0];
    // The square of the first core's own mass, as a 32-bit product, where gravity would take both masses:
    // the encounters the program shows are made by this pull, and a seed keeps its encounter.
    double q = double(int32_t(uint32_t(a->mass) * uint32_t(a->mass)));
    double g = r2 > kNearSquared ? (q / (sqrt(r2) * r2)) * kCorePull : q * kCoreNearPull;
    for (int k = 0; k < 3; ++k) a->velocity[k] += (d[k] * g) / double(a->mass);
    for (int k = 0; k < 3; ++k) b->velocity[k] -= (d[k] * g) / double(b->mass);
}

void BeginStep(GalaxySim* sim) { sim->viewAngle += 0.01; }

void AdvanceCore(Galaxy* galaxies, int32_t galaxyCount, int32_t index) {
    Galaxy* galaxy = &galaxies[index];
    for (int32_t k = index + 1; k < galaxyCount; ++k) PullCorePair(galaxy, &galaxies[k]);
    for (int k = 0; k < 3; ++k) galaxy->centre[k] += kStepLength * galaxy->velocity[k];
}

void EndStep(GalaxySim* sim) {
    sim->frameCount += 1;
    if (sim->frameCount > 4 * sim->encounterSteps) GenerateScenarioIn(sim);
}

void StepGalaxies() {
    GalaxySim* sim = g_sim;
    // With no record there is nothing to advance.
    if (!sim) return;
    BeginStep(sim);
    Galaxy* galaxies = sim->galaxies;
    const int32_t count = galaxies ? sim->galaxyCount : 0;
    for (int32_t j = 0; j < count; ++j) {
        AdvanceStars(&galaxies[j], galaxies, count);
        AdvanceCore(galaxies, count, j);
    }
    EndStep(sim);
}
