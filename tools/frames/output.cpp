// The kept frames' way out beside the drawing: read-back buffers, PNG encoders naming files in frame order, ffmpeg.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/frames/frames.h"

struct FrameSlot {
    std::vector<unsigned char> pixels;
    int frame;
    int uses;  // the encoder and the video feeder that have still to read it
};

// A submitted PNG not yet under its own name. Names are given in submission order, so a file finished
// early waits, complete under its temporary name, for the ones before it.
struct PendingName {
    int frame;
    int written;
};

static FramesOptions s_options;
static std::mutex s_lock;
static std::condition_variable s_changed;
static std::vector<FrameSlot> s_slots;
static std::deque<int> s_freeSlots;
static std::deque<int> s_toEncode;
static std::deque<int> s_toVideo;
static std::deque<PendingName> s_toName;
static std::vector<std::thread> s_threads;
static int s_stopping = 0;
static int s_failed = 0;
static int s_videoPipe = -1;
static pid_t s_videoProcess = -1;
static int s_videoErrors = -1;  // what ffmpeg wrote to its standard error
static std::string s_ffmpeg;
static std::string s_videoFolder;
static std::string s_videoTemporaryName;  // in the video's folder; empty when there is none

int DefaultEncoderThreads() {
    int cores = 1;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = CPU_COUNT(&allowed);
    }
    int threads = (cores + 1) / 4;
    return threads < 1 ? 1 : threads > kMaxDefaultThreads ? kMaxDefaultThreads : threads;
}

static std::string FramePath(int frame, int temporary) {
    char name[64];
    FrameFileName(name, sizeof name, frame, s_options.frames);
    // Hidden, and not ending in .png, so that nothing reading the folder mistakes it for a frame.
    return std::string(s_options.outDir) + (temporary ? "/." : "/") + name + (temporary ? ".part" : "");
}

// The first failure is the one reported; everything waiting wakes up to stop. Called with the lock held.
static void FailOutput(const std::string& reason) {
    if (!s_failed) {
        s_failed = 1;
        fprintf(stderr, "galaxy-frames: %s\n", reason.c_str());
    }
    s_changed.notify_all();
}

static void ReleaseSlot(int slot) {
    if (--s_slots[(size_t)slot].uses == 0) {
        s_freeSlots.push_back(slot);
        s_changed.notify_all();
    }
}

static void NameWrittenFrames() {
    while (!s_failed && !s_toName.empty() && s_toName.front().written) {
        int frame = s_toName.front().frame;
        std::string temporary = FramePath(frame, 1);
        std::string final = FramePath(frame, 0);
        if (rename(temporary.c_str(), final.c_str()) != 0) {
            FailOutput("cannot write " + final + ": " + strerror(errno));
            return;
        }
        s_toName.pop_front();
    }
}

// The next slot of a thread's queue, waiting for one; -1 when the thread is to stop: at once after a
// failure, or once the queue is empty at the end. Called with the lock held.
static int NextJob(std::deque<int>* queue, std::unique_lock<std::mutex>* hold) {
    while (!s_failed && !s_stopping && queue->empty()) {
        s_changed.wait(*hold);
    }
    if (s_failed || queue->empty()) {
        return -1;
    }
    int slot = queue->front();
    queue->pop_front();
    return slot;
}

void DescribeFrameLoad(const FramesOptions* options, char* text, size_t textSize) {
    int encoders = options->outDir ? (options->threads ? options->threads : DefaultEncoderThreads()) : 0;
    snprintf(text, textSize, "%dx%d frames with %d encoder thread%s", options->width, options->height, encoders,
             encoders == 1 ? "" : "s");
}

static std::string OutOfMemory(const char* what) {
    char load[128];
    DescribeFrameLoad(&s_options, load, sizeof load);
    return std::string(what) + " for " + load + "; try fewer --threads or a smaller --size";
}

// A thread's work, ending the output with one line when memory or a thread runs out, instead of the program.
static void RunGuarded(void (*work)()) {
    try {
        work();
    } catch (const std::bad_alloc&) {
        std::lock_guard<std::mutex> hold(s_lock);
        FailOutput(OutOfMemory("out of memory"));
    } catch (const std::system_error& error) {
        std::lock_guard<std::mutex> hold(s_lock);
        FailOutput(OutOfMemory((std::string("cannot go on (") + error.what() + ")").c_str()));
    }
}

