// Time of the program's frame in a real Mesa context beside its floor: the same GL calls with no simulation.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "bench/frame_stream.h"
#include "bench/largest_scenario.h"
#include "platform/gl.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "frames/files.h"
#include "frames/headless/headless_gl.h"

// Times DrawFrame against a bare replay of the GL calls that frame makes, so that the ratio shows
// what the program's own work adds. main runs the scenario up to just before the chosen frame,
// takes a snapshot, draws the frame once, and builds the call stream and the reference pixels from
// the result. Every timed pair starts from RestoreSnapshot, since DrawFrame moves the simulation
// in g_sim on, while the replay reads only the stream. The pixels are compared before and after
// the timing, and a mismatch ends the run with status 1 before a figure is printed.
enum { kWidth = 640, kHeight = 480 };

// The vectors hold deep copies, because the star pointers inside copied galaxies still lead to the
// live arrays, which the next frame overwrites.
struct SimSnapshot {
    GalaxySim sim;
    std::vector<Galaxy> galaxies;
    std::vector<std::vector<Star>> stars;
};

static void TakeSnapshot(SimSnapshot* snapshot) {
    snapshot->sim = *g_sim;
    snapshot->galaxies.assign(g_sim->galaxies, g_sim->galaxies + g_sim->galaxyCount);
    snapshot->stars.resize(size_t(g_sim->galaxyCount));
    for (int32_t j = 0; j < g_sim->galaxyCount; ++j) {
        const Galaxy* galaxy = &g_sim->galaxies[j];
        snapshot->stars[size_t(j)].assign(galaxy->stars, galaxy->stars + galaxy->starCount);
    }
}

// Copies the state back into the same arrays, so that every frame reads the memory the program's would.
static void RestoreSnapshot(const SimSnapshot* snapshot) {
    *g_sim = snapshot->sim;
    // The count is already the snapshot's, put back by the assignment before the loop.
    for (int32_t j = 0; j < g_sim->galaxyCount; ++j) {
        // This also puts back the star pointer, so the live array must still be the one the
        // snapshot saw. main's upper limit of 800 for the frame keeps the timed step inside the
        // scenario, where the arrays are not replaced.
        g_sim->galaxies[j] = snapshot->galaxies[size_t(j)];
        memcpy(g_sim->galaxies[j].stars, snapshot->stars[size_t(j)].data(),
               sizeof(Star) * snapshot->stars[size_t(j)].size());
    }
}

// Each pass issues one call and then moves on by the op word plus its arguments, so a glTranslatef
// advances 4 words. The stream must hold whole ops as BuildFrameStream writes them.
static void ReplayFrameStream(const uint32_t* word, const uint32_t* end) {
    while (word < end) {
        switch (word[0]) {
        case kOpClear: glClear(word[1]); break;
        case kOpBindTexture: glBindTexture(word[1], word[2]); break;
        case kOpColor4ub: glColor4ub(GLubyte(word[1]), GLubyte(word[2]), GLubyte(word[3]), GLubyte(word[4])); break;
        case kOpLoadIdentity: glLoadIdentity(); break;
        case kOpTranslatef: glTranslatef(WordFloat(word[1]), WordFloat(word[2]), WordFloat(word[3])); break;
        case kOpRotatef:
            glRotatef(WordFloat(word[1]), WordFloat(word[2]), WordFloat(word[3]), WordFloat(word[4]));
            break;
        case kOpCallList: glCallList(word[1]); break;
        }
        word += 1 + FrameOpArgCount(word[0]);
    }
}

// The monotonic clock is used because a change of the wall-clock time during a run would distort
// the differences.
static double Seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// GL may queue calls and return early, so the clock is read only after glFinish; otherwise work
// left over from here would be charged to the next measurement.
static double TimeFrame() {
    double start = Seconds();
    DrawFrame();
    glFinish();
    return Seconds() - start;
}

static double TimeFloor(const std::vector<uint32_t>& stream) {
    double start = Seconds();
    ReplayFrameStream(stream.data(), stream.data() + stream.size());
    glFinish();
    return Seconds() - start;
}

// The value below which the fraction `share` of the values lies, interpolated between neighbours.
static double Quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    // With 4 values and a share of 0.25, `at` is 0.75, and the result lies three quarters of the
    // way from values[0] to values[1]. There must be at least one value, which main ensures by
    // refusing fewer than one pair.
    double at = share * double(values.size() - 1);
    size_t below = size_t(at);
    // For a single value or a share of 1 there is no upper neighbour, so the last value stands in
    // for it.
    size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

static double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

static const char kUsage[] =
    "usage: frame_bench [--pairs N] [--at FRAME] [--data DIR] [--png FILE]\n"
    "  --pairs N    timed frames of each kind, alternating (default 400)\n"
    "  --at FRAME   the scenario frame that is timed, 1 to 800 (default 200)\n"
    "  --data DIR   the folder holding Data/Star.bmp (default: the source tree)\n"
    "  --png FILE   also writes the timed frame as a PNG\n";

