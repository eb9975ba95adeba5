// The kept frames' way out beside the drawing: read-back buffers, PNG encoders naming files in frame order, ffmpeg.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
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

static int StartVideo(const char* file, int width, int height) {
    char size[32];
    snprintf(size, sizeof size, "%dx%d", width, height);
    int ends[2];
    if (pipe(ends) != 0) {
        fprintf(stderr, "galaxy-frames: cannot start ffmpeg: %s\n", strerror(errno));
        return 0;
    }
#ifdef F_SETPIPE_SZ
    // A frame in fewer, larger pieces: the default 64 KiB pipe wakes ffmpeg over a hundred times a frame.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
#endif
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
        // Frames arrive bottom row first in GL's BGRA; H.264 in 4:2:0 needs even sides. The veryfast
        // preset encodes these dark frames about twice as fast as the default, into files no larger.
        const char* filter = width % 2 || height % 2 ? "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2" : "vflip";
        const char* arguments[] = {"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pixel_format", "bgra",
                                   "-video_size", size, "-framerate", "60", "-i", "-", "-vf", filter,
                                   "-pix_fmt", "yuv420p", "-preset", "veryfast", file, nullptr};
        execvp("ffmpeg", (char* const*)arguments);
        fprintf(stderr, "galaxy-frames: cannot run ffmpeg: %s\n", strerror(errno));
        _exit(127);
    }
    close(ends[0]);
    s_videoPipe = ends[1];
    s_videoProcess = child;
    return 1;
}

// Ends ffmpeg: with its input closed it finishes the file; after a failure it is stopped and the
// unfinished file removed.
static int FinishVideo(int keep) {
    if (s_videoProcess < 0) {
        return 1;
    }
    if (!keep) {
        kill(s_videoProcess, SIGKILL);
    }
    close(s_videoPipe);
    s_videoPipe = -1;
    int status = 0;
    waitpid(s_videoProcess, &status, 0);
    s_videoProcess = -1;
    int made = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (keep && !made) {
        fprintf(stderr, "galaxy-frames: ffmpeg could not make %s\n", s_options.video);
    }
    struct stat file;
    if ((!keep || !made) && stat(s_options.video, &file) == 0 && S_ISREG(file.st_mode)) {
        unlink(s_options.video);
    }
    return keep && made;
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
    // ffmpeg is started before any thread, so that the fork copies only the thread that draws.
    if (options->video && !StartVideo(options->video, options->width, options->height)) {
        return 0;
    }
    for (int i = 0; i < encoders; ++i) {
        s_threads.emplace_back(EncodeFrames);
    }
    if (options->video) {
        s_threads.emplace_back(FeedVideo);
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
    s_slots[(size_t)slot].pixels.resize((size_t)s_options.width * (size_t)s_options.height * 4);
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
