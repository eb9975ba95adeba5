// The frame against the recording GL: the calls of a frame, their order and arguments, and the step they
// are drawn between.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32.h"  // before GL, whose header would define APIENTRY differently
#include "platform/gl.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "tests/sim/reference_step.h"
#include "tests/support/recording_gl.h"

namespace {

// GCC 12 at -O2 dropped the float round trip when two of them filled a braced list; a volatile keeps it.
double Narrowed(double value) {
    volatile float narrow = float(value);
    return narrow;
}

// The reference step's drawing, call by call as a frame makes it.
void ReferenceColour(const Galaxy* galaxy) {
    glColor4ub(GLubyte(galaxy->red & 0xFF), GLubyte(galaxy->green & 0xFF), GLubyte(galaxy->blue & 0xFF), 255);
}

void ReferenceStar(const Star* star, float angle) {
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, g_zoom);
    glRotatef(angle, 0.0f, 1.0f, 0.0f);
    glTranslatef(float(star->position[0]), float(star->position[1]), float(star->position[2]));
    glRotatef(angle, 0.0f, -1.0f, 0.0f);
    glCallList(g_starList);
}

void ReferenceDrawFrame() {
    static const ReferenceDrawing drawing = {ReferenceColour, ReferenceStar};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, g_starTexture);
    ReferenceStep(&drawing);
}

class Frame : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetRecordingGl();
        g_glRecording = true;
        g_zoom = -10.0f;
        g_starTexture = 7;
        g_starList = 3;
    }
};

}  // namespace

TEST_F(Frame, AFrameMakesExactlyTheSpecifiedCalls) {
    GalaxySpec a{2, {0, 0, 0}, {0, 0, 0}, {StarAt(0.1, 0.2, 0.3), StarAt(-0.1, 0.05, 0.0)}, 200, 17, 99};
    GalaxySpec b{3, {1, 1, 1}, {0, 0, 0}, {StarAt(0.9, 1.1, 1.3)}, 0x1FF, 0x102, 0x1AB};
    Install({a, b});
    g_zoom = -12.6f;
    EXPECT_TRUE(DrawFrame());

    GalaxySim* after = CopySim(g_sim);
    Install({a, b});
    std::vector<GlCall> expected;
    auto add = [&](const char* name, std::vector<double> args) { expected.push_back(GlCall{name, args, {}}); };
    add("glClear", {double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)});
    add("glBindTexture", {double(GL_TEXTURE_2D), 7});
    const float angle = float(0.01 * 57.32);
    int galaxy = 0;
    for (const GalaxySpec* made : {&a, &b}) {
        // The record holds red, blue, green; the call takes red, green, blue, each its low byte.
        add("glColor4ub", {double(made->red & 0xFF), double(made->green & 0xFF), double(made->blue & 0xFF), 255});
        for (int s = 0; s < int(made->stars.size()); ++s) {
            const double* p = after->galaxies[galaxy].stars[s].position;
            add("glLoadIdentity", {});
            add("glTranslatef", {0, 0, double(-12.6f)});
            add("glRotatef", {double(angle), 0, 1, 0});
            add("glTranslatef", {Narrowed(p[0]), Narrowed(p[1]), Narrowed(p[2])});
            add("glRotatef", {double(angle), 0, -1, 0});
            add("glCallList", {3});
        }
        ++galaxy;
    }
    FreeSim(after);
    ASSERT_EQ(g_glCalls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(g_glCalls[i], expected[i])
            << i << ": " << DescribeGlCall(g_glCalls[i]) << " vs " << DescribeGlCall(expected[i]);
}

