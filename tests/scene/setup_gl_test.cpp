// Scene set-up in a real headless Mesa context: the state it leaves, the projection, the sprite's pixels, a frame.
#include <gtest/gtest.h>
#include <math.h>

#include <filesystem>

#include "platform/win32.h"  // before GL, whose header would define APIENTRY differently
#include "platform/gl.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "tests/support/dib_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/fake_win32.h"
#include "frames/headless/headless_gl.h"

namespace {

// Runs ResizeScene, SetupScene and DrawFrame in a real 640 x 480 context and checks them through
// GL queries and read-back pixels. The fixture opens the context and makes a temporary directory
// the working one; a test that calls SetupScene must first put Data/Star.bmp there, while the
// projection tests need no picture. What set-up makes is reached through the globals
// g_starTexture, g_starList and g_sim, which hold whatever the latest set-up left.
const int kWidth = 640;
const int kHeight = 480;

// 4 x 4 in quadrants, bottom row first: red bottom left, green bottom right, blue top left, white top right.
TestPicture Quadrants() {
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    TestPicture picture{4, 4, {}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) picture.pixels.push_back(y < 2 ? (x < 2 ? red : green) : (x < 2 ? blue : white));
    return picture;
}

class SceneGl : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeWin32();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so
        // CloseHeadlessGl is also called after a failed open.
        ASSERT_NE(OpenHeadlessGl(kWidth, kHeight), 0);
    }
    void TearDown() override { CloseHeadlessGl(); }
    void WriteStar(const std::vector<unsigned char>& bytes) { dir.Write("Data/Star.bmp", bytes); }
    void CopyCommittedStar() {
        std::filesystem::create_directories(dir.path / "Data");
        std::filesystem::copy_file(std::filesystem::path(GALAXIES_SOURCE_DIR) / "Data" / "Star.bmp",
                                   dir.path / "Data" / "Star.bmp");
    }

    // The order of these two members matters: inside is built from dir.path, so dir must exist
    // first, and destruction in reverse ends inside before dir.
    TempDir dir;
    WorkingDirectory inside{dir.path};
};

void ExpectSetUpState() {
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    // The committed star's rows take 64 * 3 = 192 bytes, a multiple of 4, so it uploads under GL's
    // default alignment, and that default must still hold afterwards.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 4);
    // Starting from -1, which no clear colour or depth can be, a query that wrote nothing would
    // fail the checks below.
    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[1], 0.0f);
    EXPECT_EQ(clear[2], 0.0f);
    EXPECT_EQ(clear[3], 0.5f);
    GLdouble depth = -1;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 1.0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ((GLuint)value, g_starTexture);
    EXPECT_NE(g_starTexture, 0u);
    EXPECT_TRUE(glIsList(g_starList));
    // These queries address whichever texture is bound, so they speak of the star only because the
    // binding was compared with g_starTexture above.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 64);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
    EXPECT_EQ(value, 64);
}

// A new context after a fullscreen switch gets the same state as the first.
TEST_F(SceneGl, SetupLeavesTheFixedStateAndTheStarTextureBoundInEveryNewContext) {
    CopyCommittedStar();
    for (int context = 0; context < 2; ++context) {
        // The first pass uses the fixture's context. The second replaces it, and the texture and
        // list go with the old one, so SetupScene has to build both again; TearDown closes the
        // replacement.
        if (context > 0) {
            CloseHeadlessGl();
            ASSERT_NE(OpenHeadlessGl(kWidth, kHeight), 0);
        }
        ResizeScene(kWidth, kHeight);
        ASSERT_NE(SetupScene(), 0);
        SCOPED_TRACE(context);
        ExpectSetUpState();
    }
    EXPECT_TRUE(g_fake.boxes.empty());
}

// viewportHeight and aspect are the results expected after a height of 0 is raised to 1: 640 x 0
// gives a viewport of 640 x 1 and an aspect of 640. An aspect of 0 marks the case whose projection
// stays the identity.
struct ProjectionCase {
    int32_t width, height;
    GLint viewportHeight;
    double aspect;
};

