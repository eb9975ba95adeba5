// galaxy-frames' PNG coder, made for frames that are mostly black.
#pragma once

#include <vector>

// The channel order of read-back pixels.
enum FramePixels { kFrameRgba, kFrameBgra };

// Encodes 4-byte pixels read back from GL (bottom row first) as an 8-bit RGB PNG, top row first, into
// `png`; `withAlpha` keeps each pixel's fourth byte too, as an RGBA PNG's alpha. The same pixels always
// give the same bytes. Besides the file it keeps, per thread, the literals and matches of one deflate
// block: about a megabyte. Nonzero on success.
int EncodeFramePng(const unsigned char* pixels, int width, int height, FramePixels order,
                   std::vector<unsigned char>* png, bool withAlpha = false);
