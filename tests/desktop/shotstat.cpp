// Measures screenshots for the desktop checks: how much is lit, in how many colours, how spread out, whether
// that is a field of stars, and how many pixels two shots differ in, as they are or once one's colours are
// renamed to the other's.
// Reads binary PPM (convert shot.png ppm:file.ppm).
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <set>
#include <vector>

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

static bool ReadPpm(const char* path, Shot* shot) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    // The header: "P6", width, height and the largest value, with # comments allowed between them.
    int fields[3] = {0, 0, 0};
    bool ok = fgetc(f) == 'P' && fgetc(f) == '6';
    for (int i = 0; ok && i < 3; i++) {
        int c = fgetc(f);
        while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#') {
            if (c == '#')
                while (c != '\n' && c != EOF) c = fgetc(f);
            c = fgetc(f);
        }
        ungetc(c, f);
        ok = fscanf(f, "%d", &fields[i]) == 1;
    }
    shot->width = fields[0];
    shot->height = fields[1];
    ok = ok && fields[2] == 255 && fgetc(f) != EOF;
    if (ok) {
        shot->rgb.resize((size_t)shot->width * shot->height * 3);
        ok = fread(shot->rgb.data(), 1, shot->rgb.size(), f) == shot->rgb.size();
    }
    fclose(f);
    return ok;
}

// A pixel is lit when one channel is clearly above the black background.
static const int kLit = 32;
// The fewest lit pixels that count as stars shown: a tenth of a percent of a 640 x 480 area.
static const long kStarsLit = 300;

int main(int argc, char** argv) {
    if (argc == 3 && (!strcmp(argv[1], "stats") || !strcmp(argv[1], "stars"))) {
        Shot shot;
        if (!ReadPpm(argv[2], &shot)) return fprintf(stderr, "cannot read %s\n", argv[2]), 2;
        long lit = 0;
        double sumX = 0, sumY = 0;
        std::set<int> colours;
        for (int y = 0; y < shot.height; y++)
            for (int x = 0; x < shot.width; x++) {
                const unsigned char* p = &shot.rgb[((size_t)y * shot.width + x) * 3];
                if (p[0] < kLit && p[1] < kLit && p[2] < kLit) continue;
                lit++;
                sumX += x;
                sumY += y;
                // Colours as a 16-bit screen holds them.
                colours.insert(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
            }
        double spread = 0;
        if (lit) {
            double cx = sumX / lit, cy = sumY / lit, sum = 0;
            for (int y = 0; y < shot.height; y++)
                for (int x = 0; x < shot.width; x++) {
                    const unsigned char* p = &shot.rgb[((size_t)y * shot.width + x) * 3];
                    if (p[0] < kLit && p[1] < kLit && p[2] < kLit) continue;
                    sum += (x - cx) * (x - cx) + (y - cy) * (y - cy);
                }
            spread = sqrt(sum / lit);
        }
        printf("%ld %zu %.0f\n", lit, colours.size(), spread);
        // Stars: a few hundred lit pixels at least, and most of the picture dark, which neither a black
        // screen nor a grey or white one is.
        if (!strcmp(argv[1], "stars")) return lit >= kStarsLit && lit < (long)shot.width * shot.height / 2 ? 0 : 1;
        return 0;
    }
    if (argc == 4 && !strcmp(argv[1], "diff")) {
        Shot a, b;
        if (!ReadPpm(argv[2], &a) || !ReadPpm(argv[3], &b)) return fprintf(stderr, "cannot read the shots\n"), 2;
        if (a.width != b.width || a.height != b.height) return printf("%d\n", a.width * a.height), 0;
        long differing = 0;
        for (size_t i = 0; i < a.rgb.size(); i += 3)
            if (memcmp(&a.rgb[i], &b.rgb[i], 3)) differing++;
        printf("%ld\n", differing);
        return 0;
    }
    // A box owned by a GL window takes that window's colour map: the same picture in other colours.
    if (argc == 4 && !strcmp(argv[1], "recoloured")) {
        Shot a, b;
        if (!ReadPpm(argv[2], &a) || !ReadPpm(argv[3], &b)) return fprintf(stderr, "cannot read the shots\n"), 2;
        if (a.width != b.width || a.height != b.height) return printf("%d\n", a.width * a.height), 0;
        // Each colour of A stands for the colour of B under its first pixel, and no two for the same one.
        std::map<unsigned, unsigned> aToB, bToA;
        long differing = 0;
        for (size_t i = 0; i < a.rgb.size(); i += 3) {
            unsigned ca = a.rgb[i] << 16 | a.rgb[i + 1] << 8 | a.rgb[i + 2];
            unsigned cb = b.rgb[i] << 16 | b.rgb[i + 1] << 8 | b.rgb[i + 2];
            auto ab = aToB.find(ca);
            auto ba = bToA.find(cb);
            if (ab == aToB.end() && ba == bToA.end()) {
                aToB[ca] = cb;
                bToA[cb] = ca;
            } else if (ab == aToB.end() || ab->second != cb) {
                differing++;
            }
        }
        printf("%ld\n", differing);
        return 0;
    }
    fprintf(stderr,
            "usage: %s stats SHOT.ppm | stars SHOT.ppm | diff A.ppm B.ppm | recoloured A.ppm B.ppm\n"
            "  stats prints: lit-pixels colours spread\n"
            "  stars prints the same, and exits with 1 unless the shot shows stars\n",
            argv[0]);
    return 2;
}
