// Generation into a given record, for the step that ends a scenario; GenerateScenario is this for g_sim.
#pragma once

#include "sim/sim.h"

// Draws a new scenario into `sim` from the random source, releasing the one it held.
void GenerateScenarioIn(GalaxySim* sim);
