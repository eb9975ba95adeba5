// The correctly rounded values and their nearness to a rounding boundary, from MPFR, for tests and tools.
#pragma once

#include <math.h>
#include <mpfr.h>

#include "tools/rounding/rounded_function.h"

static inline void MpfrApply(RoundedFunction f, mpfr_t out, const mpfr_t in) {
    if (f == kSin)
        mpfr_sin(out, in, MPFR_RNDN);
    else if (f == kCos)
        mpfr_cos(out, in, MPFR_RNDN);
    else
        mpfr_exp(out, in, MPFR_RNDN);
}

// f(x) rounded to the nearest double.
static inline double MpfrRounded(RoundedFunction f, double x) {
    mpfr_t in, out;
    mpfr_init2(in, 53);
    mpfr_init2(out, 53);
    mpfr_set_d(in, x, MPFR_RNDN);
    MpfrApply(f, out, in);
    double value = mpfr_get_d(out, MPFR_RNDN);
    mpfr_clear(in);
    mpfr_clear(out);
    return value;
}

// |(hi + lo) - f(x)| / |f(x)|, from f(x) to 256 bits.
static inline double MpfrRelativeError(RoundedFunction f, double x, double hi, double lo, int exponent = 0) {
    mpfr_t in, exact, approx;
    mpfr_init2(in, 53);
    mpfr_init2(exact, 256);
    mpfr_init2(approx, 256);
    mpfr_set_d(in, x, MPFR_RNDN);
    MpfrApply(f, exact, in);
    mpfr_set_d(approx, hi, MPFR_RNDN);
    mpfr_add_d(approx, approx, lo, MPFR_RNDN);
    mpfr_mul_2si(approx, approx, exponent, MPFR_RNDN);
    mpfr_sub(approx, approx, exact, MPFR_RNDN);
    mpfr_div(approx, approx, exact, MPFR_RNDN);
    double error = fabs(mpfr_get_d(approx, MPFR_RNDN));
    mpfr_clear(in);
    mpfr_clear(exact);
    mpfr_clear(approx);
    return error;
}

// How far f(x) lies from the nearest midpoint between two doubles, in units in the last place of
// its double (0.5 at most): the smaller, the more bits past the 53rd a rounding must look at.
static inline double MpfrMidpointDistance(RoundedFunction f, double x) {
    mpfr_t in, y, whole;
    mpfr_init2(in, 53);
    mpfr_init2(y, 320);
    mpfr_init2(whole, 320);
    mpfr_set_d(in, x, MPFR_RNDN);
    MpfrApply(f, y, in);
    mpfr_abs(y, y, MPFR_RNDN);
    // Scaled so that the last place of the double is 1: y in [2^52, 2^53).
    mpfr_mul_2si(y, y, 53 - mpfr_get_exp(y), MPFR_RNDN);
    mpfr_floor(whole, y);
    mpfr_sub(y, y, whole, MPFR_RNDN);
    mpfr_sub_d(y, y, 0.5, MPFR_RNDN);
    double distance = fabs(mpfr_get_d(y, MPFR_RNDN));
    mpfr_clear(in);
    mpfr_clear(y);
    mpfr_clear(whole);
    return distance;
}
