// The read-back of kept frames on a thread of its own, beside the drawing.
#include <stdio.h>

#include <string>
#include <system_error>

#include "frames/readback.h"

#include "frames/headless/headless_gl.h"

// The reader thread: each kept frame into a free output buffer, and its ring buffer free again.
static void ReadFramesBack(FrameReader* reader) {
    // The lock guards the queue, `busy`, `output` and the flags; it is let go during the copy so
    // that the drawing can go on.
    std::unique_lock<std::mutex> hold(reader->lock);
    for (;;) {
        // Stopping alone does not end the thread: frames still queued are read first, and only an
        // empty queue leads to the break below.
        while (!reader->stopping && reader->toRead.empty()) {
            reader->changed.wait(hold);
        }
        if (reader->toRead.empty()) {
            break;
        }
        ReadBack job = reader->toRead.front();
        reader->toRead.pop_front();
        // Taken under the lock with its job, so this frame keeps its output while the lock is
        // released.
        FrameOutput* output = reader->output;
        hold.unlock();
        int slot = TakeFrameSlot(output);
        int read = slot >= 0 && ReadHeadlessBufferOnReader(job.buffer, FrameSlotPixels(output, slot));
        if (read) {
            SubmitFrameSlot(output, slot, job.frame);
        } else if (slot >= 0) {
            fprintf(stderr, "galaxy-frames: cannot read frame %d back\n", job.frame);
        }
        hold.lock();
        // Cleared only after the frame is submitted, so a drained reader has nothing left to hand
        // to the old output.
        reader->busy[job.buffer] = 0;
        reader->failed = reader->failed || !read;
        reader->changed.notify_all();
        // Queued frames stay unread after a failure. The waiting calls test `failed` as well, so
        // they wake and give up instead of waiting for a thread that has ended.
        if (!read) {
            break;
        }
    }
    hold.unlock();
    LeaveHeadlessReader();
}

int StartFrameReader(FrameReader* reader, FrameOutput* output) {
    reader->output = output;
    try {
        reader->thread = std::thread(ReadFramesBack, reader);
    } catch (const std::system_error& error) {
        char load[128];
        DescribeFrameLoad(&output->options, load, sizeof load);
        fprintf(stderr, "galaxy-frames: cannot start a thread (%s) for %s; try fewer --threads or a smaller --size\n",
                error.code().message().c_str(), load);
        return 0;
    }
    return 1;
}

int HandOnFrame(FrameReader* reader, int buffer, int frame, int next) {
    EndHeadlessFrame(buffer);
    std::unique_lock<std::mutex> hold(reader->lock);
    // This holds the drawing back when reading is slower: with buffer 3 just drawn, it waits until
    // buffer 0 is read.
    while (!reader->failed && reader->busy[next]) {
        reader->changed.wait(hold);
    }
    if (reader->failed) {
        return 0;
    }
    // The drawing leaves the buffer before the reader takes it: a pbuffer is current to one thread.
    DrawIntoHeadlessBuffer(next);
    // Marked and queued under one lock, so the reader cannot clear the mark before it is set.
    reader->busy[buffer] = 1;
    reader->toRead.push_back(ReadBack{buffer, frame});
    reader->changed.notify_all();
    return 1;
}

int DrainFrameReader(FrameReader* reader) {
    std::unique_lock<std::mutex> hold(reader->lock);
    for (;;) {
        // An empty queue is not enough: a job leaves it before its copy starts, and only `busy`
        // still shows it.
        int busy = 0;
        for (int i = 0; i < kReadBackRing; ++i) {
            busy = busy || reader->busy[i];
        }
        if (reader->failed || (!busy && reader->toRead.empty())) {
            break;
        }
        reader->changed.wait(hold);
    }
    return !reader->failed;
}

void SwitchFrameReader(FrameReader* reader, FrameOutput* output) {
    std::lock_guard<std::mutex> hold(reader->lock);
    reader->output = output;
}

int StopFrameReader(FrameReader* reader) {
    {
        std::lock_guard<std::mutex> hold(reader->lock);
        reader->stopping = 1;
        reader->changed.notify_all();
    }
    // Joined outside the block above, since the reader needs the lock to see `stopping` and
    // finish.
    reader->thread.join();
    return !reader->failed;
}
