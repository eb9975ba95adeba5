// The state hash: one number for the whole simulation, to compare runs and platforms bit for bit.
#pragma once

#include <stdint.h>

#include "sim/sim.h"

// A 64-bit FNV-1a hash of the exact bits of every number in the simulation: the disc values, the
// counters, the view angle, every core and every star.
uint64_t HashGalaxySim(const GalaxySim* sim);

// One line of --hash: "FRAME HASH", the hash in 16 hexadecimal digits.
void PrintFrameHash(int frame, const GalaxySim* sim);
