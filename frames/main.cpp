// galaxy-frames: draws a seed's scenario headless with the program's own scene and frame code: the set-up
// checks and the drawing loop.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "sim/hash.h"
#include "sim/sim.h"
#include "frames/chunks.h"
#include "frames/encoders.h"
#include "frames/files.h"
#include "frames/formats.h"
#include "frames/options.h"
#include "frames/progress.h"
#include "frames/readback.h"
#include "frames/star_folder.h"
#include "frames/headless/headless_gl.h"

// SIGINT or SIGTERM: the drawing stops at the next frame, and what is unfinished is removed.
static volatile sig_atomic_t s_stopSignal = 0;

static void NoteStopSignal(int signal) { s_stopSignal = signal; }

// What a worker's ffmpeg holds, in frames of 4 x width x height bytes: the encoder's look-ahead and
// reference frames, measured at 1920 x 1080 and 3840 x 2160 (docs/frames.md).
static const double kEncoderFrames = 40;

// Mesa's software renderer maps about this much address space before the first frame, whatever the size.
static const double kBaseAddressSpace = 1.5 * (1 << 30);
static const double kThreadStack = 8 << 20;

// One worker's memory: its frames and, with a video, its encoders': two when it has more than one
// chunk, since one finishes a chunk while the next is fed.
static double WorkerMemoryBytes(const FramesOptions* options, int ring, int encoders) {
    double frame = 4.0 * options->width * options->height;
    return FrameMemoryBytes(options, ring) + (options->video ? encoders * kEncoderFrames * frame : 0);
}

// Refuses a run that the machine cannot hold, before any work: the memory it needs against physical
// memory, and against the address-space limit when one is set. The test hook
// GALAXY_FRAMES_TEST_MEMORY_BYTES stands for a machine of that much memory and no limit.
static int FitsInMemory(const FramesOptions* options, int ring, int jobs, int encoders) {
    double need = jobs * WorkerMemoryBytes(options, ring, encoders);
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
    const char* fewer = "try fewer --threads or a smaller --size";
    if (jobs > 1) {
        size_t length = strlen(load);
        snprintf(load + length, sizeof load - length, " in each of %d jobs", jobs);
        fewer = "try fewer --jobs or --threads, or a smaller --size";
    }
    const double gib = (double)(1 << 30);
    if (memory > 0 && need > memory) {
        fprintf(stderr, "galaxy-frames: %s need about %.1f GiB, more than the %.1f GiB of memory here; %s\n", load,
                need / gib, memory / gib, fewer);
        return 0;
    }
    int threads = options->threads ? options->threads : DefaultEncoderThreads();
    double address = WorkerMemoryBytes(options, ring, encoders) + kBaseAddressSpace + kThreadStack * (threads + 2);
    if (limit >= 0 && address > limit) {
        fprintf(stderr,
                "galaxy-frames: %s need about %.1f GiB of address space, more than the limit of %.1f GiB "
                "(ulimit -v); raise it, or %s\n",
                load, address / gib, limit / gib, fewer);
        return 0;
    }
    return 1;
}

// The run as the coordinator and its workers see it.
struct RenderRun {
    FramesOptions options;
    VideoFormat format;
    ChunkPlan plan;
    std::string ffmpeg;
    std::string folder;                         // the chunks' folder, absolute
    std::string record;                         // the record of finished chunks, for --resume; empty otherwise
    std::string palette;                        // a GIF's palette, made by the first pass
    int gifPass = 0;                            // 1: the palette is being made; 2: the GIF
    int reportFd = -1;                          // a worker's report to the coordinator
    int encoderThreads = kVideoEncoderThreads;  // each ffmpeg's
    Progress progress;
    std::vector<int> done;  // per chunk
    int hashesShown = 0;    // the chunks whose hashes are on standard output
    int failedHashes = 0;
};

static RenderRun s_run;

// The ring's buffer that the next frame is drawn into.
static int s_drawBuffer = 0;

// A worker's report: frames drawn, or a chunk finished. Eight bytes, written whole into the pipe.
struct WorkerReport {
    int32_t kind;  // kReportFrames or kReportChunk
    int32_t value;
};

enum { kReportFrames, kReportChunk };

static std::string ChunkPath(int chunk, const char* kind) {
    char name[64];
    snprintf(name, sizeof name, "/chunk-%06d.%s", chunk, kind);
    return s_run.folder + name;
}

static std::string ChunkVideoPath(int chunk) { return ChunkPath(chunk, s_run.format.extension.c_str()); }

