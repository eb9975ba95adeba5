// Correctly rounded sin, cos and exp, so that a seed gives the same scenario from every C library.
//
// Contract: RoundedSin and RoundedCos return sin x and cos x rounded to the nearest double for
// |x| <= 1024, RoundedExp returns e^x rounded to the nearest double for -708 <= x <= 709 (all its
// results there are normal). Generation needs [0, 6.283185307] and [-2, 0]. Outside these domains,
// and for NaN, they return the C library's value, whose bits are the platform's.
//
// Method (Ziv): a fast path in double-double arithmetic with a proven relative error bound, a test
// that the bound keeps the value away from the midpoints between doubles, and, when it does not, an
// accurate path in 224-bit fixed point whose own error is bounded by 2^16 units of its last bit.
// Only IEEE double additions, multiplications, floor and ldexp are used, in a fixed order (the build
// forbids contraction into fused multiply-adds); products are made exact by Dekker's splitting, not
// by fma(), which some C libraries emulate inexactly.
//
// Error bounds of the fast paths (relative, eps = 2^-53):
// - sin/cos: x = k pi/256 + r, |r| <= 0.0062. The reduction subtracts k times pi/256 in three
//   pieces, the first two of 36 bits so that their products with k < 2^17 are exact, and x - k C1 is
//   exact (both lie within 0.51 C of each other, x at least 0.49 C): error below 2^-110 + 2^-105 |r|,
//   at most 2^-90 |r| once |r| >= 2^-20 (smaller r, where x lies next to a multiple of pi/256, go to
//   the accurate path). sin r = r - r^3/6 + r^5/120 - r^7/5040 (next term below 2^-77 |r|): the
//   tail after r, at most 2^-17.2 |r|, is computed in double with relative error below 2^-50.5, so
//   2^-67.7 |r|. cos r = 1 - r^2/2 + r^4/24 - r^6/720, r^2 exact by Dekker's product: error below
//   2^-73. The tables sin(i pi/256) are double-doubles (2^-106). Combined, sin x = sin(kC) cos r +
//   cos(kC) sin r: where sin(kC) is 0 the result is +-sin r; elsewhere |sin x| >= sin(C/2) >= |r|,
//   so either way the error stays below 2^-67.3 |sin x|. The same holds for cos. Bound used: 2^-65.
// - exp: x = (32 m + j) ln2/32 + r, |r| <= 0.011, reduction error below 2^-114. e^r = 1 + r + r^2/2
//   + r^3 (1/6 + ... + r^5/40320) (next term below 2^-77): the cubic tail (below 2^-22) in double,
//   2^-73; the sums 2^-72.7; the table 2^(j/32) and the product 2^-100. Total below 2^-71.5; bound
//   used: 2^-68.
// The accurate path: constants truncated to 224 bits, every product and quotient truncated: the
// total error stays below 2^12 units for sin and cos, 2^13 for exp; 2^16 is checked. A value that
// even so lies within 2^16 units of a midpoint is reported undecided and rounded as it stands; no
// argument in the domains above has been found to come near that close (the closest found are in
// tests/sim/rounding_hard_cases.h).
#include "sim/rounded_math.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

const double kSinCosFastError = 0x1p-65;
const double kExpFastError = 0x1p-68;

// Double-double building blocks: exact sums and products of two doubles.

static inline void TwoSum(double a, double b, double* sum, double* error) {
    double s = a + b;
    double bPart = s - a;
    double aPart = s - bPart;
    *sum = s;
    *error = (a - aPart) + (b - bPart);
}

// Exact when |a| >= |b|.
static inline void FastTwoSum(double a, double b, double* sum, double* error) {
    double s = a + b;
    *sum = s;
    *error = b - (s - a);
}

// Veltkamp's split of a into two halves of 26 bits each.
static inline void Split(double a, double* hi, double* lo) {
    double t = 134217729.0 * a;
    double h = t - (t - a);
    *hi = h;
    *lo = a - h;
}

