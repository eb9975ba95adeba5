// The step literally in the order it is defined: per star the pulls of every core, its move, its drawing.
#include "tests/support/reference_step.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Puts hand-made galaxies into g_sim, advances them by a plain version of the step, and copies and
// compares whole simulations bit by bit. A check installs a scenario, takes a CopySim of it, steps
// one with ReferenceStep and the other with the program's step, then asks SameBits. Both Install
// and ReferenceStep work on the global g_sim, which Install creates on first use and whose old
// galaxies it frees.
void Install(const std::vector<GalaxySpec>& specs) {
    if (!g_sim) {
        SeedRandom(1);
        CreateGalaxySim();
    }
    for (int32_t i = 0; i < g_sim->galaxyCount; ++i) free(g_sim->galaxies[i].stars);
    free(g_sim->galaxies);
    g_sim->galaxyCount = int32_t(specs.size());
    // At least one element, since calloc of zero may return null.
    g_sim->galaxies = static_cast<Galaxy*>(calloc(specs.size() ? specs.size() : 1, sizeof(Galaxy)));
    for (size_t i = 0; i < specs.size(); ++i) {
        Galaxy& g = g_sim->galaxies[i];
        g.mass = specs[i].mass;
        memcpy(g.centre, specs[i].centre, sizeof g.centre);
        memcpy(g.velocity, specs[i].velocity, sizeof g.velocity);
        g.starCount = int32_t(specs[i].stars.size());
        g.stars = static_cast<Star*>(malloc(sizeof(Star) * (specs[i].stars.size() + 1)));
        for (size_t s = 0; s < specs[i].stars.size(); ++s) g.stars[s] = specs[i].stars[s];
        g.red = specs[i].red;
        g.blue = specs[i].blue;
        g.green = specs[i].green;
    }
    g_sim->frameCount = 0;
    g_sim->viewAngle = 0.0;
    g_sim->encounterSteps = 200;
}

Star StarAt(double x, double y, double z) { return Star{{x, y, z}, {0, 0, 0}}; }

// The order of work is part of the result: a galaxy's centre moves at the end of its own turn, so
// the stars of later galaxies feel it in its new place.
void ReferenceStep(const ReferenceDrawing* drawing) {
    GalaxySim* sim = g_sim;
    sim->viewAngle += 0.01;
    float angle = float(sim->viewAngle * 57.32);
    for (int32_t j = 0; j < sim->galaxyCount; ++j) {
        Galaxy* gj = &sim->galaxies[j];
        if (drawing) drawing->colour(gj);
        for (int32_t i = 0; i < gj->starCount; ++i) {
            Star* star = &gj->stars[i];
            // Pulls add up in a local copy while the position stays put, so every core is measured
            // from the same point.
            double v[3] = {star->velocity[0], star->velocity[1], star->velocity[2]};
            for (int32_t n = 0; n < sim->galaxyCount; ++n) {
                const double* c = sim->galaxies[n].centre;
                double dx = c[0] - star->position[0];
                double dy = c[1] - star->position[1];
                double dz = c[2] - star->position[2];
                // Floating-point sums depend on their order; regrouping these terms could change
                // the last bits.
                double r2 = (dz * dz + dy * dy) + dx * dx;
                // Dividing the offset by the cubed distance leaves an inverse-square pull. At
                // distance 1 a mass of 1000 gives 1000 * 2.5e-8 = 2.5e-5. At 0.0001 or nearer a
                // fixed factor avoids dividing by zero.
                double f;
                if (r2 > 1e-8)
                    f = (double(gj->mass) / (sqrt(r2) * r2)) * (0.001 * 0.005 * 0.005);
                else
                    f = double(gj->mass) * 4e19;
                v[0] += f * dx;
                v[1] += f * dy;
                v[2] += f * dz;
            }
            for (int k = 0; k < 3; ++k) {
                star->velocity[k] = v[k];
                // The new velocity moves the star, by its full value per step; centres scale
                // theirs by 0.005.
                star->position[k] += v[k];
            }
            if (drawing) drawing->star(star, angle);
        }
        // Each pair is met once, before either of its centres has moved in this step.
        for (int32_t k = j + 1; k < sim->galaxyCount; ++k) {
            Galaxy* gk = &sim->galaxies[k];
            double d[3];
            for (int x = 0; x < 3; ++x) d[x] = gk->centre[x] - gj->centre[x];
            double r2 = (d[2] * d[2] + d[1] * d[1]) + d[0] * d[0];
            // Unsigned arithmetic wraps where signed would overflow: 50000 squared, 2500000000,
            // becomes -1794967296.
            int32_t q32 = int32_t(uint32_t(gj->mass) * uint32_t(gj->mass));
            double q = double(q32);
            double g = r2 > 1e-8 ? (q / (sqrt(r2) * r2)) * (0.001 * 0.005) : q * 5e6;
            for (int x = 0; x < 3; ++x) gj->velocity[x] += (d[x] * g) / double(gj->mass);
            for (int x = 0; x < 3; ++x) gk->velocity[x] -= (d[x] * g) / double(gk->mass);
        }
        for (int x = 0; x < 3; ++x) gj->centre[x] += 0.005 * gj->velocity[x];
    }
    sim->frameCount += 1;
    // With 200 encounter steps, the 801st step after Install brings a new scenario.
    if (sim->frameCount > 4 * sim->encounterSteps) GenerateScenario();
}