TEST_F(Frame, AZoomChangeBetweenFramesAppliesToTheWholeNextFrame) {
    Install({{10, {0, 0, 0}, {0, 0, 0}, {StarAt(0.1, 0, 0), StarAt(0.2, 0, 0)}}});
    g_zoom = -3.5f;
    DrawFrame();
    int translates = 0;
    for (const GlCall& call : g_glCalls)
        if (call.name == "glTranslatef" && call.args[0] == 0 && call.args[1] == 0) {
            EXPECT_EQ(call.args[2], -3.5);
            ++translates;
        }
    EXPECT_EQ(translates, 2);
}

TEST_F(Frame, AGalaxyWithoutStarsStillSetsItsColour) {
    Install({{100, {0, 0, 0}, {0, 0, 0}, {}}, {100, {1, 0, 0}, {0, 0, 0}, {StarAt(0.5, 0, 0)}}});
    DrawFrame();
    ASSERT_EQ(g_glCalls.size(), size_t(2 + 2 + 6));
    EXPECT_EQ(g_glCalls[2].name, "glColor4ub");
    EXPECT_EQ(g_glCalls[3].name, "glColor4ub");
}

TEST_F(Frame, WithNoRecordOrNoGalaxiesAFrameClearsAndBindsOnly) {
    GalaxySim* kept = g_sim;
    g_sim = nullptr;
    EXPECT_TRUE(DrawFrame());
    EXPECT_EQ(g_glCalls.size(), size_t(2));
    g_sim = kept;

    Install({});
    for (int frame = 1; frame <= 800; ++frame) {
        ResetRecordingGl();
        EXPECT_TRUE(DrawFrame());
        ASSERT_EQ(g_glCalls.size(), size_t(2)) << frame;
    }
    EXPECT_EQ(g_sim->frameCount, 800);
}

TEST_F(Frame, TheEightHundredAndFirstFrameShowsTheOldScenarioAndTheNextTheNewOne) {
    SeedRandom(1);
    CreateGalaxySim();
    g_glRecording = false;
    for (int frame = 1; frame <= 800; ++frame) DrawFrame();
    g_glRecording = true;
    ResetRecordingGl();
    DrawFrame();  // seed 1's two galaxies, then replaced
    EXPECT_EQ(g_glCalls.size(), size_t(2 + 2 + 6 * (1169 + 1249)));
    EXPECT_EQ(g_sim->frameCount, 0);

    ResetRecordingGl();
    DrawFrame();
    ASSERT_GE(g_glCalls.size(), size_t(6));
    EXPECT_EQ(g_glCalls[5].name, "glRotatef");
    EXPECT_EQ(g_glCalls[5].args[0], double(float(0.01 * 57.32)));
}

// The frame against the step written one star at a time, each star drawn right after its own move,
// over whole scenarios and into the next: the same calls and the same bits.
TEST_F(Frame, MatchesThePlainStepDrawingEachStarAsItMoves) {
    for (uint32_t seed : {1u, 2024u}) {
        SeedRandom(seed);
        CreateGalaxySim();
        GalaxySim* drawn = g_sim;
        GalaxySim* plain = CopySim(drawn);
        std::vector<GlCall> drawnCalls;
        for (int frame = 1; frame <= 803; ++frame) {
            bool record = frame <= 2 || frame >= 800;
            g_glRecording = record;
            SeedRandom(uint32_t(frame));
            g_sim = drawn;
            ResetRecordingGl();
            DrawFrame();
            drawnCalls.swap(g_glCalls);
            SeedRandom(uint32_t(frame));
            g_sim = plain;
            ResetRecordingGl();
            ReferenceDrawFrame();
            g_sim = drawn;
            ASSERT_TRUE(SameBits(drawn, plain)) << "seed " << seed << " frame " << frame;
            if (record) {
                ASSERT_EQ(drawnCalls.size(), g_glCalls.size()) << frame;
                for (size_t i = 0; i < drawnCalls.size(); ++i)
                    ASSERT_EQ(drawnCalls[i], g_glCalls[i]) << "frame " << frame << " call " << i;
            }
        }
        FreeSim(plain);
    }
    g_glRecording = true;
}
