// galaxy-frames: draws a seed's scenario headless with the program's own scene and frame code.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "scene/scene.h"
#include "sim/sim.h"
#include "tools/frames/frames.h"
#include "tools/frames/star_folder.h"
#include "tools/headless/headless_gl.h"

// Frames are drawn into a ring of buffers and read back by a thread of their own while the next ones
// are drawn; by then the rasteriser has finished them, and the read is a copy instead of a wait.
static const int kReadBackRing = 4;

struct ReadBack {
    int buffer;
    int frame;
};

static std::mutex s_ringLock;
static std::condition_variable s_ringChanged;
static std::deque<ReadBack> s_toRead;
static int s_ringBusy[kReadBackRing];  // drawn, and not yet read back
static int s_readerStopping = 0;
static int s_readerFailed = 0;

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

// The reader thread: each kept frame into a free output buffer, and its ring buffer free again.
static void ReadFramesBack() {
    std::unique_lock<std::mutex> hold(s_ringLock);
    for (;;) {
        while (!s_readerStopping && s_toRead.empty()) {
            s_ringChanged.wait(hold);
        }
        if (s_toRead.empty()) {
            break;
        }
        ReadBack job = s_toRead.front();
        s_toRead.pop_front();
        hold.unlock();
        int slot = TakeFrameSlot();
        int read = slot >= 0 && ReadHeadlessBufferOnReader(job.buffer, FrameSlotPixels(slot));
        if (read) {
            SubmitFrameSlot(slot, job.frame);
        } else if (slot >= 0) {
            fprintf(stderr, "galaxy-frames: cannot read frame %d back\n", job.frame);
        }
        hold.lock();
        s_ringBusy[job.buffer] = 0;
        s_readerFailed = s_readerFailed || !read;
        s_ringChanged.notify_all();
        if (!read) {
            break;
        }
    }
    hold.unlock();
    LeaveHeadlessReader();
}

// Hands the kept frame just drawn into `buffer` to the reader, and moves the drawing to `next` once
// that is free; zero once reading back failed.
static int HandOnFrame(int buffer, int frame, int next) {
    EndHeadlessFrame(buffer);
    std::unique_lock<std::mutex> hold(s_ringLock);
    while (!s_readerFailed && s_ringBusy[next]) {
        s_ringChanged.wait(hold);
    }
    if (s_readerFailed) {
        return 0;
    }
    // The drawing leaves the buffer before the reader takes it: a pbuffer is current to one thread.
    DrawIntoHeadlessBuffer(next);
    s_ringBusy[buffer] = 1;
    s_toRead.push_back(ReadBack{buffer, frame});
    s_ringChanged.notify_all();
    return 1;
}

static int StopReader(std::thread* reader) {
    {
        std::lock_guard<std::mutex> hold(s_ringLock);
        s_readerStopping = 1;
        s_ringChanged.notify_all();
    }
    reader->join();
    return !s_readerFailed;
}

static int Render(const FramesOptions* options) {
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
    if (output && !StartFrameOutput(options)) {
        FinishFrameOutput(0);
        CloseHeadlessGl();
        return 0;
    }
    std::thread reader;
    if (output) {
        reader = std::thread(ReadFramesBack);
    }
    int progress = isatty(2);
    int ok = 1;
    int buffer = 0;
    for (int frame = 1; ok && frame <= options->frames; ++frame) {
        DrawFrame();
        if (frame % options->every == 0) {
            if (options->hash) {
                PrintFrameHash(frame, g_sim);
            }
            if (output) {
                int next = (buffer + 1) % kReadBackRing;
                ok = HandOnFrame(buffer, frame, next);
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
    if (output) {
        ok = StopReader(&reader) && ok;
        ok = FinishFrameOutput(ok) && ok;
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
