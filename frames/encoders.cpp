// The kept frames' way out beside the drawing: read-back buffers, PNG encoders naming files in frame order, ffmpeg.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <string>
#include <system_error>

#include "frames/encoders.h"

#include "frames/files.h"
#include "frames/png_coder.h"

static std::string FramePath(const FrameOutput* output, int frame, int temporary) {
    char name[64];
    FrameFileName(name, sizeof name, frame, output->options.frames);
    // In the run's hidden folder, so that nothing reading the folder mistakes it for a frame, and a run that
    // is killed leaves it where the next run can tell whose it is.
    return (temporary ? output->temporaryFolder : std::string(output->options.outDir)) + "/" + name;
}

// The first failure is the one reported; everything waiting wakes up to stop. Called with the lock held.
static void FailOutput(FrameOutput* output, const std::string& reason) {
    if (!output->failed) {
        output->failed = 1;
        fprintf(stderr, "galaxy-frames: %s\n", reason.c_str());
    }
    output->changed.notify_all();
}

static void ReleaseSlot(FrameOutput* output, int slot) {
    if (--output->slots[(size_t)slot].uses == 0) {
        output->freeSlots.push_back(slot);
        output->changed.notify_all();
    }
}

static void NameWrittenFrames(FrameOutput* output) {
    while (!output->failed && !output->toName.empty() && output->toName.front().written) {
        int frame = output->toName.front().frame;
        std::string temporary = FramePath(output, frame, 1);
        std::string final = FramePath(output, frame, 0);
        if (rename(temporary.c_str(), final.c_str()) != 0) {
            FailOutput(output, "cannot write " + final + ": " + strerror(errno));
            return;
        }
        output->toName.pop_front();
    }
}

// The next slot of a thread's queue, waiting for one; -1 when the thread is to stop: at once after a
// failure, or once the queue is empty at the end. Called with the lock held.
static int NextJob(FrameOutput* output, std::deque<int>* queue, std::unique_lock<std::mutex>* hold) {
    while (!output->failed && !output->stopping && queue->empty()) {
        output->changed.wait(*hold);
    }
    if (output->failed || queue->empty()) {
        return -1;
    }
    int slot = queue->front();
    queue->pop_front();
    return slot;
}

static std::string OutOfMemory(const FrameOutput* output, const char* what) {
    char load[128];
    DescribeFrameLoad(&output->options, load, sizeof load);
    return std::string(what) + " for " + load + "; try fewer --threads or a smaller --size";
}

// A thread's work, ending the output with one line when memory or a thread runs out, instead of the program.
static void RunGuarded(void (*work)(FrameOutput*), FrameOutput* output) {
    try {
        work(output);
    } catch (const std::bad_alloc&) {
        std::lock_guard<std::mutex> hold(output->lock);
        FailOutput(output, OutOfMemory(output, "out of memory"));
    } catch (const std::system_error& error) {
        std::lock_guard<std::mutex> hold(output->lock);
        FailOutput(output, OutOfMemory(output, (std::string("cannot go on (") + error.what() + ")").c_str()));
    }
}

static void EncodeFrames(FrameOutput* output) {
    std::vector<unsigned char> png;
    std::unique_lock<std::mutex> hold(output->lock);
    for (int slot; (slot = NextJob(output, &output->toEncode, &hold)) >= 0;) {
        int frame = output->slots[(size_t)slot].frame;
        hold.unlock();
        int encoded = EncodeFramePng(output->slots[(size_t)slot].pixels.data(), output->options.width,
                                     output->options.height, kFrameBgra, &png);
        hold.lock();
        ReleaseSlot(output, slot);
        if (!encoded) {
            FailOutput(output, "cannot encode " + FramePath(output, frame, 0));
            continue;
        }
        hold.unlock();
        std::string temporary = FramePath(output, frame, 1);
        int written = WriteWholeFile(temporary.c_str(), png.data(), png.size());
        int reason = errno;
        if (!written) {
            unlink(temporary.c_str());
        }
        hold.lock();
        if (!written) {
            FailOutput(output, "cannot write " + FramePath(output, frame, 0) + ": " + strerror(reason));
            continue;
        }
        for (PendingName& pending : output->toName) {
            if (pending.frame == frame) {
                pending.written = 1;
            }
        }
        NameWrittenFrames(output);
    }
}

static void FeedVideo(FrameOutput* output) {
    size_t size = (size_t)output->options.width * (size_t)output->options.height * 4;
    std::unique_lock<std::mutex> hold(output->lock);
    for (int slot; (slot = NextJob(output, &output->toVideo, &hold)) >= 0;) {
        hold.unlock();
        int sent = SendVideoFrame(&output->video, output->slots[(size_t)slot].pixels.data(), size);
        hold.lock();
        ReleaseSlot(output, slot);
        if (!sent) {
            FailOutput(output, "ffmpeg stopped taking frames");
        }
    }
}

