// Scene set-up against the recording GL and the fake Win32: the call stream, the projection, the failures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <iterator>

#include "platform/win32.h"  // before GL, whose header would define APIENTRY differently
#include "platform/gl.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "tests/support/dib_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/fake_win32.h"
#include "tests/support/recording_gl.h"

namespace {

// Runs the scene's set-up, resize and picture loading against a GL that records its calls in
// g_glCalls and a fake Win32 that keeps message boxes in g_fake. The fixture clears both records
// and enters a temporary directory; a test then writes Data/Star.bmp, or leaves it out, and
// compares what was recorded. Scenarios are compared through Snapshot, which reads the global
// g_sim. The StarPicture tests stand apart from the fixture and check the committed picture
// itself.
std::vector<GlCall> Calls(std::initializer_list<GlCall> calls) { return calls; }

// The pixel data stays empty here, so tests that care about an upload's bytes compare the recorded
// call's data separately.
GlCall Call(const char* name, std::initializer_list<double> args) { return GlCall{name, args, {}}; }

std::string Describe(const std::vector<GlCall>& calls) {
    std::string text;
    for (const GlCall& call : calls) text += DescribeGlCall(call) + "\n";
    return text;
}

// Three bytes per pixel with no padding between rows, in the picture's own row order: a 5 x 3
// picture gives 45 bytes.
std::vector<unsigned char> PackedPixels(const TestPicture& picture) {
    std::vector<unsigned char> bytes;
    for (const Rgb& c : picture.pixels) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    return bytes;
}

// Every pixel differs from its neighbours and each channel follows its own rule, so swapped rows,
// columns or channels show: x = 4, y = 2 gives (160, 120, 24). Up to 7 x 5 pixels no channel wraps
// past 255.
TestPicture Gradient(int width, int height) {
    TestPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back(
                Rgb{(unsigned char)(40 * x), (unsigned char)(60 * y), (unsigned char)(x + 10 * y)});
    return picture;
}

// The next RandomInt after seeding, by the generator's own rule, without touching its state.
int32_t FirstDrawAfterSeed(uint32_t seed) { return (int32_t)(((seed * 214013u + 2531011u) >> 16) & 0x7FFF); }

struct ScenarioSnapshot {
    std::vector<double> values;
    bool operator==(const ScenarioSnapshot& o) const { return values == o.values; }
};

// Samples the scenario instead of copying it: every 97th star, so 200 stars would give 0, 97 and
// 194. The values are compared exactly, as the same seed must repeat the same arithmetic. Call it
// only while g_sim holds a scenario.
ScenarioSnapshot Snapshot() {
    ScenarioSnapshot s;
    s.values.push_back(g_sim->galaxyCount);
    for (int i = 0; i < g_sim->galaxyCount; ++i) {
        const Galaxy& g = g_sim->galaxies[i];
        s.values.insert(s.values.end(), {double(g.mass), double(g.starCount), double(g.red), double(g.green),
                                         double(g.blue), g.centre[0], g.centre[1], g.centre[2], g.velocity[0]});
        for (int k = 0; k < g.starCount; k += 97)
            s.values.insert(s.values.end(), {g.stars[k].position[0], g.stars[k].position[1], g.stars[k].velocity[2]});
    }
    return s;
}

class SceneSetup : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeWin32();
        // Fetched after the reset, so that it is the focused window of the fake that the test runs
        // against.
        focusWindow = FakeFocusedWindow();
        ResetRecordingGl();
    }
    void WriteStar(const std::vector<unsigned char>& bytes) { dir.Write("Data/Star.bmp", bytes); }

    TempDir dir;
    HWND focusWindow = nullptr;  // the window the boxes belong to
    WorkingDirectory inside{dir.path};
};

TEST_F(SceneSetup, HalfSizeIsThreeHundredthsAsAFloat) {
    EXPECT_EQ(g_starHalfSize, 0.03f);
    // The widened float, not 0.03 itself, is what the recorded vertices hold, which is why h below
    // is written as (double)0.03f.
    EXPECT_EQ((double)g_starHalfSize, 0.029999999329447746);
}