// Dekker's exact product.
static inline void TwoProd(double a, double b, double* product, double* error) {
    double p = a * b;
    double ah, al, bh, bl;
    Split(a, &ah, &al);
    Split(b, &bh, &bl);
    *product = p;
    *error = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// The nearest whole number to |a| < 2^51, by IEEE rounding itself: floor() is a library call on x86-64.
static inline double NearestWhole(double a) {
    const double shift = 0x1.8p52;
    return (a + shift) - shift;
}

// 2^n for -1022 <= n <= 1023.
static inline double PowerOfTwo(int32_t n) {
    uint64_t bits = uint64_t(n + 1023) << 52;
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

static inline void DdMul(const double a[2], const double b[2], double out[2]) {
    double p, e;
    TwoProd(a[0], b[0], &p, &e);
    e += a[0] * b[1] + a[1] * b[0];
    FastTwoSum(p, e, &out[0], &out[1]);
}

static inline void DdAdd(const double a[2], const double b[2], double out[2]) {
    double s, e;
    TwoSum(a[0], b[0], &s, &e);
    e += a[1] + b[1];
    FastTwoSum(s, e, &out[0], &out[1]);
}

int RoundsToHi(double hi, double lo, double err) {
    uint64_t bits;
    memcpy(&bits, &hi, sizeof bits);
    bits &= 0x7fffffffffffffffull;
    int exponent = int(bits >> 52);
    if (exponent <= 53 || exponent == 0x7ff) return 0;
    uint64_t halfBits = uint64_t(exponent - 53) << 52;
    double half;
    memcpy(&half, &halfBits, sizeof half);
    // Below a power of two the gap to the next double is half as wide.
    if ((bits & 0xfffffffffffffull) == 0 && lo != 0.0 && (lo < 0.0) != (hi < 0.0)) half *= 0.5;
    // The factor covers the rounding of the sum on the left.
    return fabs(lo) + err < half * (1.0 - 0x1p-50);
}

// 224-bit fixed point for the accurate path: w[0] is the whole part, w[1] to w[7] the fraction,
// most significant first. Read as one integer N of 256 bits, the value is N / 2^224.

enum { kWords = 8, kFractionBits = 224, kAccurateErrorBits = 16 };

struct Fixed {
    uint32_t w[kWords];
};

// pi/2 and ln 2, truncated.
static const Fixed kHalfPi = {
    {0x00000001, 0x921fb544, 0x42d18469, 0x898cc517, 0x01b839a2, 0x52049c11, 0x14cf98e8, 0x04177d4c}};
static const Fixed kLn2 = {
    {0x00000000, 0xb17217f7, 0xd1cf79ab, 0xc9e3b398, 0x03f2f6af, 0x40f34326, 0x7298b62d, 0x8a0d175b}};

static int FixedBit(const Fixed& a, int bit) { return int((a.w[kWords - 1 - bit / 32] >> (bit % 32)) & 1u); }

static int FixedIsZero(const Fixed& a) {
    for (int i = 0; i < kWords; ++i)
        if (a.w[i]) return 0;
    return 1;
}

static int FixedLess(const Fixed& a, const Fixed& b) {
    for (int i = 0; i < kWords; ++i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
    return 0;
}

static Fixed FixedAdd(const Fixed& a, const Fixed& b) {
    Fixed out;
    uint64_t carry = 0;
    for (int i = kWords - 1; i >= 0; --i) {
        uint64_t s = uint64_t(a.w[i]) + b.w[i] + carry;
        out.w[i] = uint32_t(s);
        carry = s >> 32;
    }
    return out;
}

// a - b for a >= b.
static Fixed FixedSub(const Fixed& a, const Fixed& b) {
    Fixed out;
    uint64_t borrow = 0;
    for (int i = kWords - 1; i >= 0; --i) {
        uint64_t d = uint64_t(a.w[i]) - b.w[i] - borrow;
        out.w[i] = uint32_t(d);
        borrow = (d >> 32) & 1u;
    }
    return out;
}

static Fixed FixedMulSmall(const Fixed& a, uint32_t k) {
    Fixed out;
    uint64_t carry = 0;
    for (int i = kWords - 1; i >= 0; --i) {
        uint64_t p = uint64_t(a.w[i]) * k + carry;
        out.w[i] = uint32_t(p);
        carry = p >> 32;
    }
    return out;
}

// Truncated: within one unit below the quotient.
static Fixed FixedDivSmall(const Fixed& a, uint32_t d) {
    Fixed out;
    uint64_t rest = 0;
    for (int i = 0; i < kWords; ++i) {
        uint64_t part = (rest << 32) | a.w[i];
        out.w[i] = uint32_t(part / d);
        rest = part % d;
    }
    return out;
}

// Truncated to 224 fraction bits: within one unit below the product. The whole part must not overflow.
static Fixed FixedMul(const Fixed& a, const Fixed& b) {
    uint32_t product[2 * kWords] = {};  // least significant first
    for (int i = 0; i < kWords; ++i) {
        uint64_t carry = 0;
        uint64_t ai = a.w[kWords - 1 - i];
        for (int j = 0; j < kWords; ++j) {
            uint64_t t = product[i + j] + ai * b.w[kWords - 1 - j] + carry;
            product[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        product[i + kWords] = uint32_t(carry);
    }
    Fixed out;
    for (int i = 0; i < kWords; ++i) out.w[kWords - 1 - i] = product[i + kWords - 1];
    return out;
}

// |x| exactly, for 2^-170 <= |x| < 2^32.
static Fixed FixedFromDouble(double x) {
    Fixed out = {};
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    int exponent = int((bits >> 52) & 0x7ff);
    uint64_t mantissa = (bits & 0xfffffffffffffull) | (1ull << 52);
    int shift = exponent - 1075 + kFractionBits;
    for (int b = 0; b < 53; ++b)
        if ((mantissa >> b) & 1u) out.w[kWords - 1 - (b + shift) / 32] |= 1u << ((b + shift) % 32);
    return out;
}

// The double nearest to a, which lies within 2^errorBits units of the true value; `undecided` is set
// when a rounding boundary lies within that distance.
static double FixedToDouble(const Fixed& a, int errorBits, int* undecided) {
    int top = kWords * 32 - 1;
    while (top >= 0 && !FixedBit(a, top)) --top;
    if (top < 0) return 0.0;
    uint64_t mantissa = 0;
    for (int b = top; b > top - 53; --b) mantissa = (mantissa << 1) | uint64_t(b >= 0 ? FixedBit(a, b) : 0);
    int roundBit = top - 53 >= 0 ? FixedBit(a, top - 53) : 0;
    // Near a midpoint the bits after the round bit, down to the error, are all ones (just below it)
    // or all zeros (just above it).
    int allSame = 1;
    for (int b = top - 54; b >= errorBits; --b)
        if (FixedBit(a, b) == roundBit) {
            allSame = 0;
            break;
        }
    if (allSame) *undecided = 1;
    return ldexp(double(mantissa + uint64_t(roundBit)), top - 52 - kFractionBits);
}

// Signed: a - b as a magnitude, with its sign in `negative`.
static Fixed FixedDifference(const Fixed& a, const Fixed& b, int* negative) {
    *negative = FixedLess(a, b);
    return *negative ? FixedSub(b, a) : FixedSub(a, b);
}

// Taylor series for 0 <= r <= 1 (sin) and 0 <= r <= pi/4 (cos), where every partial sum stays positive.
static Fixed FixedSin(const Fixed& r) {
    Fixed r2 = FixedMul(r, r), term = r, sum = r;
    for (uint32_t n = 2, subtract = 1; !FixedIsZero(term); n += 2, subtract ^= 1u) {
        term = FixedDivSmall(FixedMul(term, r2), n * (n + 1));
        sum = subtract ? FixedSub(sum, term) : FixedAdd(sum, term);
    }
    return sum;
}

static Fixed FixedCos(const Fixed& r) {
    Fixed r2 = FixedMul(r, r), term = {{1}}, sum = {{1}};
    for (uint32_t n = 1, subtract = 1; !FixedIsZero(term); n += 2, subtract ^= 1u) {
        term = FixedDivSmall(FixedMul(term, r2), n * (n + 1));
        sum = subtract ? FixedSub(sum, term) : FixedAdd(sum, term);
    }
    return sum;
}

static Fixed FixedExp(const Fixed& r) {
    Fixed term = {{1}}, sum = {{1}};
    for (uint32_t n = 1; !FixedIsZero(term); ++n) {
        term = FixedDivSmall(FixedMul(term, r), n);
        sum = FixedAdd(sum, term);
    }
    return sum;
}

// A double-double table entry: the value rounded, and the rest rounded.
static void FixedToDoubleDouble(const Fixed& a, double out[2]) {
    int ignored = 0;
    out[0] = FixedToDouble(a, 0, &ignored);
    if (out[0] == 0.0) {
        out[1] = 0.0;
        return;
    }
    int negative;
    Fixed rest = FixedDifference(a, FixedFromDouble(out[0]), &negative);
    out[1] = negative ? -FixedToDouble(rest, 0, &ignored) : FixedToDouble(rest, 0, &ignored);
}

// sin(i pi/256) for i = 0 to 128, and 2^(j/32) for j = 0 to 31, made by the accurate path at the first
// call, once per process (docs/benchmarks.md gives its cost): the same bits everywhere, and no lists of digits.
struct Tables {
    double sine[129][2];
    double exp[32][2];
};

static Tables MakeTables() {
    Tables tables;
    for (uint32_t i = 0; i <= 128; ++i) {
        // Past pi/4 the sine is the cosine of the rest of the quarter turn.
        Fixed angle = FixedDivSmall(FixedMulSmall(kHalfPi, i <= 64 ? i : 128 - i), 128);
        FixedToDoubleDouble(i <= 64 ? FixedSin(angle) : FixedCos(angle), tables.sine[i]);
    }
    for (uint32_t j = 0; j < 32; ++j)
        FixedToDoubleDouble(FixedExp(FixedDivSmall(FixedMulSmall(kLn2, j), 32)), tables.exp[j]);
    return tables;
}

// Made by the first caller from whichever thread: a local static's initialisation is safe from any thread,
// and no caller sees the tables before they are whole.
static const Tables& MadeTables() {
    static const Tables tables = MakeTables();
    return tables;
}

void SinCosAccurate(double x, double* sine, double* cosine, int* undecided) {
    int flag = 0;
    double a = fabs(x);
    if (a < 0x1p-27) {
        // sin x = x (1 - x^2/6 ...) and cos x = 1 - x^2/2 ... lie within half a unit of x and of 1.
        *sine = x;
        *cosine = 1.0;
    } else {
        uint32_t k = uint32_t(floor(a * 0x1.45f306dc9c883p-1 + 0.5));
        int negative;
        Fixed r = FixedDifference(FixedFromDouble(a), FixedMulSmall(kHalfPi, k), &negative);
        double s = FixedToDouble(FixedSin(r), kAccurateErrorBits, &flag);
        double c = FixedToDouble(FixedCos(r), kAccurateErrorBits, &flag);
        if (negative) s = -s;
        // sin and cos of k pi/2 + r, by quarter turns.
        double sinA = s, cosA = c;
        switch (k & 3u) {
        case 1:
            sinA = c;
            cosA = -s;
            break;
        case 2:
            sinA = -s;
            cosA = -c;
            break;
        case 3:
            sinA = -c;
            cosA = s;
            break;
        }
        *sine = x < 0.0 ? -sinA : sinA;
        *cosine = cosA;
    }
    if (undecided) *undecided = flag;
}

double ExpAccurate(double x, int* undecided) {
    int flag = 0;
    double result = 1.0;
    // Within 2^-54 of 0, e^x lies within half a unit of 1.
    if (!(fabs(x) < 0x1p-54)) {
        // k one below the floor of x / ln 2 keeps r = x - k ln 2 in (0, 2 ln 2): a sum of positive terms.
        int32_t k = int32_t(floor(x * 0x1.71547652b82fep+0)) - 1;
        Fixed xs = FixedFromDouble(x), ks = FixedMulSmall(kLn2, uint32_t(k < 0 ? -k : k));
        int negative = 0;
        Fixed r = k < 0 ? (x >= 0.0 ? FixedAdd(xs, ks) : FixedSub(ks, xs)) : FixedDifference(xs, ks, &negative);
        // Normal results: ldexp is exact.
        result = ldexp(FixedToDouble(FixedExp(r), kAccurateErrorBits, &flag), k);
    }
    if (undecided) *undecided = flag;
    return result;
}

// pi/256 in three pieces, the first two of 36 bits.
static const double kTrigStep1 = 0x1.921fb5444p-7;
static const double kTrigStep2 = 0x1.68c234c4cp-46;
static const double kTrigStep3 = 0x1.98a2e03707345p-84;
static const double kTrigSteps = 0x1.45f306dc9c883p+6;  // 256/pi
// ln 2/32 likewise.
static const double kExpStep1 = 0x1.62e42fefap-6;
static const double kExpStep2 = 0x1.cf79abc9ep-45;
static const double kExpStep3 = 0x1.d9cc01f97b57ap-84;
static const double kExpSteps = 0x1.71547652b82fep+5;  // 32/ln 2

int SinCosFast(double x, double sine[2], double cosine[2]) {
    double a = fabs(x);
    if (!(a <= 1024.0) || a < 0x1p-26) return 0;
    const Tables& tables = MadeTables();
    double kd = NearestWhole(a * kTrigSteps);
    uint32_t k = uint32_t(kd);
    double rh = a, rl = 0.0;
    if (k != 0) {
        double t = a - kd * kTrigStep1;
        TwoSum(t, -(kd * kTrigStep2), &rh, &rl);
        TwoSum(rh, rl - kd * kTrigStep3, &rh, &rl);
        if (fabs(rh) < 0x1p-20) return 0;
    }
    double z = rh * rh;
    double sinTail = rh * z * (-0x1.5555555555555p-3 + z * (0x1.1111111111111p-7 + z * -0x1.a01a01a01a01ap-13));
    const double sinR[2] = {rh, rl + (sinTail - rl * (0.5 * z))};
    double ph, pl;
    TwoProd(rh, rh, &ph, &pl);
    double cosR[2];
    FastTwoSum(1.0, -0.5 * ph, &cosR[0], &cosR[1]);
    cosR[1] += (ph * ph) * (0x1.5555555555555p-5 + ph * -0x1.6c16c16c16c17p-10) - 0.5 * (pl + 2.0 * rh * rl);

    // sin and cos of k pi/256 from the quarter-turn table.
    uint32_t i = k & 127u;
    const double* s = tables.sine[i];
    const double* c = tables.sine[128 - i];
    double sinK[2], cosK[2];
    switch ((k >> 7) & 3u) {
    case 0: sinK[0] = s[0], sinK[1] = s[1], cosK[0] = c[0], cosK[1] = c[1]; break;
    case 1: sinK[0] = c[0], sinK[1] = c[1], cosK[0] = -s[0], cosK[1] = -s[1]; break;
    case 2: sinK[0] = -s[0], sinK[1] = -s[1], cosK[0] = -c[0], cosK[1] = -c[1]; break;
    default: sinK[0] = -c[0], sinK[1] = -c[1], cosK[0] = s[0], cosK[1] = s[1]; break;
    }
    double p[2], q[2];
    DdMul(sinK, cosR, p);
    DdMul(cosK, sinR, q);
    DdAdd(p, q, sine);
    DdMul(cosK, cosR, p);
    DdMul(sinK, sinR, q);
    q[0] = -q[0];
    q[1] = -q[1];
    DdAdd(p, q, cosine);
    if (x < 0.0) {
        sine[0] = -sine[0];
        sine[1] = -sine[1];
    }
    return 1;
}

int ExpFast(double x, double value[2], int* exponent) {
    if (!(x >= -708.0 && x <= 709.0)) return 0;
    const Tables& tables = MadeTables();
    double kd = NearestWhole(x * kExpSteps);
    int32_t k = int32_t(kd);
    double rh, rl;
    TwoSum(x - kd * kExpStep1, -(kd * kExpStep2), &rh, &rl);
    TwoSum(rh, rl - kd * kExpStep3, &rh, &rl);
    double tail = rh * rh * rh *
                  (0x1.5555555555555p-3 +
                   rh * (0x1.5555555555555p-5 +
                         rh * (0x1.1111111111111p-7 +
                               rh * (0x1.6c16c16c16c17p-10 +
                                     rh * (0x1.a01a01a01a01ap-13 + rh * 0x1.a01a01a01a01ap-16)))));
    double ph, pl;
    TwoProd(rh, rh, &ph, &pl);
    double a, al, b, bl;
    FastTwoSum(1.0, rh, &a, &al);
    TwoSum(a, 0.5 * ph, &b, &bl);
    double low = (al + bl) + ((rl + rh * rl) + (0.5 * pl + tail));
    double e[2];
    FastTwoSum(b, low, &e[0], &e[1]);
    int32_t j = k & 31;
    DdMul(tables.exp[j], e, value);
    *exponent = (k - j) / 32;
    return 1;
}

void RoundedSinCos(double x, double* sine, double* cosine) {
    double s[2], c[2];
    if (SinCosFast(x, s, c)) {
        if (RoundsToHi(s[0], s[1], fabs(s[0]) * kSinCosFastError) &&
            RoundsToHi(c[0], c[1], fabs(c[0]) * kSinCosFastError)) {
            *sine = s[0];
            *cosine = c[0];
            return;
        }
    } else if (!(fabs(x) <= 1024.0)) {
        *sine = sin(x);
        *cosine = cos(x);
        return;
    }
    SinCosAccurate(x, sine, cosine, nullptr);
}

double RoundedSin(double x) {
    double s, c;
    RoundedSinCos(x, &s, &c);
    return s;
}

double RoundedCos(double x) {
    double s, c;
    RoundedSinCos(x, &s, &c);
    return c;
}

double RoundedExp(double x) {
    double v[2];
    int exponent;
    if (!ExpFast(x, v, &exponent)) return exp(x);
    // Results are normal here, so the scaling is exact.
    if (RoundsToHi(v[0], v[1], v[0] * kExpFastError)) return v[0] * PowerOfTwo(exponent);
    return ExpAccurate(x, nullptr);
}
