// Draws the program's icon at one size: one disc galaxy seen nearly face-on, with the scene's star sprite and GL state.
#include <math.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "frames/headless/headless_gl.h"
#include "platform/gl.h"
#include "scene/scene.h"
#include "sim/sim.h"

// How a size is drawn: its stars, and how wide one star's sprite is in the icon's pixels. Smaller icons
// come closer to a smaller galaxy of fewer stars, so that each sprite is a larger share of the picture and
// the core and the disc stay apart; sizes between two rows take values between theirs.
struct IconScale {
    int side;
    int stars;
    double spritePixels;
    double scatter;  // 0: every star on its place in the pattern; 1: as far off it as a galaxy's stars
};

static const IconScale kScales[] = {
    {16, 60, 5.0, 0.15},  {24, 72, 6.0, 0.25},   {32, 72, 7.0, 0.35},   {48, 100, 8.0, 0.5},
    {64, 140, 9.0, 0.55}, {128, 340, 11.0, 0.6}, {256, 900, 13.0, 0.7}, {512, 2000, 18.0, 0.7},
};

// The kinds of picture: transparent around a dark round plate (desktops, Windows, the web's "any" icons),
// or opaque to the edges (Apple's touch icon), or opaque with the galaxy inside the circle of 80% of the side
// that every mask leaves (the web's maskable icon).
enum IconKind { kIconPlate, kIconSquare, kIconMaskable };

// The galaxy's reach, as a share of half the side: its outer stars' glow ends inside the plate's rim.
static const double kGalaxyReach[] = {0.84, 0.84, 0.70};
static const double kPlateRadius = 0.96;  // share of half the side

// Each icon is drawn up to 16 times larger each way, to at most this side, and averaged down: a sprite a few
// pixels wide then lands between pixels as the light it carries, not as the texels that hit pixel centres.
static const int kMaxDrawnSide = 2048;

// Tilted from face-on about the horizontal axis, and turned in its own plane so that the arms do not line
// up with the pixel grid.
static const double kTiltDegrees = 36.0;
static const double kTurnDegrees = 20.0;

// A blue-white disc whose middle, where sprites pile up, sums to white; 0 to 253, as every galaxy's colour.
static const int kRed = 50, kGreen = 70, kBlue = 140;

// Seed of the picture's own stars, drawn from the program's random source.
static const uint32_t kIconSeed = 41;

static IconScale ScaleFor(int side) {
    const int count = int(sizeof kScales / sizeof kScales[0]);
    if (side <= kScales[0].side) return kScales[0];
    for (int i = 1; i < count; ++i) {
        if (side <= kScales[i].side) {
            const IconScale& a = kScales[i - 1];
            const IconScale& b = kScales[i];
            double t = (log((double)side) - log((double)a.side)) / (log((double)b.side) - log((double)a.side));
            IconScale s = {side, int(a.stars + t * (b.stars - a.stars) + 0.5),
                           a.spritePixels + t * (b.spritePixels - a.spritePixels),
                           a.scatter + t * (b.scatter - a.scatter)};
            return s;
        }
    }
    return kScales[count - 1];
}

// One star of the disc, at radius r (0 to 1, a share of the galaxy's radius), in the disc's own plane.
static void PlaceInDisc(double r, double angle, double radius, double* position) {
    const double tilt = kTiltDegrees * M_PI / 180.0;
    const double turn = kTurnDegrees * M_PI / 180.0;
    double x = r * radius * cos(angle + turn);
    double y = r * radius * sin(angle + turn);
    double thickness = (UnitRandom() - 0.5) * 0.08 * radius * exp(-2.0 * r);
    position[0] = x;
    position[1] = y * cos(tilt) - thickness * sin(tilt);
    position[2] = y * sin(tilt) + thickness * cos(tilt);
}

