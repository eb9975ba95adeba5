// The run that galaxy-frames' coordinator and workers share, passed to each, and the signals that stop it.
#pragma once

#include <signal.h>

#include <string>

#include "frames/chunks.h"
#include "frames/formats.h"
#include "frames/options.h"

#ifndef GALAXY_FRAMES_VERSION
#define GALAXY_FRAMES_VERSION "unknown"
#endif

struct RenderRun {
    FramesOptions options = {};
    VideoFormat format = {};
    ChunkPlan plan = {};
    std::string settings;      // FormatRenderSettings of the options: what a resumed run and the parts match
    std::string ffmpeg;        // its path, with a video
    std::string folder;        // the chunks' folder, absolute
    std::string framesFolder;  // where the PNG files are written before they take their names, with --out
    int encoderThreads = kVideoEncoderThreads;  // each ffmpeg's
};

// The run the options describe: its format, its chunks and its ffmpeg. False, with the reason printed, when
// a video is asked for and ffmpeg is not installed.
bool SetUpRun(const FramesOptions* options, RenderRun* run);

bool IsGif(const RenderRun* run);

// SIGINT or SIGTERM: the drawing stops at the next frame, and what is unfinished is removed. Set by the
// handler, the process's own.
extern volatile sig_atomic_t g_stopSignal;

// Catches SIGINT and SIGTERM into g_stopSignal, and lets a broken pipe be told by the write that meets it.
void CatchStopSignals();

// The test hook GALAXY_FRAMES_TEST_HOLD_AFTER_CHUNKS=N: a drawing process that has finished N chunks of its
// own holds still in its next one, its first frame handed on, until SIGINT or SIGTERM stops it or SIGUSR1
// lets it go on; so that a test signals a run in a known state. -1 when unset, which changes nothing.
int TestHoldChunks();

// Holds the drawing, as the test hook asks, until a stop signal or SIGUSR1.
void HoldForTest();
