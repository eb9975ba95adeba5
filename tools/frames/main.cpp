// galaxy-frames: draws a seed's scenario headless with the program's own scene and frame code.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "scene/scene.h"
#include "sim/sim.h"
#include "tools/frames/frames.h"
#include "tools/headless/headless_gl.h"

// Frames are drawn into a ring of framebuffers and read back this many kept frames late, by when the
// rasteriser has finished them and the read is a copy instead of a wait.
static const int kReadBackRing = 4;

static int FindOnPath(const char* program) {
    const char* path = getenv("PATH");
    if (!path) {
        return 0;
    }
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return 1;
        }
        start = end + 1;
    }
    return 0;
}

// Makes the folder and its missing parents, then proves it writable by making a file in it:
// permission bits alone say nothing when running as root.
static int PrepareOutFolder(const char* folder) {
    std::string path = folder;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string prefix = path.substr(0, i);
            if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
                fprintf(stderr, "galaxy-frames: cannot make the output folder %s: %s\n", folder, strerror(errno));
                return 0;
            }
        }
    }
    struct stat status;
    if (stat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
        fprintf(stderr, "galaxy-frames: cannot write to the output folder %s: %s\n", folder, strerror(ENOTDIR));
        return 0;
    }
    std::string probe = path + "/.galaxy-frames-probe";
    int probeFile = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (probeFile < 0) {
        fprintf(stderr, "galaxy-frames: cannot write to the output folder %s: %s\n", folder, strerror(errno));
        return 0;
    }
    close(probeFile);
    unlink(probe.c_str());
    return 1;
}

struct ReadBackRing {
    int frames[kReadBackRing];  // the kept frame in each framebuffer
    int next;                   // the framebuffer the next frame is drawn into
    int waiting;                // kept frames drawn and not yet read back
};

// Reads the oldest kept frame back into a free buffer and hands it on; zero once the output failed.
static int ReadBackOldest(ReadBackRing* ring) {
    int buffer = (ring->next - ring->waiting + kReadBackRing) % kReadBackRing;
    int slot = TakeFrameSlot();
    if (slot < 0) {
        return 0;
    }
    if (!ReadHeadlessBuffer(buffer, FrameSlotPixels(slot))) {
        fprintf(stderr, "galaxy-frames: cannot read frame %d back\n", ring->frames[buffer]);
        return 0;
    }
    SubmitFrameSlot(slot, ring->frames[buffer]);
    --ring->waiting;
    return 1;
}

static int Render(const FramesOptions* options) {
    if (!OpenHeadlessGl(options->width, options->height)) {
        fprintf(stderr, "galaxy-frames: no headless OpenGL context\n");
        return 0;
    }
    // The program's own set-up, then the seed in place of the clock's, as if the program had started then.
    ResizeScene(options->width, options->height);
    if (!SetupScene()) {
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
    if (output && !OpenHeadlessRing(kReadBackRing)) {
        CloseHeadlessGl();
        return 0;
    }
    if (output && !StartFrameOutput(options)) {
        FinishFrameOutput(0);
        CloseHeadlessGl();
        return 0;
    }
    ReadBackRing ring = {{0}, 0, 0};
    int progress = isatty(2);
    int ok = 1;
    for (int frame = 1; ok && frame <= options->frames; ++frame) {
        DrawFrame();
        if (frame % options->every == 0) {
            if (options->hash) {
                printf("%d %016llx\n", frame, (unsigned long long)HashGalaxySim(g_sim));
            }
            if (output) {
                EndHeadlessFrame(ring.next);
                ring.frames[ring.next] = frame;
                ring.next = (ring.next + 1) % kReadBackRing;
                ++ring.waiting;
                if (ring.waiting == kReadBackRing) {
                    ok = ReadBackOldest(&ring);
                }
                DrawIntoHeadlessBuffer(ring.next);
            }
        }
        if (progress) {
            fprintf(stderr, "\rframe %d of %d", frame, options->frames);
        }
    }
    while (ok && ring.waiting > 0) {
        ok = ReadBackOldest(&ring);
    }
    if (progress) {
        fprintf(stderr, "\n");
    }
    if (output && !FinishFrameOutput(ok)) {
        ok = 0;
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
        return 0;
    }
    // Everything that can be found missing is found before the first frame.
    if (options.video && !FindOnPath("ffmpeg")) {
        fprintf(stderr,
                "galaxy-frames: --video needs ffmpeg, which is not installed; "
                "install it with: sudo apt-get install ffmpeg\n");
        return 1;
    }
    if (options.outDir && !PrepareOutFolder(options.outDir)) {
        return 1;
    }
    if (options.video) {
        FILE* probe = fopen(options.video, "wb");
        if (!probe) {
            fprintf(stderr, "galaxy-frames: cannot write the video %s: %s\n", options.video, strerror(errno));
            return 1;
        }
        fclose(probe);
        // A broken pipe to ffmpeg is reported from the write, not by dying.
        signal(SIGPIPE, SIG_IGN);
    }
    return Render(&options) ? 0 : 1;
}