// Every file a finished chunk left: its video, its hashes and its pictures.
static std::vector<std::string> ChunkFiles(int chunk) {
    const FramesOptions* options = &s_run.options;
    std::vector<std::string> files;
    if (options->video && s_run.format.kind != kVideoGif) {
        files.push_back(ChunkVideoPath(chunk));
    }
    if (options->hash) {
        files.push_back(ChunkPath(chunk, "hash"));
    }
    if (options->outDir) {
        int first = ChunkFirstFrame(&s_run.plan, options, chunk);
        int last = ChunkLastFrame(&s_run.plan, options, chunk);
        for (int frame = first; frame <= last; ++frame) {
            if (frame % options->every == 0) {
                char name[64];
                FrameFileName(name, sizeof name, frame, options->frames);
                files.push_back(std::string(options->outDir) + "/" + name);
            }
        }
    }
    return files;
}

// The hashes of the finished chunks, in frame order: each chunk's once every one before it is done.
static void ShowReadyHashes() {
    while (s_run.options.hash && s_run.hashesShown < s_run.plan.count && s_run.done[(size_t)s_run.hashesShown]) {
        std::string hashes = ReadWholeText(ChunkPath(s_run.hashesShown, "hash"));
        if (!s_run.failedHashes &&
            (fwrite(hashes.data(), 1, hashes.size(), stdout) != hashes.size() || fflush(stdout) != 0)) {
            fprintf(stderr, "galaxy-frames: cannot write the hashes: %s\n", strerror(errno));
            s_run.failedHashes = 1;
        }
        ++s_run.hashesShown;
    }
}

