// The star pulls with AVX2, four stars at a time straight from their records.
#include "sim/stars_avx2.h"

#include "sim/physics.h"

#if GALAXIES_HAVE_AVX2_PATH

#include <immintrin.h>

// Each lane does the same IEEE double operations, in the same order, as the one-star loop, so the
// results are the same bits; only the instructions differ.
#define AVX2 __attribute__((target("avx2")))

int g_avx2Allowed = 1;

int Avx2Available() {
    // Asked once, by whichever thread comes first: a local static's initialisation is safe from any thread.
    static const int available = __builtin_cpu_supports("avx2") ? 1 : 0;
    return available && g_avx2Allowed;
}

AVX2 int PullStarsAvx2(Star* stars, int count, const double* cx, const double* cy, const double* cz, int cores,
                       double mass) {
    const __m256d massV = _mm256_set1_pd(mass);
    const __m256d nearPull = _mm256_set1_pd(mass * kStarNearPull);
    const __m256d starPull = _mm256_set1_pd(kStarPull);
    const __m256d nearSquared = _mm256_set1_pd(kNearSquared);
    __m256d coreX[4], coreY[4], coreZ[4];
    for (int n = 0; n < cores; ++n) {
        coreX[n] = _mm256_set1_pd(cx[n]);
        coreY[n] = _mm256_set1_pd(cy[n]);
        coreZ[n] = _mm256_set1_pd(cz[n]);
    }
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        // Four records are 24 doubles: six loads, then a transpose into one register per coordinate.
        double* base = stars[i].position;
        __m256d a = _mm256_loadu_pd(base + 0), b = _mm256_loadu_pd(base + 4), c = _mm256_loadu_pd(base + 8);
        __m256d d = _mm256_loadu_pd(base + 12), e = _mm256_loadu_pd(base + 16), f = _mm256_loadu_pd(base + 20);
        __m256d t0 = _mm256_permute2f128_pd(a, d, 0x20), t1 = _mm256_permute2f128_pd(a, d, 0x31);
        __m256d t2 = _mm256_permute2f128_pd(b, e, 0x20), t3 = _mm256_permute2f128_pd(b, e, 0x31);
        __m256d t4 = _mm256_permute2f128_pd(c, f, 0x20), t5 = _mm256_permute2f128_pd(c, f, 0x31);
        __m256d px = _mm256_unpacklo_pd(t0, t3), py = _mm256_unpackhi_pd(t0, t3);
        __m256d pz = _mm256_unpacklo_pd(t1, t4), vx = _mm256_unpackhi_pd(t1, t4);
        __m256d vy = _mm256_unpacklo_pd(t2, t5), vz = _mm256_unpackhi_pd(t2, t5);
        for (int n = 0; n < cores; ++n) {
            __m256d dx = _mm256_sub_pd(coreX[n], px);
            __m256d dy = _mm256_sub_pd(coreY[n], py);
            __m256d dz = _mm256_sub_pd(coreZ[n], pz);
            __m256d r2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dz, dz), _mm256_mul_pd(dy, dy)),
                                       _mm256_mul_pd(dx, dx));
            __m256d distantPull = _mm256_mul_pd(_mm256_div_pd(massV, _mm256_mul_pd(_mm256_sqrt_pd(r2), r2)), starPull);
            __m256d isFar = _mm256_cmp_pd(r2, nearSquared, _CMP_GT_OQ);
            __m256d pull = _mm256_blendv_pd(nearPull, distantPull, isFar);
            vx = _mm256_add_pd(vx, _mm256_mul_pd(pull, dx));
            vy = _mm256_add_pd(vy, _mm256_mul_pd(pull, dy));
            vz = _mm256_add_pd(vz, _mm256_mul_pd(pull, dz));
        }
        px = _mm256_add_pd(px, vx);
        py = _mm256_add_pd(py, vy);
        pz = _mm256_add_pd(pz, vz);
        t0 = _mm256_unpacklo_pd(px, py);
        t3 = _mm256_unpackhi_pd(px, py);
        t1 = _mm256_unpacklo_pd(pz, vx);
        t4 = _mm256_unpackhi_pd(pz, vx);
        t2 = _mm256_unpacklo_pd(vy, vz);
        t5 = _mm256_unpackhi_pd(vy, vz);
        _mm256_storeu_pd(base + 0, _mm256_permute2f128_pd(t0, t1, 0x20));
        _mm256_storeu_pd(base + 4, _mm256_permute2f128_pd(t2, t3, 0x20));
        _mm256_storeu_pd(base + 8, _mm256_permute2f128_pd(t4, t5, 0x20));
        _mm256_storeu_pd(base + 12, _mm256_permute2f128_pd(t0, t1, 0x31));
        _mm256_storeu_pd(base + 16, _mm256_permute2f128_pd(t2, t3, 0x31));
        _mm256_storeu_pd(base + 20, _mm256_permute2f128_pd(t4, t5, 0x31));
    }
    return i;
}

#endif
