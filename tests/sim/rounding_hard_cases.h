// The arguments whose sin, cos or exp lie nearest to a midpoint between doubles, with their correctly
// rounded values: found with MPFR by tools/rounding (rounding-check), among all the arguments generation
// can pass and ten million random ones in each range.
#pragma once

#include "tools/rounding/mpfr_reference.h"

struct HardCase {
    RoundedFunction function;
    double x;
    double rounded;
};

static const HardCase kHardCases[] = {
    {kSin, 0x1.83d8f55fb2e9bp+2, -0x1.c5107c7880e6cp-3},  // 2^-25.6 units from a midpoint
    {kSin, 0x1.02e9f155e4d42p+2, -0x1.92501f7c3fec3p-1},  // 2^-25.1 units from a midpoint
    {kSin, 0x1.72874f159f42ep-3, 0x1.7082acc4248dbp-3},  // 2^-22.7 units from a midpoint
    {kSin, 0x1.0f9937d80b13ep+1, 0x1.b434edece5e2p-1},  // 2^-22.5 units from a midpoint
    {kSin, 0x1.0ee42d74a969ap+0, 0x1.be2fdfc4ad825p-1},  // 2^-22.3 units from a midpoint
    {kSin, 0x1.14316b9f47891p+1, 0x1.aa4e1ad1494dcp-1},  // 2^-21.9 units from a midpoint
    {kSin, 0x1.b5230be61d0d4p+1, -0x1.149fd19df063bp-2},  // 2^-21.4 units from a midpoint
    {kSin, 0x1.bd495471f3e6dp+1, -0x1.52cb37ab73201p-2},  // 2^-20.8 units from a midpoint
    {kSin, 0x1.2d9a6beb7b952p+1, 0x1.6a026e65c363cp-1},  // 2^-20.6 units from a midpoint
    {kSin, 0x1.3db4782e406dcp+2, -0x1.efdc5033a7e29p-1},  // 2^-20.6 units from a midpoint
    {kSin, 0x1.5b9fa2e406cb1p+0, 0x1.f470ebc511eaap-1},  // 2^-20.5 units from a midpoint
    {kSin, 0x1.029970551591ap+1, 0x1.cd2340b8106c5p-1},  // 2^-20.5 units from a midpoint
    {kCos, 0x1.9a90151d64fa9p+1, -0x1.fee33d230414ap-1},  // 2^-22.8 units from a midpoint
    {kCos, 0x1.8cff1711530eep+2, 0x1.fe5b94375b802p-1},  // 2^-22.3 units from a midpoint
    {kCos, 0x1.e72bb565eb014p+0, -0x1.4df6e33503638p-2},  // 2^-21.7 units from a midpoint
    {kCos, 0x1.4eaf6104d71aap+1, -0x1.ba90fcd3a808ap-1},  // 2^-21.5 units from a midpoint
    {kCos, 0x1.657db6c51ee7ap+1, -0x1.e130113ad5f9dp-1},  // 2^-21.5 units from a midpoint
    {kCos, 0x1.951d9690af3b6p+1, -0x1.ffdc3339ab61p-1},  // 2^-21.4 units from a midpoint
    {kCos, 0x1.e1c3edb7b6b82p+1, -0x1.a00cf0c430e1p-1},  // 2^-21.2 units from a midpoint
    {kCos, 0x1.1defd5b38afdp+2, -0x1.f002f1a9d35e2p-3},  // 2^-21.1 units from a midpoint
    {kCos, 0x1.e56f7bfa20d33p+0, -0x1.4765320a89b48p-2},  // 2^-21.0 units from a midpoint
    {kCos, 0x1.034b5576e88aap+0, 0x1.0f1165ce112f1p-1},  // 2^-20.9 units from a midpoint
    {kCos, 0x1.708c4035da728p+1, -0x1.ee7c67b865ea7p-1},  // 2^-20.7 units from a midpoint
    {kCos, 0x1.29a6837c14d37p+2, -0x1.f8508b933e947p-5},  // 2^-20.7 units from a midpoint
    {kExp, -0x1.e6cce2400b9bep+0, 0x1.31d6804e4463cp-3},  // 2^-29.1 units from a midpoint
    {kExp, -0x1.2daa9522faae8p+0, 0x1.3b298b016836dp-2},  // 2^-25.2 units from a midpoint
    {kExp, -0x1.3286b0591bc5ap-1, 0x1.195c93c49da84p-1},  // 2^-22.2 units from a midpoint
    {kExp, -0x1.eea80576391c2p+0, 0x1.28985419dd8ep-3},  // 2^-22.1 units from a midpoint
    {kExp, -0x1.79f50c139af8cp+0, 0x1.d3e2b0493a789p-3},  // 2^-22.0 units from a midpoint
    {kExp, -0x1.b212ca026ad81p+0, 0x1.77c9362efbe5fp-3},  // 2^-21.9 units from a midpoint
    {kExp, -0x1.176239f9ad8fcp-2, 0x1.85be59eba967ap-1},  // 2^-21.5 units from a midpoint
    {kExp, -0x1.3c6ff00bee91cp-2, 0x1.77e48b5895c64p-1},  // 2^-21.5 units from a midpoint
    {kExp, -0x1.6c38bf59cbd8ap+0, 0x1.edace2e2b68a8p-3},  // 2^-21.4 units from a midpoint
    {kExp, -0x1.6dccc9609a9eep+0, 0x1.eaa42050c1cafp-3},  // 2^-21.2 units from a midpoint
    {kExp, -0x1.edd1c3c41d5aep+0, 0x1.2990f78ae69b1p-3},  // 2^-20.8 units from a midpoint
    {kExp, -0x1.7c8721560c866p+0, 0x1.cf35f18aef9aep-3},  // 2^-20.8 units from a midpoint
};
