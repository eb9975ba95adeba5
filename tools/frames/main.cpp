// galaxy-frames: draws a seed's scenario headless with the program's own scene and frame code.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scene/scene.h"
#include "sim/sim.h"
#include "tools/frames/frames.h"
#include "tools/headless/headless_gl.h"

static int s_videoPipe = -1;
static pid_t s_videoProcess = -1;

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

static int StartVideo(const char* file, int width, int height) {
    char size[32];
    snprintf(size, sizeof size, "%dx%d", width, height);
    int ends[2];
    if (pipe(ends) != 0) {
        fprintf(stderr, "galaxy-frames: cannot start ffmpeg: %s\n", strerror(errno));
        return 0;
    }
    pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "galaxy-frames: cannot start ffmpeg: %s\n", strerror(errno));
        close(ends[0]);
        close(ends[1]);
        return 0;
    }
    if (child == 0) {
        dup2(ends[0], 0);
        close(ends[0]);
        close(ends[1]);
        // Frames arrive bottom row first as GL reads them; H.264 in 4:2:0 needs even sides.
        const char* arguments[] = {"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pixel_format", "rgba",
                                   "-video_size", size, "-framerate", "60", "-i", "-", "-vf",
                                   "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p", file, nullptr};
        execvp("ffmpeg", (char* const*)arguments);
        fprintf(stderr, "galaxy-frames: cannot run ffmpeg: %s\n", strerror(errno));
        _exit(127);
    }
    close(ends[0]);
    s_videoPipe = ends[1];
    s_videoProcess = child;
    return 1;
}

static int SendVideoFrame(const std::vector<unsigned char>& pixels) {
    size_t sent = 0;
    while (sent < pixels.size()) {
        ssize_t written = write(s_videoPipe, pixels.data() + sent, pixels.size() - sent);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            fprintf(stderr, "galaxy-frames: ffmpeg stopped taking frames\n");
            return 0;
        }
        sent += (size_t)written;
    }
    return 1;
}

static int FinishVideo(const char* file) {
    if (s_videoProcess < 0) {
        return 1;
    }
    close(s_videoPipe);
    s_videoPipe = -1;
    int status = 0;
    waitpid(s_videoProcess, &status, 0);
    s_videoProcess = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "galaxy-frames: ffmpeg could not make %s\n", file);
        return 0;
    }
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
    if (options->video && !StartVideo(options->video, options->width, options->height)) {
        CloseHeadlessGl();
        return 0;
    }
    int progress = isatty(2);
    int ok = 1;
    for (int frame = 1; ok && frame <= options->frames; ++frame) {
        DrawFrame();
        if (frame % options->every == 0) {
            if (options->hash) {
                PrintFrameHash(frame, g_sim);
            }
            if (options->outDir || options->video) {
                std::vector<unsigned char> pixels = ReadHeadlessPixels();
                if (options->outDir) {
                    char name[64];
                    FrameFileName(name, sizeof name, frame, options->frames);
                    std::string path = std::string(options->outDir) + "/" + name;
                    ok = WriteFramePng(path.c_str(), pixels.data(), options->width, options->height);
                }
                if (ok && options->video) {
                    ok = SendVideoFrame(pixels);
                }
            }
        }
        if (progress) {
            fprintf(stderr, "\rframe %d of %d", frame, options->frames);
        }
    }
    if (progress) {
        fprintf(stderr, "\n");
    }
    if (options->video && !FinishVideo(options->video)) {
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
