// The step written the plain way, one star at a time, for checking the program's step bit for bit.
#pragma once

#include "sim/sim.h"

// One frame as DrawFrame makes it, drawing each star right after its own step.
bool ReferenceDrawFrame();

// A deep copy of a simulation record with its galaxies and stars, and its release.
GalaxySim* CopySim(const GalaxySim* sim);
void FreeSim(GalaxySim* sim);

// Whether two records hold the same bits in every field of every galaxy and star.
bool SameBits(const GalaxySim* a, const GalaxySim* b);
