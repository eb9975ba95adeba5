// The drawn pixels as straight colour and alpha: the brightest byte is the alpha, the colour is divided by it.
#include "frames/alpha.h"

#include <stdint.h>
#include <string.h>

namespace {

// By alpha, then colour byte: the colour divided by the alpha, rounded to nearest. 64 KB that stay in
// the cache, against three divisions for every lit pixel.
struct Quotients {
    unsigned char byAlpha[256][256];
    Quotients() {
        memset(byAlpha, 0, sizeof byAlpha);
        for (unsigned a = 1; a < 256; ++a) {
            for (unsigned c = 0; c <= a; ++c) {
                byAlpha[a][c] = (unsigned char)((c * 255 + a / 2) / a);
            }
        }
    }
};

const Quotients& TheQuotients() {
    static const Quotients quotients;
    return quotients;
}

}  // namespace

void SeparateAlpha(unsigned char* pixels, size_t count) {
    const Quotients& quotients = TheQuotients();
    static const uint64_t kColours = TwoPixelColourMask();
    for (size_t i = 0; i < count;) {
        // Most of a frame is black: eight pixels at a time, whose alpha only is cleared.
        size_t end = i + 8 <= count ? i + 8 : count;
        if (end - i == 8) {
            uint64_t words[4];
            memcpy(words, pixels + i * 4, sizeof words);
            if (!((words[0] | words[1] | words[2] | words[3]) & kColours)) {
                memset(pixels + i * 4, 0, sizeof words);
                i = end;
                continue;
            }
        }
        // Eight with light among them, one at a time; a black one has alpha 0, whose quotients are 0.
        for (; i < end; ++i) {
            unsigned char* p = pixels + i * 4;
            unsigned a = p[0] > p[1] ? p[0] : p[1];
            a = a > p[2] ? a : p[2];
            const unsigned char* row = quotients.byAlpha[a];
            p[0] = row[p[0]];
            p[1] = row[p[1]];
            p[2] = row[p[2]];
            p[3] = (unsigned char)a;
        }
    }
}
