// The star half of the step on its own, for benchmarks that time it apart from the drawing.
#pragma once

#include "sim/sim.h"

// Pulls each star of `galaxy` towards every core in index order and moves it by its new velocity.
void AdvanceStars(Galaxy* galaxy, const Galaxy* galaxies, int32_t galaxyCount);