static void NoteChunkDone(int chunk) {
    s_run.done[(size_t)chunk] = 1;
    if (!s_run.record.empty()) {
        std::string digest;
        if (DigestFiles(ChunkFiles(chunk), &digest)) {
            std::string line = "chunk " + std::to_string(chunk) + " " + digest + "\n";
            int file = open(s_run.record.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (file >= 0) {
                ssize_t written = write(file, line.data(), line.size());
                (void)written;
                close(file);
            }
        }
    }
    ShowReadyHashes();
}

// Frames drawn and chunks finished: to the coordinator's pipe in a worker, to the progress otherwise.
static void ReportFrames(int frames) {
    if (s_run.reportFd >= 0) {
        WorkerReport report = {kReportFrames, frames};
        ssize_t written = write(s_run.reportFd, &report, sizeof report);
        (void)written;
    } else {
        AddProgress(&s_run.progress, frames);
    }
}

static void ReportChunk(int chunk) {
    if (s_run.reportFd >= 0) {
        WorkerReport report = {kReportChunk, chunk};
        ssize_t written = write(s_run.reportFd, &report, sizeof report);
        (void)written;
    } else {
        NoteChunkDone(chunk);
    }
}

// The GL context, the program's own set-up and the seed in place of the clock's, as if the program had
// started then. Nonzero when all went well; prints the reason otherwise.
static int OpenScene(const FramesOptions* options, int output) {
    if (!OpenHeadlessGl(options->width, options->height)) {
        fprintf(stderr, "galaxy-frames: no headless OpenGL context\n");
        return 0;
    }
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
    s_drawBuffer = 0;
    if (output && (!OpenHeadlessRing(kReadBackRing) || !OpenHeadlessReader())) {
        CloseHeadlessGl();
        return 0;
    }
    return 1;
}

// Draws frames first to last of one chunk (or of a GIF's pass) into its files. The simulation has made
// first - 1 steps. Nonzero when all went well.
static int DrawChunk(const FramesOptions* chunkOptions, int chunk, int first, int last, FrameReader* reader,
                     int* readerStarted, VideoOutput* finishing) {
    const FramesOptions* options = chunkOptions;
    int output = options->outDir || options->video;
    FrameOutput frameOutput;
    if (options->video) {
        frameOutput.video.shownName = s_run.options.video;
        if (!PrepareVideoFile(&frameOutput.video, options->video, s_run.ffmpeg.c_str())) {
            return 0;
        }
        int gif = s_run.format.kind == kVideoGif;
        std::string word = VideoOutputWord(&frameOutput.video);
        frameOutput.videoWords = EncodeArguments(
            &s_run.format, options->width, options->height, s_run.encoderThreads, word,
            gif && s_run.gifPass == 1 ? frameOutput.video.temporaryName : s_run.palette, gif && s_run.gifPass == 1);
    }
    if (output && !StartFrameOutput(&frameOutput, options)) {
        FinishFrameOutput(&frameOutput, 0);
        DiscardVideoFile(&frameOutput.video);
        return 0;
    }
    if (output && *readerStarted) {
        SwitchFrameReader(reader, &frameOutput);
    } else if (output) {
        if (!StartFrameReader(reader, &frameOutput)) {
            FinishFrameOutput(&frameOutput, 0);
            DiscardVideoFile(&frameOutput.video);
            return 0;
        }
        *readerStarted = 1;
    }
    FILE* hashes = nullptr;
    std::string hashPath = ChunkPath(chunk, "hash");
    int ok = 1;
    if (options->hash) {
        hashes = fopen(hashPath.c_str(), "we");
        if (!hashes) {
            fprintf(stderr, "galaxy-frames: cannot write the hashes: %s\n", strerror(errno));
            ok = 0;
        }
    }
    for (int frame = first; ok && !s_stopSignal && frame <= last; ++frame) {
        DrawFrame();
        if (frame % options->every == 0) {
            if (hashes) {
                fprintf(hashes, "%d %016llx\n", frame, (unsigned long long)HashGalaxySim(g_sim));
            }
            if (output) {
                int next = (s_drawBuffer + 1) % kReadBackRing;
                ok = HandOnFrame(reader, s_drawBuffer, frame, next);
                s_drawBuffer = next;
            }
        }
        ReportFrames(1);
    }
    int stopped = s_stopSignal;
    ok = ok && !stopped;
    if (hashes && fclose(hashes) != 0 && ok) {
        fprintf(stderr, "galaxy-frames: cannot write the hashes: %s\n", strerror(errno));
        ok = 0;
    }
    if (!ok && options->hash) {
        unlink(hashPath.c_str());
    }
    if (output) {
        ok = DrainFrameReader(reader) && ok;
        ok = FinishFrameOutput(&frameOutput, ok, finishing) && ok;
    }
    DiscardVideoFile(&frameOutput.video);
    return ok;
}

// A chunk whose frames are all with its ffmpeg, which is still finishing the file.
struct FinishingChunk {
    int chunk;
    std::string name;
    VideoOutput video;
};

static std::deque<FinishingChunk> s_finishing;

// Waits for the finishing chunks, oldest first, until `left` remain, and reports each one made; with
// `keep` zero they are stopped and removed instead. Zero when one could not be made.
static int FinishChunks(size_t left, int keep) {
    int ok = 1;
    while (s_finishing.size() > left) {
        FinishingChunk* finishing = &s_finishing.front();
        int made = FinishVideo(&finishing->video, keep && ok);
        if (made) {
            ReportChunk(finishing->chunk);
        }
        ok = ok && (made || !keep);
        s_finishing.pop_front();
    }
    return ok;
}

// A worker's or a one-process run's share: each chunk in turn, the simulation stepped without drawing
// to the chunk's first frame. Nonzero when every chunk was made.
static int RenderChunks(const std::vector<int>& chunks) {
    const FramesOptions* options = &s_run.options;
    int output = options->outDir || options->video;
    if (!OpenScene(options, output)) {
        return 0;
    }
    WriteWholeText(s_run.folder + "/renderer", HeadlessRendererName());
    FrameReader reader;
    int readerStarted = 0;
    int stepped = 0;
    int ok = 1;
    for (size_t i = 0; ok && !s_stopSignal && i < chunks.size(); ++i) {
        int chunk = chunks[i];
        int first = s_run.gifPass ? 1 : ChunkFirstFrame(&s_run.plan, options, chunk);
        int last = s_run.gifPass ? options->frames : ChunkLastFrame(&s_run.plan, options, chunk);
        for (; stepped < first - 1; ++stepped) {
            StepGalaxies();
        }
        FramesOptions chunkOptions = *options;
        std::string video;
        if (options->video && s_run.format.kind == kVideoGif) {
            video = s_run.gifPass == 1 ? s_run.palette : options->video;
            chunkOptions.video = video.c_str();
            if (s_run.gifPass == 1) {
                chunkOptions.outDir = nullptr;
                chunkOptions.hash = 0;
            }
        } else if (options->video) {
            video = ChunkVideoPath(chunk);
            chunkOptions.video = video.c_str();
        }
        // A chunk's ffmpeg finishes its file while the next chunk is drawn: one finishing at a time.
        VideoOutput handed;
        int gif = s_run.format.kind == kVideoGif;
        ok = DrawChunk(&chunkOptions, chunk, first, last, &reader, &readerStarted,
                       options->video && !gif ? &handed : nullptr);
        stepped = last;
        if (ok && handed.process >= 0) {
            s_finishing.emplace_back();
            FinishingChunk* finishing = &s_finishing.back();
            finishing->chunk = chunk;
            finishing->name = video;
            finishing->video = handed;
            finishing->video.name = finishing->name.c_str();
            ok = FinishChunks(1, 1);
        } else if (ok && s_run.gifPass != 1) {
            ReportChunk(chunk);
        }
    }
    if (readerStarted) {
        ok = StopFrameReader(&reader) && ok;
    }
    ok = FinishChunks(0, ok && !s_stopSignal) && ok;
    CloseHeadlessGl();
    return ok && !s_stopSignal;
}

// This program's own path, for its workers.
static std::string OwnPath() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    path[length] = 0;
    return path;
}

struct Worker {
    pid_t pid;
    int status;  // the exit status, -1 while it runs
};