// The picture's galaxy about the origin, `radius` in scene units: a dense round core, two trailing spiral
// arms winding out of it, and a faint disc between them. Each star has its place in an even pattern (the
// golden angle's spiral for the core and the disc, even steps along the arms), and is moved off it at random
// by `scatter`: few stars in even places give a smooth picture at a small size.
static Galaxy MakeIconGalaxy(int stars, double radius, double scatter) {
    Galaxy galaxy;
    memset(&galaxy, 0, sizeof galaxy);
    galaxy.mass = 1000;
    galaxy.starCount = stars;
    galaxy.stars = static_cast<Star*>(calloc(size_t(stars), sizeof(Star)));
    galaxy.red = kRed;
    galaxy.green = kGreen;
    galaxy.blue = kBlue;
    if (!galaxy.stars) return galaxy;
    SeedRandom(kIconSeed);
    const double golden = M_PI * (3.0 - sqrt(5.0));
    const int core = stars / 4;
    const int arms = stars / 2;
    const int disc = stars - core - arms;
    for (int i = 0; i < stars; ++i) {
        double* p = galaxy.stars[i].position;
        double r, angle;
        if (i < core) {
            r = 0.18 * pow((i + 0.5) / core, 0.75);
            angle = i * golden;
        } else if (i < core + arms) {
            int j = i - core;
            r = 0.14 + 0.86 * pow((j / 2 + 0.5) / ((arms + 1) / 2), 0.8);
            angle = (j % 2) * M_PI + log(r / 0.14) * 2.3 + scatter * SignedUnitRandom() * 0.5;
        } else {
            int j = i - core - arms;
            r = 0.2 + 0.8 * sqrt((j + 0.5) / disc);
            angle = j * golden;
        }
        r *= 1.0 + scatter * SignedUnitRandom() * 0.12;
        PlaceInDisc(r, angle + scatter * SignedUnitRandom() * 0.2, radius, p);
    }
    return galaxy;
}

// Writes 8-bit RGBA pixels, top row first, as a PNG; an opaque picture without its alpha, which some
// platforms would otherwise take for a picture with transparency. Nonzero on success.
static int WritePng(const char* path, const std::vector<unsigned char>& rgba, int side, int opaque) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        perror(path);
        return 0;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        fprintf(stderr, "make_icon: cannot write %s\n", path);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, side, side, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < side; ++y) png_write_row(png, &rgba[size_t(y) * side * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

// The plate behind the galaxy at (x, y), a share of half the side from the centre: its colour, lighter
// towards the middle, and its cover, which fades over the rim's last pixel.
static void Plate(IconKind kind, double x, double y, int side, double* colour, double* cover) {
    double d = sqrt(x * x + y * y);
    double shade = 1.0 - 0.6 * (d > 1.0 ? 1.0 : d);
    colour[0] = 6.0 + 10.0 * shade;
    colour[1] = 8.0 + 12.0 * shade;
    colour[2] = 18.0 + 26.0 * shade;
    if (kind != kIconPlate) {
        *cover = 1.0;
        return;
    }
    double edge = (kPlateRadius - d) * side / 2.0 + 0.5;
    *cover = edge < 0.0 ? 0.0 : edge > 1.0 ? 1.0 : edge;
}

// The drawn light, averaged down to the icon's side, laid over the plate: the light of additive sprites on
// black is its own premultiplied colour, with its brightest channel as its cover. Top row first.
static std::vector<unsigned char> Compose(const std::vector<unsigned char>& drawn, int factor, int side,
                                          IconKind kind) {
    std::vector<unsigned char> out(size_t(side) * side * 4);
    const int drawnSide = side * factor;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            double light[3] = {0, 0, 0};
            for (int v = 0; v < factor; ++v) {
                // GL's rows run bottom first.
                const unsigned char* row = &drawn[(size_t(drawnSide - 1 - (y * factor + v)) * drawnSide) * 4];
                for (int u = 0; u < factor; ++u)
                    for (int c = 0; c < 3; ++c) light[c] += row[(x * factor + u) * 4 + c];
            }
            double lightCover = 0;
            for (int c = 0; c < 3; ++c) {
                light[c] /= double(factor * factor);
                if (light[c] / 255.0 > lightCover) lightCover = light[c] / 255.0;
            }
            double plate[3], plateCover;
            Plate(kind, (x + 0.5) / (side / 2.0) - 1.0, (y + 0.5) / (side / 2.0) - 1.0, side, plate, &plateCover);
            double cover = lightCover + plateCover * (1.0 - lightCover);
            unsigned char* pixel = &out[(size_t(y) * side + x) * 4];
            for (int c = 0; c < 3; ++c) {
                double premultiplied = light[c] + plate[c] * plateCover * (1.0 - lightCover);
                double value = cover > 0.0 ? premultiplied / cover : 0.0;
                pixel[c] = (unsigned char)(value > 255.0 ? 255 : int(value + 0.5));
            }
            pixel[3] = (unsigned char)int(cover * 255.0 + 0.5);
        }
    }
    return out;
}