double FrameMemoryBytes(const FramesOptions* options, int ring) {
    double frame = 4.0 * options->width * options->height;
    int output = options->outDir || options->video;
    int encoders = EncoderThreads(options);
    // GL's colour and depth buffers: the context's own and, when frames are kept, the ring's.
    double gl = 2 * frame * (output ? ring + 1 : 1);
    double slots = output ? frame * ((encoders ? encoders : 1) + 2) : 0;
    return gl + slots + encoders * (double)(1 << 20);
}

int StartFrameOutput(FrameOutput* output, const FramesOptions* options) {
    output->options = *options;
    output->stopping = 0;
    output->failed = 0;
    int encoders = EncoderThreads(options);
    // Two buffers beyond one per reader: one being read back while another waits for a free reader.
    output->slots.assign((size_t)(encoders ? encoders : 1) + 2, FrameSlot());
    output->freeSlots.clear();
    for (size_t i = 0; i < output->slots.size(); ++i) {
        output->freeSlots.push_back((int)i);
    }
    if (options->video && !StartVideo(&output->video, output->videoWords)) {
        return 0;
    }
    try {
        for (int i = 0; i < encoders; ++i) {
            output->threads.emplace_back(RunGuarded, EncodeFrames, output);
        }
        if (options->video) {
            output->threads.emplace_back(RunGuarded, FeedVideo, output);
        }
    } catch (const std::system_error& error) {
        fprintf(stderr, "galaxy-frames: %s\n",
                OutOfMemory(output, (std::string("cannot start a thread (") + error.code().message() + ")").c_str())
                    .c_str());
        return 0;
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "galaxy-frames: %s\n", OutOfMemory(output, "out of memory").c_str());
        return 0;
    }
    return 1;
}

int TakeFrameSlot(FrameOutput* output) {
    std::unique_lock<std::mutex> hold(output->lock);
    while (!output->failed && output->freeSlots.empty()) {
        output->changed.wait(hold);
    }
    if (output->failed) {
        return -1;
    }
    int slot = output->freeSlots.front();
    output->freeSlots.pop_front();
    hold.unlock();
    // Allocated on first use, so that a short run holds only the buffers it needs.
    try {
        output->slots[(size_t)slot].pixels.resize((size_t)output->options.width * (size_t)output->options.height * 4);
    } catch (const std::bad_alloc&) {
        hold.lock();
        FailOutput(output, OutOfMemory(output, "out of memory"));
        return -1;
    }
    return slot;
}

unsigned char* FrameSlotPixels(FrameOutput* output, int slot) { return output->slots[(size_t)slot].pixels.data(); }

void SubmitFrameSlot(FrameOutput* output, int slot, int frame) {
    std::lock_guard<std::mutex> hold(output->lock);
    FrameSlot* taken = &output->slots[(size_t)slot];
    taken->frame = frame;
    taken->uses = (output->options.outDir ? 1 : 0) + (output->options.video ? 1 : 0);
    if (output->options.outDir) {
        output->toEncode.push_back(slot);
        output->toName.push_back(PendingName{frame, 0});
    }
    if (output->options.video) {
        output->toVideo.push_back(slot);
    }
    output->changed.notify_all();
}

int FinishFrameOutput(FrameOutput* output, bool drawn, VideoOutput* finishing) {
    {
        std::lock_guard<std::mutex> hold(output->lock);
        output->stopping = 1;
        if (!drawn) {
            output->failed = 1;
        }
        output->changed.notify_all();
    }
    for (std::thread& thread : output->threads) {
        thread.join();
    }
    output->threads.clear();
    // A failure leaves no unfinished file behind, and none of the frames after it under its name.
    for (const PendingName& pending : output->toName) {
        unlink(FramePath(output, pending.frame, 1).c_str());
    }
    output->toName.clear();
    output->toEncode.clear();
    output->toVideo.clear();
    output->slots.clear();
    if (finishing && !output->failed && output->video.process >= 0) {
        // ffmpeg finishes the file from the frames it has, while the caller goes on; FinishVideo waits for it.
        close(output->video.pipe);
        output->video.pipe = -1;
        *finishing = output->video;
        output->video.process = -1;
        output->video.errors = -1;
        output->video.temporaryName.clear();
        return 1;
    }
    int ok = FinishVideo(&output->video, !output->failed);
    return ok && !output->failed;
}
