// The way out of the kept frames, run beside the drawing: a fixed set of read-back buffers, PNG encoder
// threads that write each file under a temporary name and rename it in frame order, and a thread that
// feeds ffmpeg.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frames/options.h"
#include "frames/video.h"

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

// The output of one run, shared by the threads under `lock`.
struct FrameOutput {
    FramesOptions options;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<FrameSlot> slots;
    std::deque<int> freeSlots;
    std::deque<int> toEncode;
    std::deque<int> toVideo;
    std::deque<PendingName> toName;
    std::vector<std::thread> threads;
    int stopping = 0;
    int failed = 0;
    std::string temporaryFolder;          // where each PNG file is written before it takes its name
    VideoOutput video;                    // prepared by PrepareVideoFile before the output starts
    std::vector<std::string> videoWords;  // ffmpeg's command line for it
};

// The memory a run holds at most: GL's buffers (a ring of `ring` when frames are kept) and the output's:
// (threads + 2) buffers of 4 * width * height bytes, and a block's worth of the coder's tokens per
// encoder thread.
double FrameMemoryBytes(const FramesOptions* options, int ring);

// Starts the encoders and ffmpeg. Nonzero on success; prints the reason to stderr on failure.
int StartFrameOutput(FrameOutput* output, const FramesOptions* options);

// A free read-back buffer for the next kept frame, waiting for one when all are in use; -1 once the
// output has failed, which has been reported: the caller stops drawing.
int TakeFrameSlot(FrameOutput* output);
unsigned char* FrameSlotPixels(FrameOutput* output, int slot);

// Hands the frame read into the slot (BGRA, bottom row first) to the PNG encoders and to ffmpeg.
void SubmitFrameSlot(FrameOutput* output, int slot, int frame);

// Writes what was submitted, stops the threads and ends the video; after a failure, or when `drawn`
// is zero, removes what was left unfinished instead. Nonzero when every frame and the video were written.
// With `finishing`, a video that has all its frames is handed over instead, ffmpeg still finishing it,
// for FinishVideo to wait for later.
int FinishFrameOutput(FrameOutput* output, bool drawn, VideoOutput* finishing = nullptr);
