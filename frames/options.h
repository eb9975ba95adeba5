// galaxy-frames' command line: the options, their defaults and checks, and the help text.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct FramesOptions {
    uint32_t seed;
    int haveSeed;
    int frames;
    int every;
    int width;
    int height;
    float zoom;          // the camera's offset along z, as g_zoom: minus the distance
    const char* outDir;  // null: no pictures
    const char* video;   // null: no video
    int threads;         // PNG encoder threads; 0: one per spare core
    int hash;
    int help;
};

// The defaults: one whole scenario at the program's 640 x 480 and zoom, keeping every frame.
void DefaultFramesOptions(FramesOptions* options);

// Reads the command line after the program name. Nonzero when it makes sense; otherwise `error`
// holds a one-line reason, without the program's name or a line break.
int ParseFramesOptions(int argc, char** argv, FramesOptions* options, char* error, size_t errorSize);

// The text that --help prints.
const char* FramesUsage();

// The encoder threads --threads 0 stands for: one for every four cores the process may run on (rounded),
// at least one and at most kMaxDefaultThreads. The drawing itself runs on Mesa's rasteriser threads, one
// per core, and more encoders than these take its cores and slow the whole run (docs/benchmarks.md).
enum { kMaxDefaultThreads = 3, kMaxThreads = 64 };
int DefaultEncoderThreads();

// The PNG encoder threads a run has: none without --out.
int EncoderThreads(const FramesOptions* options);

// "640x480 frames with 3 encoder threads": the load that memory and thread failures are reported with.
void DescribeFrameLoad(const FramesOptions* options, char* text, size_t textSize);
