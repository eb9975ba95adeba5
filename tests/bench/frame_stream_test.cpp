// The frame benchmark's floor against the calls the frame really makes, caught by the recording GL.
#include <gtest/gtest.h>

#include "bench/frame_stream.h"
#include "bench/largest_scenario.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "tests/support/recording_gl.h"

// Walks the words as records, an op word followed by its argument words, and rebuilds each as the
// GlCall the recorder would hold, so both lists compare element by element.
static std::vector<GlCall> DecodeFrameStream(const std::vector<uint32_t>& words) {
    static const char* const names[] = {"glClear",      "glBindTexture", "glColor4ub", "glLoadIdentity",
                                        "glTranslatef", "glRotatef",     "glCallList"};
    // Indexed by op like names, so both tables must keep the op numbering; true means the argument
    // words hold float bits.
    static const bool floats[] = {false, false, false, false, true, true, false};
    std::vector<GlCall> calls;
    for (size_t at = 0; at < words.size();) {
        uint32_t op = words[at];
        int count = FrameOpArgCount(op);
        // Checked before names[op] is indexed or an argument read; the failure is non-fatal, so
        // the calls decoded so far are still returned.
        if (count < 0 || at + 1 + size_t(count) > words.size()) {
            ADD_FAILURE() << "bad op " << op << " at word " << at;
            break;
        }
        GlCall call{names[op], {}, {}};
        for (int k = 0; k < count; ++k) {
            uint32_t word = words[at + 1 + size_t(k)];
            call.args.push_back(floats[op] ? double(WordFloat(word)) : double(word));
        }
        calls.push_back(call);
        at += 1 + size_t(count);
    }
    return calls;
}

class FrameStreamCheck : public ::testing::TestWithParam<int> {};

// The first frame of a scenario, one mid-way and the last before the next scenario, at a zoom
// and names other than the defaults.
TEST_P(FrameStreamCheck, StreamIsTheFrameCalls) {
    const int frame = GetParam();
    g_zoom = -7.4f;
    g_starTexture = 7;
    g_starList = 11;
    MakeLargestScenario();
    // Earlier frames go unrecorded; for 200 the loop stops at frameCount 199, leaving the next
    // frame to DrawFrame.
    g_glRecording = false;
    while (g_sim->frameCount < frame - 1) StepAndDrawGalaxies();
    ResetRecordingGl();
    g_glRecording = true;
    DrawFrame();
    g_glRecording = false;
    std::vector<uint32_t> words;
    // Built after DrawFrame, from the state that frame left in g_sim.
    BuildFrameStream(g_sim, &words);
    std::vector<GlCall> expected = DecodeFrameStream(words);
    ASSERT_EQ(g_glCalls.size(), expected.size());
    // Six calls per star plus six others; pinning the total keeps two equally short lists from
    // passing.
    ASSERT_EQ(expected.size(), size_t(2 + 4 + 6 * kLargestGalaxies * kLargestStars));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(g_glCalls[i], expected[i])
            << "call " << i << ": " << DescribeGlCall(g_glCalls[i]) << " against " << DescribeGlCall(expected[i]);
}

// 800 is the last frame only while encounterSteps is 200, as EndStep generates anew once
// frameCount exceeds four times that.
INSTANTIATE_TEST_SUITE_P(Frames, FrameStreamCheck, ::testing::Values(1, 200, 800));
