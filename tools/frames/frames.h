// The frame renderer's parts that tests share: its options, the PNG writer and the output.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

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
    int threads;  // PNG encoder threads; 0: one per spare core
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

// The channel order of read-back pixels.
enum FramePixels { kFrameRgba, kFrameBgra };

// Encodes 4-byte pixels read back from GL (bottom row first) as an 8-bit RGB PNG, top row first, into
// `png`, made for frames that are mostly black. The same pixels always give the same bytes. Besides the
// file it keeps, per thread, the literals and matches of one deflate block: about a megabyte. Nonzero on
// success.
int EncodeFramePng(const unsigned char* pixels, int width, int height, FramePixels order,
                   std::vector<unsigned char>* png);

// Creates or replaces the file with exactly these bytes. Nonzero on success; otherwise errno says why.
int WriteWholeFile(const char* path, const unsigned char* data, size_t size);

// Writes RGBA pixels read back from GL (bottom row first) as an 8-bit RGB PNG, top row first.
// Nonzero on success; prints the reason to stderr on failure.
int WriteFramePng(const char* path, const unsigned char* rgba, int width, int height);

// "frame-000042.png": zero-padded to the digits of the last frame, at least six, so names sort.
void FrameFileName(char* name, size_t nameSize, int frame, int lastFrame);

// The encoder threads --threads 0 stands for: one for every four cores the process may run on (rounded),
// at least one and at most kMaxDefaultThreads. The drawing itself runs on Mesa's rasteriser threads, one
// per core: more encoders than these take its cores and slow the whole run (measured on 11 cores, PNG
// output fell from 0.96 to 0.77 of drawing's speed with 8 encoders instead of 3).
enum { kMaxDefaultThreads = 3, kMaxThreads = 64 };
int DefaultEncoderThreads();

// "640x480 frames with 3 encoder threads": the load that memory and thread failures are reported with.
void DescribeFrameLoad(const FramesOptions* options, char* text, size_t textSize);

// The memory a run holds at most: GL's buffers (a ring of `ring` when frames are kept) and the output's.
double FrameMemoryBytes(const FramesOptions* options, int ring);

// Nonzero when the video's name ends in an extension that can tell ffmpeg the format.
int VideoNameHasFormat(const char* video);

// Before any work: the video's folder must take a file, and an existing video of that name must be a
// file. Makes the hidden file that ffmpeg will write; `ffmpeg` is the program's path. Nonzero on
// success; prints the reason to stderr on failure.
int PrepareVideoFile(const char* video, const char* ffmpeg);

// Removes the hidden file of a video that was not made; nothing once the video has its name.
void DiscardVideoFile();

// The way out of the kept frames, run beside the drawing: a fixed set of read-back buffers, PNG
// encoder threads that write each file under a temporary name and rename it in frame order, and a
// thread that feeds ffmpeg. Memory: (threads + 2) buffers of 4 * width * height bytes, and one
// encoded PNG and a block's worth of the coder's tokens per encoder thread. Nonzero on success; prints
// the reason to stderr on failure.
int StartFrameOutput(const FramesOptions* options);

// A free read-back buffer for the next kept frame, waiting for one when all are in use; -1 once the
// output has failed, which has been reported: the caller stops drawing.
int TakeFrameSlot();
unsigned char* FrameSlotPixels(int slot);

// Hands the frame read into the slot (BGRA, bottom row first) to the PNG encoders and to ffmpeg.
void SubmitFrameSlot(int slot, int frame);

// Writes what was submitted, stops the threads and ends the video; after a failure, or when `drawn`
// is zero, removes what was left unfinished instead. Nonzero when every frame and the video were written.
int FinishFrameOutput(int drawn);