int main(int argc, char** argv) {
    int pairs = 400;
    int at = 200;
    const char* data = GALAXIES_SOURCE_DIR;
    const char* png = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        // An option that comes last has no value; it then matches none of the branches and ends in
        // the usage text.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(option, "--pairs") && value)
            pairs = atoi(value);
        else if (!strcmp(option, "--at") && value)
            at = atoi(value);
        else if (!strcmp(option, "--data") && value)
            data = value;
        else if (!strcmp(option, "--png") && value)
            png = value;
        else {
            fputs(kUsage, stderr);
            return 2;
        }
        ++i;
    }
    // atoi gives 0 for text that is not a number, so such values are refused here as well.
    if (pairs < 1 || at < 1 || at > 800) {
        fputs(kUsage, stderr);
        return 2;
    }
    // The scene finds its picture as the program does, relative to the working directory.
    if (chdir(data) != 0) {
        fprintf(stderr, "frame_bench: cannot enter %s\n", data);
        return 1;
    }
    if (!OpenHeadlessGl(kWidth, kHeight)) return 1;
    ResizeScene(kWidth, kHeight);
    if (!SetupScene()) {
        fprintf(stderr, "frame_bench: the scene set-up failed (is Data/Star.bmp in %s?)\n", data);
        return 1;
    }
    MakeLargestScenario();
    while (g_sim->frameCount < at - 1) DrawFrame();
    glFinish();

    SimSnapshot snapshot;
    // With `at` 200 the loop has stopped at frameCount 199, so the snapshot lies just before the
    // step and the next DrawFrame makes frame 200.
    TakeSnapshot(&snapshot);
    DrawFrame();
    glFinish();
    std::vector<uint32_t> stream;
    // Must come after DrawFrame and before the restore, because the stream is read from the
    // positions and the angle that the step left behind.
    BuildFrameStream(g_sim, &stream);
    std::vector<unsigned char> framePixels = ReadHeadlessPixels();
    RestoreSnapshot(&snapshot);
    TimeFloor(stream);
    // Same calls, same pixels: a floor that drew something else would time something else.
    if (ReadHeadlessPixels() != framePixels) {
        fprintf(stderr, "frame_bench: the replayed calls draw other pixels than the frame\n");
        return 1;
    }
    // A pixel is lit when its red, green or blue is not zero; the fourth byte is left out of the
    // test.
    long lit = 0;
    for (size_t i = 0; i < framePixels.size(); i += 4)
        lit += (framePixels[i] | framePixels[i + 1] | framePixels[i + 2]) ? 1 : 0;
    if (png && !WriteFramePng(png, framePixels.data(), kWidth, kHeight)) return 1;

    std::vector<double> frames, floors, ratios;
    // The ten pairs from -10 to -1 run in full but are dropped as warm-up, so `pairs` counts only
    // the kept ones.
    for (int i = -10; i < pairs; ++i) {
        double frame, floor;
        RestoreSnapshot(&snapshot);
        // Alternating which goes first spreads warm caches and machine noise over both.
        if (i % 2 == 0) {
            frame = TimeFrame();
            floor = TimeFloor(stream);
        } else {
            floor = TimeFloor(stream);
            frame = TimeFrame();
        }
        if (i < 0) continue;
        frames.push_back(frame);
        floors.push_back(floor);
        // Both times of a pair were taken back to back, so a slow drift of the machine largely
        // cancels out in their ratio.
        ratios.push_back(frame / floor);
    }
    // One more frame from the snapshot shows that the repeated restoring still leads to the same
    // picture as the first drawing.
    RestoreSnapshot(&snapshot);
    TimeFrame();
    if (ReadHeadlessPixels() != framePixels) {
        fprintf(stderr, "frame_bench: the frame drew other pixels when timed\n");
        return 1;
    }

    int stars = 0;
    for (int32_t j = 0; j < g_sim->galaxyCount; ++j) stars += g_sim->galaxies[j].starCount;
    const char* renderer = (const char*)glGetString(GL_RENDERER);
    double frameMedian = Median(frames), floorMedian = Median(floors);
    printf("renderer      %s\n", renderer ? renderer : "?");
    printf("scenario      %d galaxies, %d stars, frame %d, %zu stream words, %ld lit pixels\n", int(g_sim->galaxyCount),
           stars, at, stream.size(), lit);
    printf("pairs         %d\n", pairs);
    printf("frame median  %.1f us  (quartiles %.1f, %.1f; DrawFrame + glFinish)\n", frameMedian * 1e6,
           Quantile(frames, 0.25) * 1e6, Quantile(frames, 0.75) * 1e6);
    printf("floor median  %.1f us  (quartiles %.1f, %.1f; the same calls replayed + glFinish)\n", floorMedian * 1e6,
           Quantile(floors, 0.25) * 1e6, Quantile(floors, 0.75) * 1e6);
    printf("ratio         %.4f  (frame median / floor median; goal <= 1.05)\n", frameMedian / floorMedian);
    printf("pair ratios   median %.4f, quartiles %.4f, %.4f\n", Median(ratios), Quantile(ratios, 0.25),
           Quantile(ratios, 0.75));
    CloseHeadlessGl();
    return 0;
}
