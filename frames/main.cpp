// galaxy-frames: draws a seed's scenario headless with the program's own scene and frame code: the set-up
// checks and the drawing loop.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "scene/scene.h"
#include "sim/hash.h"
#include "sim/sim.h"
#include "frames/encoders.h"
#include "frames/files.h"
#include "frames/options.h"
#include "frames/readback.h"
#include "frames/star_folder.h"
#include "frames/headless/headless_gl.h"

// SIGINT or SIGTERM: the drawing stops at the next frame, and what is unfinished is removed.
static volatile sig_atomic_t s_stopSignal = 0;

static void NoteStopSignal(int signal) { s_stopSignal = signal; }

// Mesa's software renderer maps about this much address space before the first frame, whatever the size.
static const double kBaseAddressSpace = 1.5 * (1 << 30);
static const double kThreadStack = 8 << 20;

// Refuses a run that the machine cannot hold, before any work: the memory it needs against physical
// memory, and against the address-space limit when one is set. The test hook
// GALAXY_FRAMES_TEST_MEMORY_BYTES stands for a machine of that much memory and no limit.
static int FitsInMemory(const FramesOptions* options, int ring) {
    double need = FrameMemoryBytes(options, ring);
    double memory = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGE_SIZE);
    double limit = -1;
    const char* test = getenv("GALAXY_FRAMES_TEST_MEMORY_BYTES");
    struct rlimit space;
    if (test && test[0]) {
        memory = atof(test);
    } else if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        limit = (double)space.rlim_cur;
    }
    char load[128];
    DescribeFrameLoad(options, load, sizeof load);
    const double gib = (double)(1 << 30);
    if (memory > 0 && need > memory) {
        fprintf(stderr,
                "galaxy-frames: %s need about %.1f GiB, more than the %.1f GiB of memory here; "
                "try fewer --threads or a smaller --size\n",
                load, need / gib, memory / gib);
        return 0;
    }
    int threads = options->threads ? options->threads : DefaultEncoderThreads();
    double address = need + kBaseAddressSpace + kThreadStack * (threads + 2);
    if (limit >= 0 && address > limit) {
        fprintf(stderr,
                "galaxy-frames: %s need about %.1f GiB of address space, more than the limit of %.1f GiB "
                "(ulimit -v); raise it, or try fewer --threads or a smaller --size\n",
                load, address / gib, limit / gib);
        return 0;
    }
    return 1;
}

// Draws the run; `stopped` gets the signal that stopped the drawing, or 0. Nonzero when all went well.
static int Render(const FramesOptions* options, FrameOutput* frameOutput, int* stopped) {
    if (!OpenHeadlessGl(options->width, options->height)) {
        fprintf(stderr, "galaxy-frames: no headless OpenGL context\n");
        return 0;
    }
    // The program's own set-up, then the seed in place of the clock's, as if the program had started then.
    ResizeScene(options->width, options->height);
    if (!SetupSceneInStarFolder()) {
        fprintf(stderr, "galaxy-frames: the scene set-up failed; run in the folder that holds Data/Star.bmp\n");
        CloseHeadlessGl();
        return 0;
    }
    SeedRandom(options->seed);
    CreateGalaxySim();
    if (!g_sim || !g_sim->galaxies) {
        fprintf(stderr, "galaxy-frames: out of memory for the scenario\n");
        CloseHeadlessGl();
        return 0;
    }
    g_zoom = options->zoom;
    int output = options->outDir || options->video;
    if (output && (!OpenHeadlessRing(kReadBackRing) || !OpenHeadlessReader())) {
        CloseHeadlessGl();
        return 0;
    }
    if (output && !StartFrameOutput(frameOutput, options)) {
        FinishFrameOutput(frameOutput, 0);
        CloseHeadlessGl();
        return 0;
    }
    FrameReader reader;
    if (output && !StartFrameReader(&reader, frameOutput)) {
        FinishFrameOutput(frameOutput, 0);
        CloseHeadlessGl();
        return 0;
    }
    int progress = isatty(2);
    int ok = 1;
    int buffer = 0;
    for (int frame = 1; ok && !s_stopSignal && frame <= options->frames; ++frame) {
        DrawFrame();
        if (frame % options->every == 0) {
            if (options->hash) {
                PrintFrameHash(frame, g_sim);
                if (ferror(stdout)) {
                    fprintf(stderr, "galaxy-frames: cannot write the hashes: %s\n", strerror(errno));
                    ok = 0;
                }
            }
            if (output) {
                int next = (buffer + 1) % kReadBackRing;
                ok = HandOnFrame(&reader, buffer, frame, next);
                buffer = next;
            }
        }
        if (progress) {
            fprintf(stderr, "\rframe %d of %d", frame, options->frames);
        }
    }
    if (progress) {
        fprintf(stderr, "\n");
    }
    // A signal that comes once every frame is drawn lets the files be finished.
    *stopped = s_stopSignal;
    ok = ok && !*stopped;
    if (output) {
        ok = StopFrameReader(&reader) && ok;
        ok = FinishFrameOutput(frameOutput, ok) && ok;
    }
    CloseHeadlessGl();
    return ok;
}

int main(int argc, char** argv) {
    FramesOptions options;
    char error[256];
    if (!ParseFramesOptions(argc - 1, argv + 1, &options, error, sizeof error)) {
        fprintf(stderr, "galaxy-frames: %s (try --help)\n", error);
        return 2;
    }
    if (options.help) {
        fputs(FramesUsage(), stdout);
        PrintStarFolder();
        if (fflush(stdout) != 0 || ferror(stdout)) {
            fprintf(stderr, "galaxy-frames: cannot write the help: %s\n", strerror(errno));
            return 1;
        }
        return 0;
    }
    // Everything that can be found missing is found before the first frame.
    std::string ffmpeg = options.video ? FindOnPath("ffmpeg") : "";
    if (options.video && ffmpeg.empty()) {
        fprintf(stderr,
                "galaxy-frames: --video needs ffmpeg, which is not installed; "
                "install it with: sudo apt-get install ffmpeg\n");
        return 1;
    }
    if (!FitsInMemory(&options, kReadBackRing)) {
        return 1;
    }
    if (options.outDir && !PrepareOutFolder(options.outDir)) {
        return 1;
    }
    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = NoteStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    FrameOutput output;
    if (options.video) {
        if (!PrepareVideoFile(&output.video, options.video, ffmpeg.c_str())) {
            return 1;
        }
        // A broken pipe to ffmpeg is reported from the write, not by dying.
        signal(SIGPIPE, SIG_IGN);
    }
    int stopped = 0;
    int ok = Render(&options, &output, &stopped);
    DiscardVideoFile(&output.video);
    if (stopped) {
        fprintf(stderr, "galaxy-frames: stopped by %s; the unfinished files are removed\n",
                stopped == SIGINT ? "SIGINT" : "SIGTERM");
        return 128 + stopped;
    }
    if (ok && options.hash && (fflush(stdout) != 0 || ferror(stdout))) {
        fprintf(stderr, "galaxy-frames: cannot write the hashes: %s\n", strerror(errno));
        return 1;
    }
    return ok ? 0 : 1;
}