GalaxySim* CopySim(const GalaxySim* sim) {
    GalaxySim* copy = static_cast<GalaxySim*>(malloc(sizeof(GalaxySim)));
    *copy = *sim;
    copy->galaxies = nullptr;
    if (sim->galaxies) {
        copy->galaxies = static_cast<Galaxy*>(malloc(sizeof(Galaxy) * size_t(sim->galaxyCount)));
        for (int32_t i = 0; i < sim->galaxyCount; ++i) {
            copy->galaxies[i] = sim->galaxies[i];
            size_t bytes = sizeof(Star) * size_t(sim->galaxies[i].starCount);
            copy->galaxies[i].stars = static_cast<Star*>(malloc(bytes ? bytes : 1));
            if (bytes) memcpy(copy->galaxies[i].stars, sim->galaxies[i].stars, bytes);
        }
    }
    return copy;
}

void FreeSim(GalaxySim* sim) {
    if (!sim) return;
    if (sim->galaxies)
        for (int32_t i = 0; i < sim->galaxyCount; ++i) free(sim->galaxies[i].stars);
    free(sim->galaxies);
    free(sim);
}

bool SameBits(const GalaxySim* a, const GalaxySim* b) {
    // Reads ten doubles in a row from discAxisU, so it depends on the field order in GalaxySim.
    // Comparing bytes also tells 0.0 from -0.0, which == would not.
    if (memcmp(a->discAxisU, b->discAxisU, sizeof(double) * 10) != 0) return false;
    if (a->galaxyCount != b->galaxyCount || a->encounterSteps != b->encounterSteps || a->frameCount != b->frameCount ||
        memcmp(&a->viewAngle, &b->viewAngle, sizeof(double)) != 0)
        return false;
    for (int32_t i = 0; i < a->galaxyCount; ++i) {
        const Galaxy& x = a->galaxies[i];
        const Galaxy& y = b->galaxies[i];
        if (x.mass != y.mass || x.starCount != y.starCount || x.red != y.red || x.blue != y.blue ||
            x.green != y.green || memcmp(x.centre, y.centre, sizeof x.centre) != 0 ||
            memcmp(x.velocity, y.velocity, sizeof x.velocity) != 0)
            return false;
        // The star counts are known to match here, so one size fits both arrays.
        if (x.starCount > 0 && memcmp(x.stars, y.stars, sizeof(Star) * size_t(x.starCount)) != 0) return false;
    }
    return true;
}