TEST_F(SceneSetup, UploadsTheStarBuildsTheSpriteSetsTheStateAndStartsAScenario) {
    // Four pixels make rows of 12 bytes, a multiple of 4, so the expected calls hold no
    // glPixelStorei.
    const TestPicture picture = Gradient(4, 2);
    WriteStar(EncodeDib(picture, DibForm()));
    const double h = (double)0.03f;

    ASSERT_NE(SetupScene(), 0);

    // The strip runs top right, top left, bottom right, bottom left, giving two triangles that
    // share a diagonal. Texture (0, 0) goes to the bottom left corner because the picture's first
    // row is its bottom one.
    const std::vector<GlCall> expected = Calls({
        Call("glGenTextures", {1}),
        Call("glBindTexture", {GL_TEXTURE_2D, 1}),
        Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}),
        Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}),
        Call("glTexImage2D", {GL_TEXTURE_2D, 0, 3, 4, 2, 0, GL_RGB, GL_UNSIGNED_BYTE}),
        Call("glGenLists", {1}),
        Call("glNewList", {1, GL_COMPILE}),
        Call("glBegin", {GL_TRIANGLE_STRIP}),
        Call("glTexCoord2f", {1, 1}),
        Call("glVertex3f", {h, h, 0}),
        Call("glTexCoord2f", {0, 1}),
        Call("glVertex3f", {-h, h, 0}),
        Call("glTexCoord2f", {1, 0}),
        Call("glVertex3f", {h, -h, 0}),
        Call("glTexCoord2f", {0, 0}),
        Call("glVertex3f", {-h, -h, 0}),
        Call("glEnd", {}),
        Call("glEndList", {}),
        Call("glEnable", {GL_TEXTURE_2D}),
        Call("glShadeModel", {GL_SMOOTH}),
        Call("glClearColor", {0, 0, 0, 0.5}),
        Call("glClearDepth", {1}),
        Call("glHint", {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}),
        Call("glBlendFunc", {GL_SRC_ALPHA, GL_ONE}),
        Call("glEnable", {GL_BLEND}),
    });
    EXPECT_EQ(g_glCalls, expected) << Describe(g_glCalls);
    // The comparison above does not stop the test when it fails, so the size is asserted before
    // call 4, the upload, is indexed.
    ASSERT_GE(g_glCalls.size(), 5u);
    EXPECT_EQ(g_glCalls[4].data, PackedPixels(picture));
    EXPECT_EQ(g_starTexture, 1u);
    EXPECT_EQ(g_starList, 1u);
    EXPECT_TRUE(g_fake.boxes.empty());
    ASSERT_NE(g_sim, nullptr);
    EXPECT_EQ(g_sim->frameCount, 0);
    EXPECT_EQ(g_sim->viewAngle, 0.0);
    // The seed comes from the clock, so the exact number of galaxies varies between runs and only
    // the lower bound can be checked.
    EXPECT_GE(g_sim->galaxyCount, 2);
}