// Starts a worker on these chunks, its reports on `report`. -1 when it could not start.
static pid_t StartWorker(int argc, char** argv, const std::vector<int>& chunks, int jobs, int report) {
    std::string self = OwnPath();
    std::vector<std::string> words;
    words.push_back(self);
    for (int i = 1; i < argc; ++i) {
        words.push_back(argv[i]);
    }
    words.insert(words.end(), {"--jobs", std::to_string(jobs), "--worker-chunks", ChunkList(chunks), "--worker-folder",
                               s_run.folder, "--worker-report", "3"});
    std::vector<char*> arguments = SpawnArguments(words);
    // The cores are shared: each worker's rasteriser gets its share, unless the user set it.
    int share = AllowedCores() / jobs > 1 ? AllowedCores() / jobs : 1;
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        environment.push_back(*variable);
    }
    if (!getenv("LP_NUM_THREADS")) {
        environment.push_back("LP_NUM_THREADS=" + std::to_string(share));
    }
    std::vector<char*> settings;
    for (std::string& setting : environment) {
        settings.push_back(&setting[0]);
    }
    settings.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report, 3);
    pid_t child = -1;
    int failed = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments.data(), settings.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        fprintf(stderr, "galaxy-frames: cannot start a worker: %s\n", strerror(failed));
        return -1;
    }
    return child;
}

// The star picture, read once before the workers start, so that a missing one is told once, not by each.
static int StarPictureReadable() {
    std::string folder = StarFolder();
    std::string path = folder == "." ? std::string("Data/Star.bmp") : folder + "/Data/Star.bmp";
    RgbImage* image = LoadBitmapIfPresent(path.c_str());
    if (!image) {
        fprintf(stderr, "galaxy-frames: the scene set-up failed; run in the folder that holds Data/Star.bmp\n");
        return 0;
    }
    free(image->pixels);
    free(image);
    return 1;
}

// Runs `jobs` workers on the chunks to do, dealt out in turn, and follows their reports. Nonzero when
// every one of them finished its chunks.
static int RunWorkers(int argc, char** argv, const std::vector<int>& todo, int jobs) {
    if (!StarPictureReadable()) {
        return 0;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        fprintf(stderr, "galaxy-frames: cannot start the workers: %s\n", strerror(errno));
        return 0;
    }
    std::vector<Worker> workers;
    for (int w = 0; w < jobs; ++w) {
        std::vector<int> share;
        for (size_t i = (size_t)w; i < todo.size(); i += (size_t)jobs) {
            share.push_back(todo[i]);
        }
        pid_t pid = StartWorker(argc, argv, share, jobs, ends[1]);
        if (pid < 0) {
            break;
        }
        workers.push_back(Worker{pid, -1});
    }
    close(ends[1]);
    int ok = (int)workers.size() == jobs;
    int forwarded = 0;
    size_t running = workers.size();
    if (!ok) {
        for (Worker& worker : workers) {
            kill(worker.pid, SIGTERM);
        }
        forwarded = 1;
    }
    std::vector<char> pending;
    int open = 1;
    while (running > 0 || open) {
        if (s_stopSignal && !forwarded) {
            // A terminal's Ctrl-C reaches the workers by itself; a signal sent to this process alone is passed on.
            for (Worker& worker : workers) {
                if (worker.status < 0) {
                    kill(worker.pid, s_stopSignal);
                }
            }
            forwarded = 1;
        }
        if (open) {
            struct pollfd wait = {ends[0], POLLIN, 0};
            int ready = poll(&wait, 1, 100);
            if (ready > 0) {
                char buffer[4096];
                ssize_t got = read(ends[0], buffer, sizeof buffer);
                if (got > 0) {
                    pending.insert(pending.end(), buffer, buffer + got);
                    size_t used = 0;
                    for (; used + sizeof(WorkerReport) <= pending.size(); used += sizeof(WorkerReport)) {
                        WorkerReport report;
                        memcpy(&report, &pending[used], sizeof report);
                        if (report.kind == kReportFrames) {
                            AddProgress(&s_run.progress, report.value);
                        } else if (report.value >= 0 && report.value < s_run.plan.count) {
                            NoteChunkDone(report.value);
                        }
                    }
                    pending.erase(pending.begin(), pending.begin() + (long)used);
                } else if (got == 0) {
                    open = 0;
                }
            }
        } else {
            struct timespec pause = {0, 20 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        for (Worker& worker : workers) {
            int status = 0;
            if (worker.status < 0 && waitpid(worker.pid, &status, WNOHANG) == worker.pid) {
                worker.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                --running;
                if (WIFSIGNALED(status) && !forwarded) {
                    fprintf(stderr, "galaxy-frames: a worker was ended by signal %d (%s)\n", WTERMSIG(status),
                            strsignal(WTERMSIG(status)));
                }
                if (worker.status != 0 && !forwarded) {
                    // One worker's failure, already reported by it, ends the others.
                    for (Worker& other : workers) {
                        if (other.status < 0) {
                            kill(other.pid, SIGTERM);
                        }
                    }
                    forwarded = 1;
                }
                ok = ok && worker.status == 0;
            }
        }
    }
    close(ends[0]);
    return ok;
}

// Runs `program` with `words` and gives what it wrote to its standard output. Nonzero when it exited with 0.
static int RunForOutput(const std::string& program, const std::vector<std::string>& words, std::string* out) {
    int file = memfd_create("galaxy-frames-output", MFD_CLOEXEC);
    int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (file < 0 || nothing < 0) {
        return 0;
    }
    std::vector<char*> arguments = SpawnArguments(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, nothing, 0);
    posix_spawn_file_actions_adddup2(&actions, file, 1);
    posix_spawn_file_actions_adddup2(&actions, nothing, 2);
    pid_t child = -1;
    int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(nothing);
    int status = 0;
    if (!failed) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    out->clear();
    char buffer[4096];
    if (lseek(file, 0, SEEK_SET) == 0) {
        for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;) {
            out->append(buffer, (size_t)got);
        }
    }
    close(file);
    return !failed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "ffmpeg version 5.1.9-0+deb12u1": the first line of ffmpeg -version.
static std::string EncoderVersion(const std::string& ffmpeg) {
    std::string out;
    RunForOutput(ffmpeg, {"ffmpeg", "-version"}, &out);
    size_t end = out.find('\n');
    std::string line = out.substr(0, end);
    size_t copyright = line.find(" Copyright");
    return copyright == std::string::npos ? line : line.substr(0, copyright);
}

// Joins the chunks `first` to `end` - 1 into `name` with ffmpeg's concat demuxer and no encoding; a
// part carries its label. The video was prepared before the drawing. Nonzero when it was made.
static int JoinChunks(VideoOutput* video, const std::vector<std::string>& files, const VideoFormat* format,
                      const std::string& label, const std::string& listPath) {
    std::string list;
    for (const std::string& file : files) {
        // The concat list's quoting: a quote ends the quoted text, is written escaped, and starts it again.
        std::string quoted;
        for (char c : file) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        list += "file '" + quoted + "'\n";
    }
    if (!WriteWholeFile(listPath.c_str(), (const unsigned char*)list.data(), list.size())) {
        fprintf(stderr, "galaxy-frames: cannot write the video %s: %s\n", video->name, strerror(errno));
        return 0;
    }
    std::vector<std::string> words = JoinArguments(format, listPath, VideoOutputWord(video), label);
    if (!StartVideo(video, words)) {
        return 0;
    }
    return FinishVideo(video, 1);
}

static std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char here[4096];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

// Removes the chunks' folder and everything in it (it holds no folders).
static void RemoveChunkFolder(const std::string& folder, int keepFinished) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) {
        return;
    }
    std::vector<std::string> names;
    for (struct dirent* entry; (entry = readdir(listing));) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(listing);
    for (const std::string& name : names) {
        // A finished chunk is named chunk-NNNNNN.*, without the hidden prefix of an unfinished one.
        int finished = name.compare(0, 6, "chunk-") == 0 || name == "record" || name == "renderer";
        if (!keepFinished || !finished) {
            unlink((folder + "/" + name).c_str());
        }
    }
    if (!keepFinished) {
        rmdir(folder.c_str());
    }
}

