// Correctly rounded sine, cosine and exponential: the same bits from every compiler and C library.
#pragma once

// sin x and cos x rounded to the nearest double, for |x| <= 1024; beyond that the C library's.
double RoundedSin(double x);
double RoundedCos(double x);
void RoundedSinCos(double x, double* sine, double* cosine);

// e^x rounded to the nearest double, for -708 <= x <= 709; beyond that the C library's.
double RoundedExp(double x);

// The two paths apart, for the tests and tools that check each against MPFR.
// The fast paths give each value as an unevaluated sum hi + lo whose relative error is within the
// bound beside them, or return 0 when the argument is outside their reach.
extern const double kSinCosFastError;
extern const double kExpFastError;
int SinCosFast(double x, double sine[2], double cosine[2]);
// ExpFast gives e^x as (hi + lo) * 2^exponent.
int ExpFast(double x, double value[2], int* exponent);
// The accurate paths give the rounded values directly; `undecided`, when given, is set when even
// their precision could not place the value on one side of a rounding boundary (never seen).
void SinCosAccurate(double x, double* sine, double* cosine, int* undecided);
double ExpAccurate(double x, int* undecided);
// True when hi is the nearest double to every number within err of hi + lo (|lo| <= ulp(hi) / 2).
int RoundsToHi(double hi, double lo, double err);