static void EncodeFrames() {
    std::vector<unsigned char> png;
    std::unique_lock<std::mutex> hold(s_lock);
    for (int slot; (slot = NextJob(&s_toEncode, &hold)) >= 0;) {
        int frame = s_slots[(size_t)slot].frame;
        hold.unlock();
        int encoded = EncodeFramePng(s_slots[(size_t)slot].pixels.data(), s_options.width, s_options.height,
                                     kFrameBgra, &png);
        hold.lock();
        ReleaseSlot(slot);
        if (!encoded) {
            FailOutput("cannot encode " + FramePath(frame, 0));
            continue;
        }
        hold.unlock();
        std::string temporary = FramePath(frame, 1);
        int written = WriteWholeFile(temporary.c_str(), png.data(), png.size());
        int reason = errno;
        if (!written) {
            unlink(temporary.c_str());
        }
        hold.lock();
        if (!written) {
            FailOutput("cannot write " + FramePath(frame, 0) + ": " + strerror(reason));
            continue;
        }
        for (PendingName& pending : s_toName) {
            if (pending.frame == frame) {
                pending.written = 1;
            }
        }
        NameWrittenFrames();
    }
}

static int SendVideoFrame(const unsigned char* pixels, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        ssize_t written = write(s_videoPipe, pixels + sent, size - sent);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return 0;
        }
        sent += (size_t)written;
    }
    return 1;
}

static void FeedVideo() {
    size_t size = (size_t)s_options.width * (size_t)s_options.height * 4;
    std::unique_lock<std::mutex> hold(s_lock);
    for (int slot; (slot = NextJob(&s_toVideo, &hold)) >= 0;) {
        hold.unlock();
        int sent = SendVideoFrame(s_slots[(size_t)slot].pixels.data(), size);
        hold.lock();
        ReleaseSlot(slot);
        if (!sent) {
            FailOutput("ffmpeg stopped taking frames");
        }
    }
}

// The part of a video's name that names its format, for ffmpeg to choose the muxer from: letters and digits
// after the last dot. Empty when there is none.
static std::string VideoExtension(const char* video) {
    const char* base = strrchr(video, '/');
    base = base ? base + 1 : video;
    const char* dot = strrchr(base, '.');
    if (!dot || !dot[1]) {
        return "";
    }
    for (const char* c = dot + 1; *c; ++c) {
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) {
            return "";
        }
    }
    return dot + 1;
}

int VideoNameHasFormat(const char* video) { return !VideoExtension(video).empty(); }

static std::string VideoTemporaryPath() { return s_videoFolder + "/" + s_videoTemporaryName; }

int PrepareVideoFile(const char* video, const char* ffmpeg) {
    s_ffmpeg = ffmpeg;
    const char* slash = strrchr(video, '/');
    s_videoFolder = slash ? std::string(video, (size_t)(slash - video)) : std::string(".");
    if (s_videoFolder.empty()) {
        s_videoFolder = "/";
    }
    struct stat status;
    if (stat(video, &status) == 0 && S_ISDIR(status.st_mode)) {
        fprintf(stderr, "galaxy-frames: cannot write the video %s: %s\n", video, strerror(EISDIR));
        return 0;
    }
    // ffmpeg writes a hidden name of its own beside the video, which takes the video's name only once it
    // is whole: an old file of that name stays as it was until then. The name is ours alone, so ffmpeg can
    // read neither an option nor a pattern into it, and it keeps the extension that tells the format.
    char name[96];
    snprintf(name, sizeof name, ".galaxy-frames-%ld.part.%s", (long)getpid(), VideoExtension(video).c_str());
    s_videoTemporaryName = name;
    int file = open(VideoTemporaryPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        fprintf(stderr, "galaxy-frames: cannot write the video %s: %s\n", video, strerror(errno));
        s_videoTemporaryName.clear();
        return 0;
    }
    close(file);
    return 1;
}

void DiscardVideoFile() {
    if (!s_videoTemporaryName.empty()) {
        unlink(VideoTemporaryPath().c_str());
        s_videoTemporaryName.clear();
    }
}

