// One frame: every star and core advanced one step, each star drawn as a sprite once it has moved.
#include <math.h>

#include "platform/gl.h"
#include "sim/sim.h"
#include "sim/stars.h"
#include "sim/stars_avx2.h"

float g_zoom = -10.0f;
unsigned int g_starTexture = 0;
unsigned int g_starList = 0;

// Pull factors as the products of the step length and the gravitational scale.
static const double kCorePull = 0.001 * 0.005;
static const double kStarPull = 0.001 * 0.005 * 0.005;
static const double kNearSquared = 1e-8;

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
    const double nearPull = mass * 4e19;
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

static void DrawStars(const Galaxy* galaxy, float angle) {
    for (int32_t i = 0; i < galaxy->starCount; ++i) {
        const double* p = galaxy->stars[i].position;
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, g_zoom);
        glRotatef(angle, 0.0f, 1.0f, 0.0f);
        glTranslatef(float(p[0]), float(p[1]), float(p[2]));
        glRotatef(angle, 0.0f, -1.0f, 0.0f);
        glCallList(g_starList);
    }
}

static void PullCorePair(Galaxy* a, Galaxy* b) {
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = b->centre[k] - a->centre[k];
    double r2 = (d[2] * d[2] + d[1] * d[1]) + d[0] * d[0];
    // The square of the first core's own mass, as a 32-bit product.
    double q = double(int32_t(uint32_t(a->mass) * uint32_t(a->mass)));
    double g = r2 > kNearSquared ? (q / (sqrt(r2) * r2)) * kCorePull : q * 5e6;
    for (int k = 0; k < 3; ++k) a->velocity[k] += (d[k] * g) / double(a->mass);
    for (int k = 0; k < 3; ++k) b->velocity[k] -= (d[k] * g) / double(b->mass);
}

void StepAndDrawGalaxies() {
    GalaxySim* sim = g_sim;
    // With no record there is nothing to advance or draw.
    if (!sim) return;
    sim->viewAngle += 0.01;
    const float angle = float(sim->viewAngle * 57.32);
    Galaxy* galaxies = sim->galaxies;
    const int32_t count = galaxies ? sim->galaxyCount : 0;
    for (int32_t j = 0; j < count; ++j) {
        Galaxy* galaxy = &galaxies[j];
        glColor4ub(GLubyte(galaxy->red), GLubyte(galaxy->green), GLubyte(galaxy->blue), 255);
        AdvanceStars(galaxy, galaxies, count);
        DrawStars(galaxy, angle);
        for (int32_t k = j + 1; k < count; ++k) PullCorePair(galaxy, &galaxies[k]);
        for (int k = 0; k < 3; ++k) galaxy->centre[k] += 0.005 * galaxy->velocity[k];
    }
    sim->frameCount += 1;
    if (sim->frameCount > 4 * sim->encounterSteps) GenerateScenario();
}

bool DrawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, g_starTexture);
    StepAndDrawGalaxies();
    return true;
}
