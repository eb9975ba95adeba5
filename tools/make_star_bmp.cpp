// Writes the star picture: a 64 x 64, 24-bit soft round glow on black, as a Windows bitmap file.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

static const int kSide = 64;

static void PutU16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back((unsigned char)(v & 0xFF));
    out.push_back((unsigned char)((v >> 8) & 0xFF));
}

static void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Brightness 0..255 at distance d from the centre, in units of the picture's half side. A bright core,
// a wide soft halo, and exactly black from the rim of the inscribed circle outwards, so that the square
// sprite never shows its edges under additive blending.
static int Glow(double d) {
    if (d >= 1.0) return 0;
    double core = exp(-d * d * 12.0);
    double halo = (1.0 - d) * (1.0 - d);
    double v = 0.6 * core + 0.4 * halo;
    int level = (int)floor(v * 255.0 + 0.5);
    return level > 255 ? 255 : level;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_star_bmp OUTPUT.bmp\n");
        return 2;
    }
    const uint32_t rowBytes = kSide * 3;  // already a multiple of 4: no row padding
    const uint32_t pixelBytes = rowBytes * kSide;
    const uint32_t offset = 14 + 40;

    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    PutU32(out, offset + pixelBytes);
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, 40);
    PutU32(out, kSide);
    PutU32(out, kSide);
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);  // uncompressed
    PutU32(out, pixelBytes);
    PutU32(out, 2835);  // 72 dots per inch
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    // The centre lies between the four middle pixels, so the glow is symmetric in both directions.
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            double dx = (x + 0.5 - kSide / 2.0) / (kSide / 2.0);
            double dy = (y + 0.5 - kSide / 2.0) / (kSide / 2.0);
            int level = Glow(sqrt(dx * dx + dy * dy));
            for (int c = 0; c < 3; ++c) out.push_back((unsigned char)level);
        }
    }

    FILE* file = fopen(argv[1], "wb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    size_t written = fwrite(out.data(), 1, out.size(), file);
    if (fclose(file) != 0 || written != out.size()) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
