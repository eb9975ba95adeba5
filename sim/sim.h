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
    // Red, blue, green: the order in which generation draws them, so that a seed keeps its colours; the
    // colour call takes them as red, green, blue.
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

// The time scale of every scenario, which CreateGalaxySim gives encounterSteps, and the frames a scenario is
// shown for: the step that takes frameCount past 4 * encounterSteps draws the last of them.
const int32_t kEncounterSteps = 200;
const int32_t kScenarioFrames = 4 * kEncounterSteps + 1;

void SeedRandom(uint32_t seed);
int32_t RandomInt();
double UnitRandom();
double SignedUnitRandom();

void CreateGalaxySim();
void GenerateScenario();

// One step, in the pieces that a frame draws between and in this order: BeginStep; for each galaxy of
// the table in index order, AdvanceStars and then AdvanceCore; EndStep.
// Turns the view.
void BeginStep(GalaxySim* sim);
// Pulls each star of `galaxy` towards every core in index order and moves it by its new velocity.
void AdvanceStars(Galaxy* galaxy, const Galaxy* galaxies, int32_t galaxyCount);
// The pull between galaxy `index`'s core and every later core, then its move.
void AdvanceCore(Galaxy* galaxies, int32_t galaxyCount, int32_t index);
// Counts the step, and after a scenario's last one generates the next scenario into `sim`.
void EndStep(GalaxySim* sim);

// The whole step of g_sim with nothing drawn, bit for bit the step of a drawn frame.
void StepGalaxies();