TEST_F(SceneSetup, APictureOfUnalignedRowsIsUploadedByteAlignedAndTheDefaultComesBack) {
    // Rows of 5 * 3 = 15 bytes are packed without padding. Under an alignment of 4 GL would step
    // 16 bytes per row and read up to byte 47 of a 45-byte block, hence the switch to 1 around the
    // upload.
    const TestPicture picture = Gradient(5, 3);
    WriteStar(EncodeDib(picture, DibForm()));

    ASSERT_NE(LoadStarTexture(), 0);

    ASSERT_EQ(g_glCalls.size(), 7u) << Describe(g_glCalls);
    EXPECT_EQ(g_glCalls[4], Call("glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}));
    EXPECT_EQ(g_glCalls[5], Call("glTexImage2D", {GL_TEXTURE_2D, 0, 3, 5, 3, 0, GL_RGB, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(g_glCalls[5].data, PackedPixels(picture));
    EXPECT_EQ(g_glCalls[6], Call("glPixelStorei", {GL_UNPACK_ALIGNMENT, 4}));
}

struct ResizeCase {
    int32_t width, height;
    double viewportHeight, aspect;
};

class SceneResize : public SceneSetup, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(SceneResize, SetsTheViewportAndThePerspectiveThenSelectsTheModelView) {
    const ResizeCase c = GetParam();

    ResizeScene(c.width, c.height);

    // Arguments are compared exactly, so the aspect must be divided in double: 7 / 3 worked out in
    // float would differ. The near plane is 0.1f widened to double.
    const std::vector<GlCall> expected = Calls({
        Call("glViewport", {0, 0, double(c.width), c.viewportHeight}),
        Call("glMatrixMode", {GL_PROJECTION}),
        Call("glLoadIdentity", {}),
        Call("gluPerspective", {45.0, c.aspect, 0.10000000149011612, 100.0}),
        Call("glMatrixMode", {GL_MODELVIEW}),
        Call("glLoadIdentity", {}),
    });
    EXPECT_EQ(g_glCalls, expected) << Describe(g_glCalls);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SceneResize,
                         ::testing::Values(ResizeCase{640, 480, 480, 640.0 / 480.0}, ResizeCase{640, 0, 1, 640.0},
                                           ResizeCase{0, 0, 1, 0.0}, ResizeCase{0, 480, 480, 0.0},
                                           ResizeCase{1024, 768, 768, 1024.0 / 768.0}, ResizeCase{7, 3, 3, 7.0 / 3.0}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores.
struct FailureCase {
    const char* name;
    bool writeFile;
    std::vector<unsigned char> bytes;
    const char* message;  // null: no box at all
};

class SceneSetupFails : public SceneSetup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SceneSetupFails, TouchesNoGlStateReseedsNothingAndKeepsTheScenario) {
    const FailureCase c = GetParam();
    if (c.writeFile) WriteStar(c.bytes);
    // Sets up a scenario that can be recognised later by its frame count and its galaxies pointer.
    // The second seeding comes after CreateGalaxySim, so that the generator's next draw is known
    // when SetupScene is called.
    SeedRandom(5);
    CreateGalaxySim();
    g_sim->frameCount = 123;
    Galaxy* galaxies = g_sim->galaxies;
    SeedRandom(424242);
    ResetRecordingGl();

    EXPECT_EQ(SetupScene(), 0);

    EXPECT_TRUE(g_glCalls.empty()) << Describe(g_glCalls);
    // This matches only if SetupScene neither reseeded the generator nor drew from it.
    EXPECT_EQ(RandomInt(), FirstDrawAfterSeed(424242));
    EXPECT_EQ(g_sim->frameCount, 123);
    EXPECT_EQ(g_sim->galaxies, galaxies);
    if (!c.message) {
        EXPECT_TRUE(g_fake.calls.empty());
        EXPECT_TRUE(g_fake.boxes.empty());
        return;
    }
    ASSERT_EQ(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].text, c.message);
    EXPECT_EQ(g_fake.boxes[0].caption, "Error");
    EXPECT_EQ(g_fake.boxes[0].type, (UINT)MB_OK);
    EXPECT_EQ(g_fake.boxes[0].owner, focusWindow);
}

// Runs while the parameterised tests are being registered, before any fixture exists, so it must
// not rely on the fixture's state.
std::vector<unsigned char> Header124Star() {
    DibForm form;
    form.headerSize = 124;
    return EncodeDib(Gradient(4, 4), form);
}

// A missing file and an empty one are different cases: the first fails without a box, the second
// is opened and reported.
INSTANTIATE_TEST_SUITE_P(
    StarFiles, SceneSetupFails,
    ::testing::Values(FailureCase{"missing", false, {}, nullptr},
                      FailureCase{"empty", true, {}, "Failed to open DIB file Data/Star.bmp.\n"},
                      FailureCase{"header_124", true, Header124Star(), "Unknown DIB file format."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(SceneSetup, AMissingStarFileGivesNullWithoutCallingTheLoader) {
    EXPECT_EQ(LoadBitmapIfPresent("Data/Star.bmp"), nullptr);
    EXPECT_EQ(LoadBitmapIfPresent(nullptr), nullptr);
    EXPECT_TRUE(g_fake.calls.empty());
}

// The seed is the calendar second: two set-ups within one second draw the same scenario, and it is the
// scenario of that second's seed. A run that straddles a second boundary is tried again.
TEST_F(SceneSetup, TwoSetUpsInTheSameSecondGiveTheSameScenario) {
    WriteStar(EncodeDib(Gradient(4, 4), DibForm()));
    for (int attempt = 0; attempt < 5; ++attempt) {
        time_t before = time(NULL);
        ASSERT_NE(SetupScene(), 0);
        ScenarioSnapshot first = Snapshot();
        ASSERT_NE(SetupScene(), 0);
        ScenarioSnapshot second = Snapshot();
        time_t after = time(NULL);
        // When the second is the same before and after, both set-ups were seeded with it, and
        // before can serve as the seed for the replay below. Otherwise the two may rightly differ,
        // and the attempt is dropped.
        if (before != after) continue;

        EXPECT_EQ(first, second);
        SeedRandom((uint32_t)before);
        CreateGalaxySim();
        EXPECT_EQ(Snapshot(), first);
        return;
    }
    FAIL() << "every attempt straddled a second";
}

// A file that cannot be opened gives an empty vector rather than an error, so callers must check
// for that.
std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StarPicture, TheCommittedFileIsWhatTheGeneratorWrites) {
    TempDir dir;
    std::string fresh = (dir.path / "Star.bmp").string();
    // Through the emulator when the tests run on another CPU's build.
    std::string command = std::string(STAR_BMP_EMULATOR) + " \"" + MAKE_STAR_BMP + "\" \"" + fresh + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<unsigned char> committed = ReadFile(std::string(GALAXIES_SOURCE_DIR) + "/Data/Star.bmp");
    // Without this, two unreadable files would compare as equal.
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(ReadFile(fresh) == committed);
}

TEST(StarPicture, IsASymmetricGreyGlowOnBlackWithPowerOfTwoSides) {
    ResetFakeWin32();
    RgbImage* image = LoadDibFile((std::string(GALAXIES_SOURCE_DIR) + "/Data/Star.bmp").c_str());
    ASSERT_NE(image, nullptr);
    const int w = image->width, hgt = image->height;
    EXPECT_EQ(w, 64);
    EXPECT_EQ(hgt, 64);
    // Channel c of a pixel, at 3 bytes per pixel with no row padding: (32, 32) starts at byte (32
    // * 64 + 32) * 3 = 6240.
    auto at = [&](int x, int y, int c) { return (int)image->pixels[((size_t)y * w + x) * 3 + c]; };
    int lit = 0;
    for (int y = 0; y < hgt; ++y) {
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(at(x, y, 0), at(x, y, 1));
            EXPECT_EQ(at(x, y, 1), at(x, y, 2));
            EXPECT_EQ(at(x, y, 0), at(w - 1 - x, y, 0));
            EXPECT_EQ(at(x, y, 0), at(x, hgt - 1 - y, 0));
            // Measured from the pixel's middle to the picture's centre. The corner pixel gives
            // 31.5² + 31.5² = 1984.5, beyond 32² = 1024, and must be black; (0, 32) gives 992.5
            // and may be lit.
            double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - hgt / 2.0;
            // Black outside the inscribed circle, so a sprite's square edges never show.
            if (dx * dx + dy * dy >= (w / 2.0) * (w / 2.0)) {
                EXPECT_EQ(at(x, y, 0), 0) << x << "," << y;
            }
            if (at(x, y, 0) > 0) ++lit;
        }
    }
    // With even sides the centre falls between four pixels, and this is one of them. The inscribed
    // circle covers about 3217 of the 4096 pixels, so more than 2048 can be lit.
    EXPECT_GE(at(w / 2, hgt / 2, 0), 230);
    EXPECT_GT(lit, w * hgt / 2);
    // The caller owns two blocks, and the pixels go first because their address is kept in the
    // record.
    free(image->pixels);
    free(image);
}

}  // namespace
