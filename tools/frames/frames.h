// The frame renderer's parts that tests share: its options, the state hash and the PNG writer.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct GalaxySim;

struct FramesOptions {
    uint32_t seed;
    int haveSeed;
    int frames;
    int every;
    int width;
    int height;
    float zoom;
    const char* outDir;  // null: no pictures
    const char* video;   // null: no video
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

// A 64-bit FNV-1a hash of the exact bits of every number in the simulation: the disc values, the
// counters, the view angle, every core and every star.
uint64_t HashGalaxySim(const GalaxySim* sim);

// One line of --hash: "FRAME HASH", the hash in 16 hexadecimal digits.
void PrintFrameHash(int frame, const GalaxySim* sim);

// Writes RGBA pixels read back from GL (bottom row first) as an 8-bit RGB PNG, top row first.
// Nonzero on success; prints the reason to stderr on failure.
int WriteFramePng(const char* path, const unsigned char* rgba, int width, int height);

// "frame-000042.png": zero-padded to the digits of the last frame, at least six, so names sort.
void FrameFileName(char* name, size_t nameSize, int frame, int lastFrame);
