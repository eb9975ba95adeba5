// The AVX2 form of the star pulls, chosen at run time where the processor has it.
#pragma once

#include "sim/sim.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define GALAXIES_HAVE_AVX2_PATH 1

// Nonzero when the processor has AVX2 and g_avx2Allowed is set (tests clear it to run the portable loop).
int Avx2Available();
extern int g_avx2Allowed;

// Advances whole groups of four stars against up to four cores; gives how many stars it advanced.
int PullStarsAvx2(Star* stars, int count, const double* cx, const double* cy, const double* cz, int cores, double mass);
#else
#define GALAXIES_HAVE_AVX2_PATH 0
#endif
