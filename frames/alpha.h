// galaxy-frames' alpha: a drawn pixel, light added onto black, as a colour and how much of it covers.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Turns `count` drawn 4-byte pixels (three colour bytes in any order, then a byte GL's alpha left) into
// straight colour and alpha, in place. The alpha is the brightest colour byte; each colour byte becomes
// itself divided by that alpha, rounded to nearest: (c * 255 + a / 2) / a, and 0 where the pixel is
// black. Laid over black with round-to-nearest, (c' * a + 127) / 255, that gives the drawn byte back
// exactly, for every alpha and value; a truncating division would not.
void SeparateAlpha(unsigned char* pixels, size_t count);

// The bits of a 64-bit word that hold two 4-byte pixels' colour bytes, whatever the host's byte order. In
// the header, so that the PNG coder needs nothing more of this file to use it.
inline uint64_t TwoPixelColourMask() {
    const unsigned char bytes[8] = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    uint64_t mask;
    memcpy(&mask, bytes, sizeof mask);
    return mask;
}
