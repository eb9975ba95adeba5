// Tests of the drawn pixels' alpha: laid back over black, every alpha and value gives the drawn pixel.
#include <gtest/gtest.h>

#include <vector>

#include "frames/alpha.h"

namespace {

struct Pixel {
    unsigned char bytes[4];
};

// What a compositor does with a straight pixel over black, rounding to nearest.
unsigned OverBlack(unsigned colour, unsigned alpha) { return (colour * alpha + 127) / 255; }

TEST(SeparateAlpha, OverBlackGivesEveryDrawnPixelBack) {
    // Every alpha a and every value c up to it, with the brightest byte in each place; GL's own alpha
    // byte (here 128, as the clear colour leaves it) must not matter.
    std::vector<Pixel> drawn;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned c = 0; c <= a; ++c) {
            unsigned char A = (unsigned char)a, C = (unsigned char)c;
            drawn.push_back(Pixel{{C, A, (unsigned char)(c / 2), 128}});
            drawn.push_back(Pixel{{A, C, 0, 128}});
            drawn.push_back(Pixel{{0, C, A, 128}});
        }
    }
    std::vector<Pixel> separated = drawn;
    SeparateAlpha(separated[0].bytes, separated.size());
    int mismatches = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const unsigned char* d = drawn[i].bytes;
        const unsigned char* s = separated[i].bytes;
        unsigned brightest = d[0] > d[1] ? (d[0] > d[2] ? d[0] : d[2]) : (d[1] > d[2] ? d[1] : d[2]);
        ASSERT_EQ(s[3], brightest) << "pixel " << i;
        for (int k = 0; k < 3; ++k) {
            mismatches += OverBlack(s[k], s[3]) != d[k];
            // The brightest byte comes out as full colour; black comes out as nothing at all.
            if (brightest && d[k] == brightest) {
                EXPECT_EQ(s[k], 255) << "pixel " << i;
            }
            if (!brightest) {
                EXPECT_EQ(s[k], 0) << "pixel " << i;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Black is skipped eight pixels at a time: a lit pixel anywhere in runs of every length near that.
TEST(SeparateAlpha, OneLitPixelAmongBlack) {
    for (size_t count = 1; count <= 20; ++count) {
        for (size_t lit = 0; lit < count; ++lit) {
            SCOPED_TRACE(testing::Message() << count << " pixels, lit at " << lit);
            std::vector<Pixel> pixels(count, Pixel{{0, 0, 0, 128}});
            pixels[lit] = Pixel{{10, 40, 20, 128}};
            SeparateAlpha(pixels[0].bytes, count);
            for (size_t i = 0; i < count; ++i) {
                const unsigned char* p = pixels[i].bytes;
                if (i == lit) {
                    EXPECT_EQ(p[0], 64);  // 10 * 255 / 40, rounded
                    EXPECT_EQ(p[1], 255);
                    EXPECT_EQ(p[2], 128);  // 127.5, rounded up
                    EXPECT_EQ(p[3], 40);
                } else {
                    EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << "pixel " << i;
                }
            }
        }
    }
}

}  // namespace
