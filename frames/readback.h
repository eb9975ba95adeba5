// galaxy-frames' read-back: frames are drawn into a ring of buffers and read back by a thread of their
// own while the next ones are drawn; by then the rasteriser has finished them, and the read is a copy
// instead of a wait.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "frames/encoders.h"

enum { kReadBackRing = 4 };

struct ReadBack {
    int buffer;
    int frame;
};

struct FrameReader {
    FrameOutput* output = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<ReadBack> toRead;
    int busy[kReadBackRing] = {0};  // drawn, and not yet read back
    int stopping = 0;
    int failed = 0;
    std::thread thread;
};

// Starts the reader thread, which hands each frame to `output`. Nonzero on success; prints the reason
// to stderr on failure.
int StartFrameReader(FrameReader* reader, FrameOutput* output);

// Hands the kept frame just drawn into `buffer` to the reader, and moves the drawing to `next` once
// that is free; zero once reading back failed.
int HandOnFrame(FrameReader* reader, int buffer, int frame, int next);

// Waits until every frame handed on is read back and with its output. Nonzero when all were.
int DrainFrameReader(FrameReader* reader);

// The frames handed on from now on go to `output`: the next chunk's, once the reader is drained. One
// reader thread serves a process's chunks, as its one GL reader context.
void SwitchFrameReader(FrameReader* reader, FrameOutput* output);

// Reads what was handed on and stops the thread. Nonzero when every frame was read back.
int StopFrameReader(FrameReader* reader);