int main(int argc, char** argv) {
    int side = argc == 4 ? atoi(argv[1]) : 0;
    const char* kinds[] = {"plate", "square", "maskable"};
    int kind = -1;
    for (int i = 0; i < 3 && argc == 4; ++i)
        if (!strcmp(argv[2], kinds[i])) kind = i;
    if (side < 16 || side > kMaxDrawnSide || kind < 0) {
        fprintf(stderr, "usage: make_icon SIDE plate|square|maskable OUTPUT.png   (run where Data/Star.bmp is)\n");
        return 2;
    }
    int factor = kMaxDrawnSide / side;
    if (factor > 16) factor = 16;
    const int drawnSide = side * factor;
    if (!OpenHeadlessGl(drawnSide, drawnSide)) return 1;
    // The scene's own set-up: the star texture, the sprite list and the fixed state; its random scenario
    // gives way to the picture's galaxy.
    if (!SetupScene()) {
        fprintf(stderr, "make_icon: cannot set the scene up: is Data/Star.bmp here?\n");
        CloseHeadlessGl();
        return 1;
    }
    ResizeScene(drawnSide, drawnSide);
    if (!g_sim) {
        CloseHeadlessGl();
        return 1;
    }
    for (int32_t i = 0; i < g_sim->galaxyCount; ++i) free(g_sim->galaxies[i].stars);
    free(g_sim->galaxies);

    const IconScale scale = ScaleFor(side);
    // The galaxy's radius in pixels, and in scene units from the sprite's width in both.
    const double reachPixels = kGalaxyReach[kind] * side / 2.0 - scale.spritePixels / 4.0;
    const double radius = 2.0 * g_starHalfSize * reachPixels / scale.spritePixels;
    Galaxy galaxy = MakeIconGalaxy(scale.stars, radius, scale.scatter);
    if (!galaxy.stars) {
        CloseHeadlessGl();
        return 1;
    }
    g_sim->galaxies = &galaxy;
    g_sim->galaxyCount = 1;
    g_sim->viewAngle = 0.0;
    // Far enough that `radius` is `reachPixels` from the middle: gluPerspective's 45 degrees show
    // tan(22.5 degrees) of the distance each side of it.
    g_zoom = -float(radius * (side / 2.0) / (reachPixels * tan(22.5 * M_PI / 180.0)));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, g_starTexture);
    DrawGalaxiesAgain();
    std::vector<unsigned char> drawn = ReadHeadlessPixels();
    CloseHeadlessGl();
    g_sim->galaxies = nullptr;
    g_sim->galaxyCount = 0;
    free(galaxy.stars);
    if (drawn.size() != size_t(drawnSide) * drawnSide * 4) return 1;
    return WritePng(argv[3], Compose(drawn, factor, side, IconKind(kind)), side, kind != kIconPlate) ? 0 : 1;
}
