// galaxy-frames' command line: the options, their defaults and checks, and the help text.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

struct FramesOptions {
    uint32_t seed;
    bool haveSeed;
    int frames;
    int every;
    int width;
    int height;
    float zoom;          // the camera's offset along z, as g_zoom: minus the distance
    const char* outDir;  // null: no pictures
    const char* video;   // null: no video
    int threads;         // PNG encoder threads; 0: one per spare core
    bool hash;
    bool help;
    int rate;       // video frames a second; 0: the format's default
    int crf;        // H.264 or VP9 quality; -1: the encoder's default
    bool lossless;  // FFV1 in Matroska
    int jobs;       // worker processes; 0: as many as the cores and the memory allow
    bool progress;  // a plain progress line every few seconds when standard error is no terminal
    bool quiet;     // no progress at all
    bool resume;    // keep finished chunks in VIDEO.parts/ and reuse them
    int partIndex;  // --part I/N: 1 to N; 0: the whole render
    int partCount;
    bool haveSize;     // --size was given
    const char* join;  // --join OUT: the parts after it are joined into OUT
    char** joinParts;
    int joinCount;
    // A worker's share, given by the process that starts it: the chunks it renders ("0,3,6"), the
    // folder their files go to, the folder its PNG files are written in before they take their names,
    // the descriptor it reports each drawn frame on, and the coordinator's process id.
    const char* workerChunks;
    const char* workerFolder;
    const char* workerFramesFolder;
    int workerReport;
    int workerCoordinator;
};

// The defaults: one whole scenario at the program's 640 x 480 and zoom, keeping every frame.
void DefaultFramesOptions(FramesOptions* options);

// Reads the command line after the program name. Nonzero when it makes sense; otherwise `error`
// holds a one-line reason, without the program's name or a line break.
int ParseFramesOptions(int argc, char** argv, FramesOptions* options, char* error, size_t errorSize);

// The options a render's output depends on: what a resumed run or a part must match. The progress, the
// jobs and the threads are left out, since they change no frame.
struct RenderSettings {
    uint32_t seed = 0;
    int frames = 0;
    int every = 0;
    int width = 0;
    int height = 0;
    float zoom = 0;
    std::string format;  // the video's extension, lower case; empty without a video
    int rate = 0;
    int crf = 0;
    bool lossless = false;
};

RenderSettings RenderSettingsOf(const FramesOptions* options);

// The settings as one line, "seed=1 frames=801 ... lossless=0", and back; false when the text is not one.
std::string FormatRenderSettings(const RenderSettings* settings);
bool ParseRenderSettings(const std::string& text, RenderSettings* settings);

// The text that --help prints.
const char* FramesUsage();

// The encoder threads --threads 0 stands for: one for every four cores the process may run on (rounded),
// at least one and at most kMaxDefaultThreads. The drawing itself runs on Mesa's rasteriser threads, one
// per core, and more encoders than these take its cores and slow the whole run (docs/benchmarks.md).
enum { kMaxDefaultThreads = 3, kMaxThreads = 64, kMaxJobs = 256 };
int EncoderThreadsForCores(int cores);
int DefaultEncoderThreads();

// The PNG encoder threads a run has: none without --out.
int EncoderThreads(const FramesOptions* options);

// "640x480 frames with 3 encoder threads": the load that memory and thread failures are reported with.
void DescribeFrameLoad(const FramesOptions* options, char* text, size_t textSize);