class SceneGlProjection : public SceneGl, public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(SceneGlProjection, ViewportAndPerspectiveMatchTheClientSize) {
    const ProjectionCase c = GetParam();
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);  // so that the model-view reset shows

    ResizeScene(c.width, c.height);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], c.viewportHeight);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // Column-major, as GL returns it.
    double expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (c.aspect != 0.0) {
        const double n = (double)0.1f, f = 100.0;
        // Half of the 45 degree vertical angle gives cot = 2.4142. At 640 x 480, with an aspect of
        // 1.3333, element 0 is 1.8107 and element 5 is 2.4142.
        const double cot = 1.0 / tan(45.0 / 2.0 * M_PI / 180.0);
        for (double& e : expected) e = 0;
        expected[0] = cot / c.aspect;
        expected[5] = cot;
        expected[10] = -(f + n) / (f - n);
        expected[11] = -1;
        expected[14] = -2 * f * n / (f - n);
    }
    // With an aspect of 0 GLU leaves the projection as loaded: the identity.
    GLdouble projection[16], modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i) {
        // The relative part allows for float rounding in GL; the absolute part gives the elements
        // expected to be 0 a tolerance at all. In the next check i % 5 == 0 picks the diagonal: 0,
        // 5, 10 and 15.
        EXPECT_NEAR(projection[i], expected[i], 1e-6 * fabs(expected[i]) + 1e-9) << "element " << i;
        EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0 : 0.0) << "element " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SceneGlProjection,
                         ::testing::Values(ProjectionCase{640, 480, 480, 640.0 / 480.0},
                                           ProjectionCase{640, 0, 1, 640.0}, ProjectionCase{0, 0, 1, 0.0}),
                         [](const ::testing::TestParamInfo<ProjectionCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(SceneGl, TheSpriteShowsThePictureUprightAndNotMirrored) {
    WriteStar(EncodeDib(Quadrants(), DibForm()));
    ResizeScene(kWidth, kHeight);
    ASSERT_NE(SetupScene(), 0);
    // Let the sprite fill the buffer exactly.
    const double h = g_starHalfSize;
    // The sprite spans -h to h on both axes, so this projection stretches it over the whole
    // buffer; it replaces the perspective set by ResizeScene.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-h, h, -h, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Blending adds to what is there, so only a black buffer lets the picture's exact colours
    // through. White in the next line leaves the texture's colours unscaled.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4ub(255, 255, 255, 255);
    glCallList(g_starList);

    std::vector<unsigned char> pixels = ReadHeadlessPixels();
    ASSERT_EQ(pixels.size(), (size_t)kWidth * kHeight * 4);
    struct Probe {
        int x, y;  // from the bottom left of the buffer
        Rgb colour;
    };
    // Each probe sits in the middle of a quadrant, where linear filtering mixes only texels of one
    // colour: x = 160 of 640 falls between texels 0 and 1, both in the left half.
    const Probe probes[] = {{kWidth / 4, kHeight / 4, {255, 0, 0}},
                            {3 * kWidth / 4, kHeight / 4, {0, 255, 0}},
                            {kWidth / 4, 3 * kHeight / 4, {0, 0, 255}},
                            {3 * kWidth / 4, 3 * kHeight / 4, {255, 255, 255}}};
    for (const Probe& p : probes) {
        // Rows start at the bottom, with 4 bytes per pixel: probe (160, 120) begins at byte (120 *
        // 640 + 160) * 4 = 307840.
        const unsigned char* px = &pixels[((size_t)p.y * kWidth + p.x) * 4];
        EXPECT_EQ(px[0], p.colour.r) << p.x << "," << p.y;
        EXPECT_EQ(px[1], p.colour.g) << p.x << "," << p.y;
        EXPECT_EQ(px[2], p.colour.b) << p.x << "," << p.y;
    }
}

// A frame of the scenario of seed 1 (two galaxies of known colours) drawn with the committed star.
TEST_F(SceneGl, AFrameAfterSetupShowsStarsInTheGalaxiesColours) {
    CopyCommittedStar();
    ResizeScene(kWidth, kHeight);
    ASSERT_NE(SetupScene(), 0);
    // SetupScene has already made a scenario seeded from the clock. This replaces it with a
    // repeatable one, so it must come after set-up and before the frame.
    SeedRandom(1);
    CreateGalaxySim();
    ASSERT_EQ(g_sim->galaxyCount, 2);

    ASSERT_TRUE(DrawFrame());
    std::vector<unsigned char> pixels = ReadHeadlessPixels();
    ASSERT_EQ(pixels.size(), (size_t)kWidth * kHeight * 4);

    int lit = 0;
    int matching[2] = {0, 0};
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const int rgb[3] = {pixels[i], pixels[i + 1], pixels[i + 2]};
        const int top = std::max(rgb[0], std::max(rgb[1], rgb[2]));
        if (top == 0) continue;
        ++lit;
        if (top < 60 || top == 255) continue;  // too faint to judge the hue, or saturated by overlaps
        for (int g = 0; g < 2; ++g) {
            const Galaxy& galaxy = g_sim->galaxies[g];
            const int colour[3] = {galaxy.red, galaxy.green, galaxy.blue};
            const int galaxyTop = std::max(colour[0], std::max(colour[1], colour[2]));
            bool same = true;
            // Glow and alpha dim a star without changing the ratio of its channels, so the pixel
            // is scaled up to the galaxy's brightest channel before comparing. For a galaxy of
            // (200, 100, 50), a pixel of (100, 50, 25) is doubled and matches.
            for (int c = 0; c < 3; ++c) same = same && fabs(rgb[c] * (double)galaxyTop / top - colour[c]) <= 12.0;
            if (same) ++matching[g];
        }
    }
    EXPECT_GE(lit, 300);
    EXPECT_GE(matching[0], 30);
    EXPECT_GE(matching[1], 30);
}

}  // namespace
