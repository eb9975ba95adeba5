// The arguments whose sin, cos or exp lie nearest to a midpoint between doubles, with their correctly
// rounded values: found with MPFR by rounding-check (tools/rounding) among all the arguments generation
// can pass and 310 million random ones in each range (--random 300000000 --no-exhaustive, then the default).
#pragma once

#include "tools/rounding/rounded_function.h"

struct HardCase {
    RoundedFunction function;
    double x;
    double rounded;
};

static const HardCase kHardCases[] = {
    {kSin, 0x1.2fc63cc36ea81p+1, 0x1.63d0f6c2be7fp-1},    // 2^-29.6 units from a midpoint
    {kSin, 0x1.a7ead2e6b73e7p+0, 0x1.fe2555652c40cp-1},   // 2^-29.5 units from a midpoint
    {kSin, 0x1.abec8005bf246p+1, -0x1.9a029061e398fp-3},  // 2^-27.3 units from a midpoint
    {kSin, 0x1.c45005fb518d3p+0, 0x1.f631261af6647p-1},   // 2^-27.1 units from a midpoint
    {kSin, 0x1.9fe7ab1c6195ap+1, -0x1.b824bfeec754ep-4},  // 2^-26.8 units from a midpoint
    {kSin, 0x1.8efa19cf45157p+0, 0x1.fff618dd1ff88p-1},   // 2^-26.6 units from a midpoint
    {kSin, 0x1.dac99c73f3d8p+1, -0x1.134b01aa5b89bp-1},   // 2^-26.6 units from a midpoint
    {kSin, 0x1.1da43df093241p+1, 0x1.943b45e7d03b4p-1},   // 2^-26.2 units from a midpoint
    {kSin, 0x1.83d8f55fb2e9bp+2, -0x1.c5107c7880e6cp-3},  // 2^-25.6 units from a midpoint
    {kSin, 0x1.02e9f155e4d42p+2, -0x1.92501f7c3fec3p-1},  // 2^-25.1 units from a midpoint
    {kCos, 0x1.c3b8c360ab272p+1, -0x1.da0ab47cc6fep-1},   // 2^-28.3 units from a midpoint
    {kCos, 0x1.90842b9572405p+1, -0x1.fff5a9bb621c7p-1},  // 2^-26.8 units from a midpoint
    {kCos, 0x1.6672343e05db2p+1, -0x1.e27ac6886834p-1},   // 2^-26.7 units from a midpoint
    {kCos, 0x1.1b503593cf391p+0, 0x1.ca5d4873b89e3p-2},   // 2^-26.4 units from a midpoint
    {kCos, 0x1.a89295477961dp+0, -0x1.66b833f7362b6p-4},  // 2^-26.2 units from a midpoint
    {kCos, 0x1.d22b3aeee46adp+0, -0x1.fb083c8b598e1p-3},  // 2^-26.2 units from a midpoint
    {kCos, 0x1.c5616470d5f0cp-1, 0x1.440ae97db1ca4p-1},   // 2^-25.7 units from a midpoint
    {kCos, 0x1.7103afeacc87cp+2, 0x1.bcfff02da0ba3p-1},   // 2^-25.6 units from a midpoint
    {kCos, 0x1.9a90151d64fa9p+1, -0x1.fee33d230414ap-1},  // 2^-22.8 units from a midpoint
    {kCos, 0x1.8cff1711530eep+2, 0x1.fe5b94375b802p-1},   // 2^-22.3 units from a midpoint
    {kExp, -0x1.e6cce2400b9bep+0, 0x1.31d6804e4463cp-3},  // 2^-29.1 units from a midpoint
    {kExp, -0x1.4eb24e9c1da72p+0, 0x1.150343fa037ap-2},   // 2^-28.6 units from a midpoint
    {kExp, -0x1.e3f319a8de3p-4, 0x1.c6f17e29db936p-1},    // 2^-27.8 units from a midpoint
    {kExp, -0x1.6e6fbaf933888p-3, 0x1.ac1e658381876p-1},  // 2^-27.6 units from a midpoint
    {kExp, -0x1.5ee06b10dc86dp+0, 0x1.040bdecd26654p-2},  // 2^-27.2 units from a midpoint
    {kExp, -0x1.208240bcfb6cep+0, 0x1.4bc8b779cd006p-2},  // 2^-26.3 units from a midpoint
    {kExp, -0x1.422e6a2c79ad4p-2, 0x1.75ca44c69fb8ap-1},  // 2^-26.3 units from a midpoint
    {kExp, -0x1.19ecd27c7abep-4, 0x1.ddf1ded5f19ebp-1},   // 2^-26.2 units from a midpoint
    {kExp, -0x1.2daa9522faae8p+0, 0x1.3b298b016836dp-2},  // 2^-25.2 units from a midpoint
    {kExp, -0x1.3286b0591bc5ap-1, 0x1.195c93c49da84p-1},  // 2^-22.2 units from a midpoint
};
