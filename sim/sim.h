// The galaxy simulation: its records, random source, scenario generation and the per-frame step.
#pragma once

#include <stdint.h>

// Every result must be the same bits on every CPU: 32-bit x86 must do its doubles in SSE2, as the others
// do, and not in the x87 unit's wider registers, which round differently.
#if (defined(__i386__) && !defined(__SSE2_MATH__)) || (defined(_M_IX86) && _M_IX86_FP < 2)
#error "32-bit x86 needs SSE2 maths for the simulation: build with -msse2 -mfpmath=sse"
#endif

struct Star {
    double position[3];
    double velocity[3];  // displacement per step
};

struct Galaxy {
    int32_t mass;
    int32_t starCount;
    Star* stars;
    double centre[3];
    double velocity[3];  // per time unit
    int32_t red;
    int32_t blue;
    int32_t green;
};

struct GalaxySim {
    double discAxisU[3];
    double discAxisV[3];
    double discNormal[3];
    double discRadius;
    Galaxy* galaxies;
    int32_t galaxyCount;
    int32_t encounterSteps;
    int32_t frameCount;
    double viewAngle;
};

extern GalaxySim* g_sim;

// Camera offset along z, changed by the zoom keys and read for every star.
extern float g_zoom;

// Names in the current GL context, made by the scene set-up and used by every frame.
extern unsigned int g_starTexture;
extern unsigned int g_starList;

void SeedRandom(uint32_t seed);
int32_t RandomInt();
double UnitRandom();
double SignedUnitRandom();

void CreateGalaxySim();
void GenerateScenario();

bool DrawFrame();
void StepAndDrawGalaxies();
