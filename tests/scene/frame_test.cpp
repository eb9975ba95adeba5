// The frame against the recording GL: the calls of a frame, their order and arguments, and the step they
// are drawn between.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32.h"  // before GL, whose header would define APIENTRY differently
#include "platform/gl.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "tests/support/reference_step.h"
#include "tests/support/recording_gl.h"

namespace {

// GCC 12 at -O2 dropped the float round trip when two of them filled a braced list; a volatile keeps it.
double Narrowed(double value) {
    volatile float narrow = float(value);
    return narrow;
}

// What a frame shows, in order: each galaxy's colour, then the place of each of its stars, as floats.
struct Shown {
    bool colour;
    double values[3];
    bool operator==(const Shown& other) const {
        return colour == other.colour && values[0] == other.values[0] && values[1] == other.values[1] &&
               values[2] == other.values[2];
    }
};

// Read from a frame's calls: a colour is its glColor4ub, a star's place the translation between its two
// turns (AFrameMakesExactlyTheSpecifiedCalls pins that every star is drawn so).
std::vector<Shown> ShownBy(const std::vector<GlCall>& calls) {
    std::vector<Shown> shown;
    for (size_t i = 0; i < calls.size(); ++i) {
        const GlCall& call = calls[i];
        if (call.name == "glColor4ub") shown.push_back({true, {call.args[0], call.args[1], call.args[2]}});
        if (call.name == "glTranslatef" && i > 0 && calls[i - 1].name == "glRotatef")
            shown.push_back({false, {call.args[0], call.args[1], call.args[2]}});
    }
    return shown;
}

// What the plain step says a frame shows: the colour's low bytes in red, green, blue order, and each star
// where it is right after its own move.
std::vector<Shown> g_referenceShown;

void ReferenceColour(const Galaxy* galaxy) {
    g_referenceShown.push_back(
        {true, {double(galaxy->red & 0xFF), double(galaxy->green & 0xFF), double(galaxy->blue & 0xFF)}});
}

void ReferenceStar(const Star* star, float) {
    const double* p = star->position;
    g_referenceShown.push_back({false, {Narrowed(p[0]), Narrowed(p[1]), Narrowed(p[2])}});
}

const ReferenceDrawing kReferenceDrawing = {ReferenceColour, ReferenceStar};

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
// over whole scenarios and into the next: the same colours and places shown, and the same bits.
TEST_F(Frame, MatchesThePlainStepDrawingEachStarAsItMoves) {
    for (uint32_t seed : {1u, 2024u}) {
        SeedRandom(seed);
        CreateGalaxySim();
        GalaxySim* drawn = g_sim;
        GalaxySim* plain = CopySim(drawn);
        for (int frame = 1; frame <= 803; ++frame) {
            bool record = frame <= 2 || frame >= 800;
            g_glRecording = record;
            SeedRandom(uint32_t(frame));
            g_sim = drawn;
            ResetRecordingGl();
            DrawFrame();
            SeedRandom(uint32_t(frame));
            g_sim = plain;
            g_referenceShown.clear();
            ReferenceStep(&kReferenceDrawing);
            g_sim = drawn;
            ASSERT_TRUE(SameBits(drawn, plain)) << "seed " << seed << " frame " << frame;
            if (record) {
                std::vector<Shown> shown = ShownBy(g_glCalls);
                ASSERT_EQ(shown.size(), g_referenceShown.size()) << frame;
                for (size_t i = 0; i < shown.size(); ++i)
                    ASSERT_TRUE(shown[i] == g_referenceShown[i]) << "frame " << frame << " item " << i;
            }
        }
        FreeSim(plain);
    }
    g_glRecording = true;
}