#ifndef GALAXY_FRAMES_VERSION
#define GALAXY_FRAMES_VERSION "unknown"
#endif

// The label a part's file carries, read with ffprobe; false when it has none.
static bool ReadPartLabel(const std::string& ffprobe, const char* part, PartLabel* label) {
    std::string out;
    if (!RunForOutput(ffprobe,
                      {"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1",
                       std::string("file:") + part},
                      &out)) {
        return false;
    }
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        std::string key = line.substr(0, line.find('='));
        for (char& c : key) {
            c = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
        }
        if (key == "tag:comment" && ParsePartLabel(line.substr(line.find('=') + 1), label)) {
            return true;
        }
    }
    return false;
}

// --join OUT PART...: the parts of one render, each once and in order, joined without encoding.
static int JoinParts(const FramesOptions* options) {
    std::string ffmpeg = FindOnPath("ffmpeg");
    std::string ffprobe = FindOnPath("ffprobe");
    if (ffmpeg.empty() || ffprobe.empty()) {
        fprintf(stderr,
                "galaxy-frames: --join needs ffmpeg and ffprobe, which are not installed; "
                "install them with: sudo apt-get install ffmpeg\n");
        return 1;
    }
    std::vector<PartLabel> labels;
    std::vector<std::string> files;
    for (int i = 0; i < options->joinCount; ++i) {
        const char* part = options->joinParts[i];
        PartLabel label;
        if (access(part, R_OK) != 0) {
            fprintf(stderr, "galaxy-frames: cannot read the part %s: %s\n", part, strerror(errno));
            return 2;
        }
        if (!ReadPartLabel(ffprobe, part, &label)) {
            fprintf(stderr, "galaxy-frames: %s is not a part that galaxy-frames --part made\n", part);
            return 2;
        }
        if (strchr(part, '\n')) {
            fprintf(stderr, "galaxy-frames: the part's name %s holds a line break, which ffmpeg cannot read\n", part);
            return 2;
        }
        const PartLabel& first = labels.empty() ? label : labels[0];
        if (label.version != first.version) {
            fprintf(stderr, "galaxy-frames: %s was made by galaxy-frames %s, and %s by %s\n", part,
                    label.version.c_str(), options->joinParts[0], first.version.c_str());
            return 2;
        }
        if (label.settings != first.settings) {
            fprintf(stderr, "galaxy-frames: %s is of another render (%s) than %s (%s)\n", part, label.settings.c_str(),
                    options->joinParts[0], first.settings.c_str());
            return 2;
        }
        if (label.parts != first.parts) {
            fprintf(stderr, "galaxy-frames: %s is part %d of %d, and %s one of %d\n", part, label.index, label.parts,
                    options->joinParts[0], first.parts);
            return 2;
        }
        if (label.renderer != first.renderer || label.encoder != first.encoder) {
            fprintf(stderr,
                    "galaxy-frames: warning: %s was drawn by %s and encoded by %s, %s by %s and %s; identical "
                    "frames need the same Mesa and ffmpeg\n",
                    part, label.renderer.c_str(), label.encoder.c_str(), options->joinParts[0], first.renderer.c_str(),
                    first.encoder.c_str());
        }
        for (size_t j = 0; j < labels.size(); ++j) {
            if (labels[j].index == label.index) {
                fprintf(stderr, "galaxy-frames: %s and %s are both part %d of %d\n", options->joinParts[j], part,
                        label.index, label.parts);
                return 2;
            }
        }
        if (label.index != (int)labels.size() + 1) {
            fprintf(stderr, "galaxy-frames: part %d of %d is missing before %s, which is part %d\n",
                    (int)labels.size() + 1, label.parts, part, label.index);
            return 2;
        }
        labels.push_back(label);
        files.push_back(AbsolutePath(part));
    }
    if ((int)labels.size() != labels[0].parts) {
        fprintf(stderr, "galaxy-frames: part %d of %d is missing after %s\n", (int)labels.size() + 1, labels[0].parts,
                options->joinParts[options->joinCount - 1]);
        return 2;
    }
    VideoFormat format = FormatOfName(options->join);
    if (format.extension != FormatOfName(options->joinParts[0]).extension) {
        fprintf(stderr, "galaxy-frames: the parts are .%s files, so the joined video must be one too, not %s\n",
                FormatOfName(options->joinParts[0]).extension.c_str(), options->join);
        return 2;
    }
    if (labels[0].settings.find("lossless=1") != std::string::npos) {
        format.kind = kVideoFfv1;
    }
    signal(SIGPIPE, SIG_IGN);
    VideoOutput video;
    if (!PrepareVideoFile(&video, options->join, ffmpeg.c_str())) {
        return 1;
    }
    std::string list = video.folder + "/" + video.temporaryName + ".list";
    int ok = JoinChunks(&video, files, &format, "", list);
    unlink(list.c_str());
    DiscardVideoFile(&video);
    return ok ? 0 : 1;
}