static int StartVideo(int width, int height) {
    char size[32];
    snprintf(size, sizeof size, "%dx%d", width, height);
    int ends[2];
    s_videoErrors = memfd_create("ffmpeg-errors", MFD_CLOEXEC);
    if (s_videoErrors < 0 || pipe2(ends, O_CLOEXEC) != 0) {
        fprintf(stderr, "galaxy-frames: cannot start ffmpeg: %s\n", strerror(errno));
        return 0;
    }
#ifdef F_SETPIPE_SZ
    // A frame in fewer, larger pieces: the default 64 KiB pipe wakes ffmpeg over a hundred times a frame.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
#endif
    // Frames arrive bottom row first in GL's BGRA; H.264 in 4:2:0 needs even sides. The veryfast
    // preset encodes these dark frames about twice as fast as the default, into files no larger.
    const char* filter = width % 2 || height % 2 ? "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2" : "vflip";
    std::string output = "file:" + s_videoTemporaryName;
    const char* arguments[] = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "rawvideo",
                               "-pixel_format", "bgra", "-video_size", size, "-framerate", "60", "-i", "pipe:0",
                               "-vf", filter, "-pix_fmt", "yuv420p", "-preset", "veryfast", output.c_str(),
                               nullptr};
    // Spawned, not forked: this process has threads already (Mesa's), and a forked child may only call
    // what is safe in a signal handler. ffmpeg runs in the video's folder, in a process group of its own,
    // so that a Ctrl-C reaches this program alone, which then stops it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, s_videoErrors, 2);
    posix_spawn_file_actions_addchdir_np(&actions, s_videoFolder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t child = -1;
    int failed = posix_spawn(&child, s_ffmpeg.c_str(), &actions, &attributes, (char* const*)arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (failed) {
        fprintf(stderr, "galaxy-frames: cannot run ffmpeg: %s\n", strerror(failed));
        close(ends[1]);
        return 0;
    }
    s_videoPipe = ends[1];
    s_videoProcess = child;
    return 1;
}

// The last line ffmpeg wrote to its standard error; empty when it wrote none.
static std::string LastVideoError() {
    std::string text;
    char buffer[4096];
    if (lseek(s_videoErrors, 0, SEEK_SET) == 0) {
        for (ssize_t got; (got = read(s_videoErrors, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, (size_t)got);
            if (text.size() > (1u << 16)) {
                text.erase(0, text.size() - 4096);
            }
        }
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    size_t start = text.find_last_of("\r\n");
    return start == std::string::npos ? text : text.substr(start + 1);
}

// Ends ffmpeg: with its input closed it finishes the file, which then takes the video's name. After a
// failure it is stopped and the unfinished file removed. ffmpeg's status alone says too little: it exits
// with 0 when it could not write the end of the file to a full disk, so anything it says is a failure.
static int FinishVideo(int keep) {
    if (s_videoProcess < 0) {
        DiscardVideoFile();
        return 1;
    }
    if (!keep) {
        kill(s_videoProcess, SIGKILL);
    }
    close(s_videoPipe);
    s_videoPipe = -1;
    int status = 0;
    while (waitpid(s_videoProcess, &status, 0) < 0 && errno == EINTR) {
    }
    s_videoProcess = -1;
    std::string said = LastVideoError();
    // ffmpeg's words name the hidden file it wrote: the user knows it by the video's name.
    std::string hidden = "file:" + s_videoTemporaryName;
    for (size_t at; (at = said.find(hidden)) != std::string::npos;) {
        said.replace(at, hidden.size(), s_options.video);
    }
    close(s_videoErrors);
    s_videoErrors = -1;
    struct stat file;
    int made = WIFEXITED(status) && WEXITSTATUS(status) == 0 && said.empty() &&
               stat(VideoTemporaryPath().c_str(), &file) == 0 && file.st_size > 0;
    if (keep && !made) {
        fprintf(stderr, "galaxy-frames: ffmpeg could not make %s%s%s\n", s_options.video, said.empty() ? "" : ": ",
                said.c_str());
    } else if (!keep && WIFEXITED(status) && !said.empty()) {
        fprintf(stderr, "galaxy-frames: ffmpeg: %s\n", said.c_str());
    }
    if (keep && made && rename(VideoTemporaryPath().c_str(), s_options.video) != 0) {
        fprintf(stderr, "galaxy-frames: cannot write the video %s: %s\n", s_options.video, strerror(errno));
        made = 0;
    }
    if (keep && made) {
        s_videoTemporaryName.clear();
    }
    DiscardVideoFile();
    return keep && made;
}

double FrameMemoryBytes(const FramesOptions* options, int ring) {
    double frame = 4.0 * options->width * options->height;
    int output = options->outDir || options->video;
    int encoders = options->outDir ? (options->threads ? options->threads : DefaultEncoderThreads()) : 0;
    // GL's colour and depth buffers: the context's own and, when frames are kept, the ring's.
    double gl = 2 * frame * (output ? ring + 1 : 1);
    double slots = output ? frame * ((encoders ? encoders : 1) + 2) : 0;
    return gl + slots + encoders * (double)(1 << 20);
}

int StartFrameOutput(const FramesOptions* options) {
    s_options = *options;
    s_stopping = 0;
    s_failed = 0;
    int encoders = options->outDir ? (options->threads ? options->threads : DefaultEncoderThreads()) : 0;
    // Two buffers beyond one per reader: one being read back while another waits for a free reader.
    s_slots.assign((size_t)(encoders ? encoders : 1) + 2, FrameSlot());
    s_freeSlots.clear();
    for (size_t i = 0; i < s_slots.size(); ++i) {
        s_freeSlots.push_back((int)i);
    }
    if (options->video && !StartVideo(options->width, options->height)) {
        return 0;
    }
    try {
        for (int i = 0; i < encoders; ++i) {
            s_threads.emplace_back(RunGuarded, EncodeFrames);
        }
        if (options->video) {
            s_threads.emplace_back(RunGuarded, FeedVideo);
        }
    } catch (const std::system_error& error) {
        fprintf(stderr, "galaxy-frames: %s\n", OutOfMemory((std::string("cannot start a thread (") +
                                                             error.code().message() + ")").c_str()).c_str());
        return 0;
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "galaxy-frames: %s\n", OutOfMemory("out of memory").c_str());
        return 0;
    }
    return 1;
}

int TakeFrameSlot() {
    std::unique_lock<std::mutex> hold(s_lock);
    while (!s_failed && s_freeSlots.empty()) {
        s_changed.wait(hold);
    }
    if (s_failed) {
        return -1;
    }
    int slot = s_freeSlots.front();
    s_freeSlots.pop_front();
    hold.unlock();
    // Allocated on first use, so that a short run holds only the buffers it needs.
    try {
        s_slots[(size_t)slot].pixels.resize((size_t)s_options.width * (size_t)s_options.height * 4);
    } catch (const std::bad_alloc&) {
        hold.lock();
        FailOutput(OutOfMemory("out of memory"));
        return -1;
    }
    return slot;
}

unsigned char* FrameSlotPixels(int slot) { return s_slots[(size_t)slot].pixels.data(); }

void SubmitFrameSlot(int slot, int frame) {
    std::lock_guard<std::mutex> hold(s_lock);
    FrameSlot* taken = &s_slots[(size_t)slot];
    taken->frame = frame;
    taken->uses = (s_options.outDir ? 1 : 0) + (s_options.video ? 1 : 0);
    if (s_options.outDir) {
        s_toEncode.push_back(slot);
        s_toName.push_back(PendingName{frame, 0});
    }
    if (s_options.video) {
        s_toVideo.push_back(slot);
    }
    s_changed.notify_all();
}

int FinishFrameOutput(int drawn) {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        s_stopping = 1;
        if (!drawn) {
            s_failed = 1;
        }
        s_changed.notify_all();
    }
    for (std::thread& thread : s_threads) {
        thread.join();
    }
    s_threads.clear();
    // A failure leaves no unfinished file behind, and none of the frames after it under its name.
    for (const PendingName& pending : s_toName) {
        unlink(FramePath(pending.frame, 1).c_str());
    }
    s_toName.clear();
    s_toEncode.clear();
    s_toVideo.clear();
    int ok = FinishVideo(!s_failed);
    s_slots.clear();
    return ok && !s_failed;
}
