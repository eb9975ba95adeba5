// The C library's sin, cos and exp under the rounded functions' names: generation as it was before,
// for generate_bench_libc to time beside the program's.
#include <math.h>

#include "sim/rounded_math.h"

void RoundedSinCos(double x, double* sine, double* cosine) {
    *sine = sin(x);
    *cosine = cos(x);
}

double RoundedExp(double x) { return exp(x); }
