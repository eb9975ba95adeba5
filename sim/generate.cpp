// Making the simulation record and drawing a new scenario of galaxies from the random source.
#include <math.h>
#include <stdlib.h>

#include "sim/generate.h"
#include "sim/physics.h"
#include "sim/rounded_math.h"
#include "sim/sim.h"

GalaxySim* g_sim = nullptr;

// Angles are drawn over 6.283185307, not 2*pi to full precision: the scenarios of every seed were made so.
static const double kTurn = 6.283185307;

static void ReleaseScenario(GalaxySim* sim) {
    if (sim->galaxies) {
        for (int32_t i = 0; i < sim->galaxyCount; ++i) free(sim->galaxies[i].stars);
        free(sim->galaxies);
        sim->galaxies = nullptr;
    }
    sim->galaxyCount = 0;
}

void CreateGalaxySim() {
    if (!g_sim) {
        g_sim = static_cast<GalaxySim*>(calloc(1, sizeof(GalaxySim)));
        if (!g_sim) return;
    }
    g_sim->encounterSteps = kEncounterSteps;
    GenerateScenario();
}

static void GenerateStars(const GalaxySim* sim, Galaxy* galaxy) {
    const double* u = sim->discAxisU;
    const double* v = sim->discAxisV;
    const double* n = sim->discNormal;
    const double radius = sim->discRadius;
    const double mass = double(galaxy->mass);
    for (int32_t i = 0; i < galaxy->starCount; ++i) {
        Star* star = &galaxy->stars[i];
        double alpha = UnitRandom() * kTurn;
        double r = UnitRandom() * radius;
        double h = ((UnitRandom() * RoundedExp((r / radius) * -2.0)) * radius) * 0.2;
        if (UnitRandom() < 0.5) h = -h;
        double c, s;
        RoundedSinCos(alpha, &s, &c);
        for (int k = 0; k < 3; ++k) star->position[k] = ((c * u[k] + s * v[k]) * r + h * n[k]) + galaxy->centre[k];
        // A star drawn exactly onto its core has no distance to orbit at: it gets no orbital speed
        // instead of an infinite one.
        double distanceSquared = h * h + r * r;
        double speed = distanceSquared == 0.0 ? 0.0 : sqrt((mass * kGravity) / sqrt(distanceSquared));
        for (int k = 0; k < 3; ++k)
            star->velocity[k] = ((c * v[k] - s * u[k]) * speed + galaxy->velocity[k]) * kStepLength;
    }
}

void GenerateScenarioIn(GalaxySim* sim) {
    ReleaseScenario(sim);
    sim->viewAngle = 0.0;
    sim->frameCount = 0;

    int32_t count = RandomInt() % 5;
    if (count < 2) count = 2;
    Galaxy* galaxies = static_cast<Galaxy*>(calloc(size_t(count), sizeof(Galaxy)));
    // Without memory the scenario stays empty; the step runs on without galaxies until the next one.
    if (!galaxies) return;
    sim->galaxies = galaxies;
    sim->galaxyCount = count;

    for (int32_t i = 0; i < count; ++i) {
        Galaxy* galaxy = &galaxies[i];
        // 0 to 253, never full intensity: the colours every seed has always had.
        galaxy->red = RandomInt() % 254;
        galaxy->blue = RandomInt() % 254;
        galaxy->green = RandomInt() % 254;
        galaxy->starCount = RandomInt() % 750 + 750;
        galaxy->stars = static_cast<Star*>(malloc(size_t(galaxy->starCount) * sizeof(Star)));
        if (!galaxy->stars) {
            ReleaseScenario(sim);
            return;
        }

        double theta = UnitRandom() * kTurn;
        double phi = UnitRandom() * kTurn;
        // Correctly rounded, so that a seed gives the same scenario from every C library.
        double sinTheta, cosTheta, sinPhi, cosPhi;
        RoundedSinCos(theta, &sinTheta, &cosTheta);
        RoundedSinCos(phi, &sinPhi, &cosPhi);
        sim->discAxisU[0] = cosPhi;
        sim->discAxisU[1] = -(sinPhi * sinTheta);
        sim->discAxisU[2] = cosTheta * sinPhi;
        sim->discAxisV[0] = 0.0;
        sim->discAxisV[1] = cosTheta;
        sim->discAxisV[2] = sinTheta;
        sim->discNormal[0] = -sinPhi;
        sim->discNormal[1] = -(cosPhi * sinTheta);
        sim->discNormal[2] = cosPhi * cosTheta;

        for (int k = 0; k < 3; ++k) galaxy->velocity[k] = SignedUnitRandom();
        for (int k = 0; k < 3; ++k) {
            // Set back by the way its velocity carries it in encounterSteps steps.
            double travel = (double(sim->encounterSteps) * galaxy->velocity[k]) * kStepLength;
            galaxy->centre[k] = (UnitRandom() - travel) - 0.5;
        }
        galaxy->mass = 1 + int32_t(UnitRandom() * 1000.0);
        sim->discRadius = UnitRandom() * 0.1 + 0.15;

        GenerateStars(sim, galaxy);
    }
}

void GenerateScenario() {
    if (g_sim) GenerateScenarioIn(g_sim);
}