// Whether ffmpeg can write the format into a file of its extension: a one-frame probe in a folder of its own.
static int CanWriteFormat(const std::string& ffmpeg, const VideoFormat* format) {
    const char* temporary = getenv("TMPDIR");
    std::string folderPattern = std::string(temporary && temporary[0] ? temporary : "/tmp") +
                                "/galaxy-frames-probe-XXXXXX";
    std::vector<char> name(folderPattern.begin(), folderPattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        return 1;
    }
    std::string probe = std::string(name.data()) + "/probe." + format->extension;
    std::string out;
    int ok = RunForOutput(ffmpeg, ProbeArguments(format, "file:" + probe), &out);
    struct stat file;
    ok = ok && stat(probe.c_str(), &file) == 0 && file.st_size > 0;
    unlink(probe.c_str());
    rmdir(name.data());
    return ok;
}

// Sets up the chunks' folder: beside the video, hidden and the run's own, or VIDEO.parts/ to resume.
// Fills in the chunks already done. Nonzero when it is ready.
static int PrepareChunkFolder(const FramesOptions* options, const std::string& settings) {
    std::string base = options->video ? AbsolutePath(options->video) : "";
    if (options->resume) {
        s_run.folder = base + ".parts";
    } else if (options->video) {
        size_t slash = base.rfind('/');
        s_run.folder = base.substr(0, slash) + "/.galaxy-frames-" + std::to_string((long)getpid()) + ".parts";
    } else {
        const char* temporary = getenv("TMPDIR");
        std::string pattern = std::string(temporary && temporary[0] ? temporary : "/tmp") + "/galaxy-frames-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) {
            fprintf(stderr, "galaxy-frames: cannot make a temporary folder: %s\n", strerror(errno));
            return 0;
        }
        s_run.folder = name.data();
    }
    if (mkdir(s_run.folder.c_str(), 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "galaxy-frames: cannot make the folder %s: %s\n", s_run.folder.c_str(), strerror(errno));
        return 0;
    }
    s_run.done.assign((size_t)s_run.plan.count, 0);
    if (!options->resume) {
        return 1;
    }
    s_run.record = s_run.folder + "/record";
    // The pictures and the hashes are the chunks' files too.
    std::string header = RecordHeader(GALAXY_FRAMES_VERSION, settings + std::string(" out=") +
                                                                 (options->outDir ? options->outDir : "") +
                                                                 " hash=" + std::to_string(options->hash));
    std::vector<std::string> digests;
    struct stat status;
    int had = stat(s_run.record.c_str(), &status) == 0;
    if (!ReadRecord(s_run.record, header, s_run.plan.count, &digests)) {
        if (had) {
            fprintf(stderr, "galaxy-frames: %s is of another version or other settings; rendering afresh\n",
                    s_run.folder.c_str());
        }
        RemoveChunkFolder(s_run.folder, 0);
        if (mkdir(s_run.folder.c_str(), 0777) != 0 && errno != EEXIST) {
            fprintf(stderr, "galaxy-frames: cannot make the folder %s: %s\n", s_run.folder.c_str(), strerror(errno));
            return 0;
        }
        if (!WriteWholeText(s_run.record, header + "\n")) {
            fprintf(stderr, "galaxy-frames: cannot write %s: %s\n", s_run.record.c_str(), strerror(errno));
            return 0;
        }
        return 1;
    }
    std::string kept = header + "\n";
    int reused = 0;
    for (int chunk = 0; chunk < s_run.plan.count; ++chunk) {
        if (digests[(size_t)chunk].empty()) {
            continue;
        }
        std::string digest;
        if (DigestFiles(ChunkFiles(chunk), &digest) && digest == digests[(size_t)chunk]) {
            s_run.done[(size_t)chunk] = 1;
            kept += "chunk " + std::to_string(chunk) + " " + digest + "\n";
            ++reused;
        } else {
            fprintf(stderr, "galaxy-frames: chunk %d in %s is damaged or missing; rendering it again\n", chunk + 1,
                    s_run.folder.c_str());
        }
    }
    if (!WriteWholeText(s_run.record, kept)) {
        fprintf(stderr, "galaxy-frames: cannot write %s: %s\n", s_run.record.c_str(), strerror(errno));
        return 0;
    }
    if (reused) {
        fprintf(stderr, "galaxy-frames: resuming with %d of %d chunks done\n", reused, s_run.plan.count);
    }
    return 1;
}

