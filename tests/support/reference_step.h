// The step written the plain way, one star at a time, for checking the program's step bit for bit, and
// hand-made scenarios to run it on.
#pragma once

#include <vector>

#include "sim/sim.h"

struct GalaxySpec {
    int32_t mass;
    double centre[3];
    double velocity[3];
    std::vector<Star> stars;
    int32_t red = 10, blue = 20, green = 30;
};

// Puts a hand-made scenario in place of the current one, at its first frame.
void Install(const std::vector<GalaxySpec>& specs);

// A star at rest.
Star StarAt(double x, double y, double z);

// What the reference draws as it steps: each galaxy's colour before its stars, each star right after
// its own move, at the view's angle narrowed to float.
struct ReferenceDrawing {
    void (*colour)(const Galaxy* galaxy);
    void (*star)(const Star* star, float angle);
};

// One step of g_sim, drawing through `drawing` unless it is null.
void ReferenceStep(const ReferenceDrawing* drawing);

// A deep copy of a simulation record with its galaxies and stars, and its release.
GalaxySim* CopySim(const GalaxySim* sim);
void FreeSim(GalaxySim* sim);

// Whether two records hold the same bits in every field of every galaxy and star.
bool SameBits(const GalaxySim* a, const GalaxySim* b);
