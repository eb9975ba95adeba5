// One frame: every star and core advanced one step, each star drawn as a sprite once it has moved.
#include <math.h>

#include "platform/gl.h"
#include "sim/sim.h"

float g_zoom = -10.0f;
unsigned int g_starTexture = 0;
unsigned int g_starList = 0;

// Pull factors as the products of the step length and the gravitational scale.
static const double kCorePull = 0.001 * 0.005;
static const double kStarPull = 0.001 * 0.005 * 0.005;
static const double kNearSquared = 1e-8;

// Stars are advanced in chunks copied into separate coordinate arrays, so that the pull loop runs
// across stars in vector registers. Each star still sees the cores in index order and every
// operation is the same double operation, so the results are the same bits as one star at a time.
enum { kChunk = 256, kMaxCores = 4 };

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define GALAXIES_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GALAXIES_VECTOR_CLONES
#endif

struct StarChunk {
    double px[kChunk], py[kChunk], pz[kChunk];
    double vx[kChunk], vy[kChunk], vz[kChunk];
};

GALAXIES_VECTOR_CLONES
static void PullChunk(StarChunk* chunk, int count, const double* cx, const double* cy, const double* cz,
                      int coreCount, double mass) {
    const double nearPull = mass * 4e19;
    double* __restrict px = chunk->px;
    double* __restrict py = chunk->py;
    double* __restrict pz = chunk->pz;
    double* __restrict vx = chunk->vx;
    double* __restrict vy = chunk->vy;
    double* __restrict vz = chunk->vz;
    for (int n = 0; n < coreCount; ++n) {
        const double x = cx[n], y = cy[n], z = cz[n];
        for (int i = 0; i < count; ++i) {
            double dx = x - px[i];
            double dy = y - py[i];
            double dz = z - pz[i];
            double r2 = (dz * dz + dy * dy) + dx * dx;
            double far = (mass / (sqrt(r2) * r2)) * kStarPull;
            double f = r2 > kNearSquared ? far : nearPull;
            vx[i] += f * dx;
            vy[i] += f * dy;
            vz[i] += f * dz;
        }
    }
}

// Advances the stars of one galaxy against the cores as they stand now.
static void AdvanceStars(Galaxy* galaxy, const Galaxy* galaxies, int32_t galaxyCount) {
    double cx[kMaxCores], cy[kMaxCores], cz[kMaxCores];
    StarChunk chunk;
    const double mass = double(galaxy->mass);
    for (int32_t first = 0; first < galaxy->starCount; first += kChunk) {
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
        // Cores are taken a few at a time; the order of the pulls stays the index order.
        for (int32_t n0 = 0; n0 < galaxyCount; n0 += kMaxCores) {
            int cores = galaxyCount - n0 < kMaxCores ? int(galaxyCount - n0) : int(kMaxCores);
            for (int n = 0; n < cores; ++n) {
                cx[n] = galaxies[n0 + n].centre[0];
                cy[n] = galaxies[n0 + n].centre[1];
                cz[n] = galaxies[n0 + n].centre[2];
            }
            PullChunk(&chunk, count, cx, cy, cz, cores, mass);
        }
        // Each star moves by its new velocity once every core has pulled it.
        for (int i = 0; i < count; ++i) {
            stars[i].position[0] = chunk.px[i] + chunk.vx[i];
            stars[i].position[1] = chunk.py[i] + chunk.vy[i];
            stars[i].position[2] = chunk.pz[i] + chunk.vz[i];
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