// The jobs the cores and memory allow, when --jobs does not say.
static int DefaultJobs(const FramesOptions* options, int todo) {
    int jobs = DefaultJobsForCores(AllowedCores());
    double memory = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGE_SIZE);
    const char* test = getenv("GALAXY_FRAMES_TEST_MEMORY_BYTES");
    if (test && test[0]) {
        memory = atof(test);
    }
    // Half the memory at most, since other programs have the rest.
    while (jobs > 1 && jobs * WorkerMemoryBytes(options, kReadBackRing, todo > jobs ? 2 : 1) > memory / 2) {
        --jobs;
    }
    return jobs < todo ? jobs : todo > 0 ? todo : 1;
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
    if (options.join) {
        return JoinParts(&options);
    }
    int worker = options.workerChunks != nullptr;
    s_run.options = options;
    if (options.video) {
        s_run.format = ChooseVideoFormat(&options);
    }
    int gif = options.video && s_run.format.kind == kVideoGif;
    s_run.plan = PlanChunks(&options, !options.video ? 0
                                      : gif          ? options.frames / options.every
                                                     : s_run.format.chunkFrames);
    char settings[512];
    DescribeRenderSettings(&options, settings, sizeof settings);
    // Everything that can be found missing is found before the first frame.
    s_run.ffmpeg = options.video ? FindOnPath("ffmpeg") : "";
    if (options.video && s_run.ffmpeg.empty()) {
        fprintf(stderr,
                "galaxy-frames: --video needs ffmpeg, which is not installed; "
                "install it with: sudo apt-get install ffmpeg\n");
        return 1;
    }
    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = NoteStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    // A broken pipe to ffmpeg is reported from the write, not by dying.
    signal(SIGPIPE, SIG_IGN);
    if (worker) {
        // The coordinator checked everything; the worker renders its chunks and reports them.
        s_run.folder = options.workerFolder ? options.workerFolder : ".";
        s_run.reportFd = options.workerReport;
        // The report is this process's alone: its ffmpeg must not hold it open.
        fcntl(s_run.reportFd, F_SETFD, FD_CLOEXEC);
        int jobs = options.jobs > 0 ? options.jobs : 1;
        int share = AllowedCores() / jobs > 1 ? AllowedCores() / jobs : 1;
        if (!options.threads) {
            int threads = (share + 1) / 4;
            s_run.options.threads = threads < 1 ? 1 : threads > kMaxDefaultThreads ? kMaxDefaultThreads : threads;
        }
        s_run.done.assign((size_t)s_run.plan.count, 0);
        StartProgress(&s_run.progress, kProgressNone, 0);
        std::vector<int> chunks = ParseChunkList(options.workerChunks);
        int ok = RenderChunks(chunks);
        return s_stopSignal ? 128 + s_stopSignal : ok ? 0 : 1;
    }
    if (options.video && s_run.format.kind == kVideoH264In && !CanWriteFormat(s_run.ffmpeg, &s_run.format)) {
        fprintf(stderr, "galaxy-frames: ffmpeg cannot write a video into a .%s file; use .mp4, .webm, .gif or .mkv\n",
                s_run.format.extension.c_str());
        return 2;
    }
    std::vector<int> wanted;
    int firstChunk = 0, endChunk = s_run.plan.count;
    if (options.partCount) {
        PartChunks(s_run.plan.count, options.partIndex, options.partCount, &firstChunk, &endChunk);
        if (firstChunk == endChunk) {
            fprintf(stderr,
                    "galaxy-frames: the render has %d chunk%s of %d frames, too few for %d parts (try --part I/%d or "
                    "fewer) (try --help)\n",
                    s_run.plan.count, s_run.plan.count == 1 ? "" : "s", s_run.plan.chunkFrames, options.partCount,
                    s_run.plan.count);
            return 2;
        }
    }
    int jobs = options.jobs ? options.jobs : DefaultJobs(&options, endChunk - firstChunk);
    // No more workers than chunks, and a GIF's two passes are one process's.
    jobs = gif ? 1 : jobs < endChunk - firstChunk ? jobs : endChunk - firstChunk;
    if (!FitsInMemory(&options, kReadBackRing, jobs, endChunk - firstChunk > jobs ? 2 : 1)) {
        return 1;
    }
    if (options.outDir && !PrepareOutFolder(options.outDir)) {
        return 1;
    }
    VideoOutput final;
    if (options.video && !gif && !PrepareVideoFile(&final, options.video, s_run.ffmpeg.c_str())) {
        return 1;
    }
    if (!PrepareChunkFolder(&options, settings)) {
        DiscardVideoFile(&final);
        return 1;
    }
    std::vector<int> todo;
    int framesLeft = 0;
    for (int chunk = firstChunk; chunk < endChunk; ++chunk) {
        if (!s_run.done[(size_t)chunk]) {
            todo.push_back(chunk);
            framesLeft += ChunkLastFrame(&s_run.plan, &options, chunk) - ChunkFirstFrame(&s_run.plan, &options, chunk) +
                          1;
        }
    }
    s_run.hashesShown = firstChunk;
    StartProgress(&s_run.progress, ChooseProgressMode(isatty(2), options.quiet, options.progress),
                  gif ? 2 * options.frames : framesLeft);
    ShowReadyHashes();
    int ok = 1;
    if (gif) {
        s_run.palette = s_run.folder + "/palette.png";
        s_run.gifPass = 1;
        ok = RenderChunks({0});
        s_run.gifPass = 2;
        ok = ok && RenderChunks({0});
    } else if (jobs > (int)todo.size() ? todo.size() > 1 : jobs > 1) {
        ok = RunWorkers(argc, argv, todo, jobs < (int)todo.size() ? jobs : (int)todo.size());
    } else if (!todo.empty()) {
        ok = RenderChunks(todo);
    }
    EndProgress(&s_run.progress);
    ok = ok && !s_stopSignal && !s_run.failedHashes;
    if (ok && options.video && !gif) {
        std::vector<std::string> files;
        for (int chunk = firstChunk; chunk < endChunk; ++chunk) {
            files.push_back(ChunkVideoPath(chunk));
        }
        std::string label;
        if (options.partCount) {
            PartLabel part;
            part.index = options.partIndex;
            part.parts = options.partCount;
            part.version = GALAXY_FRAMES_VERSION;
            part.settings = settings;
            part.renderer = ReadWholeText(s_run.folder + "/renderer");
            part.encoder = EncoderVersion(s_run.ffmpeg);
            label = FormatPartLabel(&part);
        }
        ok = JoinChunks(&final, files, &s_run.format, label, s_run.folder + "/chunks.txt");
    }
    DiscardVideoFile(&final);
    int stopped = s_stopSignal;
    // An interrupted run to be resumed keeps its finished chunks; anything else leaves nothing.
    RemoveChunkFolder(s_run.folder, options.resume && !ok);
    if (stopped) {
        fprintf(stderr, "galaxy-frames: stopped by %s; %s\n", stopped == SIGINT ? "SIGINT" : "SIGTERM",
                options.resume ? "the finished chunks are kept for --resume, the unfinished files removed"
                               : "the unfinished files are removed");
        return 128 + stopped;
    }
    return ok ? 0 : 1;
}
