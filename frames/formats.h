// galaxy-frames' video formats: what a file's extension makes, and the ffmpeg command lines that make it.
#pragma once

#include <string>
#include <vector>

#include "frames/options.h"

enum VideoKind {
    kVideoMp4,     // H.264 High, yuv420p, fast start
    kVideoWebm,    // VP9
    kVideoGif,     // one palette for the whole render
    kVideoFfv1,    // lossless, in Matroska
    kVideoH264In,  // H.264 in whatever container the extension names
};

struct VideoFormat {
    VideoKind kind;
    std::string extension;  // lower case, without the dot
    int rate;               // frames a second
    int crf;                // the encoder's quality, its default when not asked for
    int gop;                // frames from one key frame to the next: half a second
    int chunkFrames;        // kept frames in a chunk: a whole number of GOPs, whatever the jobs
};

enum { kDefaultH264Crf = 23, kDefaultVp9Crf = 31, kGopsInAChunk = 4 };

// The encoder threads of every chunk's ffmpeg, whatever the jobs and the machine: x264 decides
// differently with another thread count, and the frames must not depend on either.
enum { kVideoEncoderThreads = 4 };

// The format of the options' video (or of a video of that name, for --join).
VideoFormat ChooseVideoFormat(const FramesOptions* options);
VideoFormat FormatOfName(const char* video);

// ffmpeg's words for the chunk's encoding: raw BGRA frames of width x height, bottom row first, on its
// standard input, encoded into `output`. `threads`: the encoder threads; 0 leaves them to ffmpeg. For a
// GIF, `palette` is the palette file: `makePalette` writes it from the frames, otherwise the frames are
// encoded with it.
std::vector<std::string> EncodeArguments(const VideoFormat* format, int width, int height, int threads,
                                         const std::string& output, const std::string& palette, bool makePalette);

// ffmpeg's words for joining the files that `list` names (a concat list) into `output` without encoding
// them again, with `label` as its comment when it is not empty.
std::vector<std::string> JoinArguments(const VideoFormat* format, const std::string& list, const std::string& output,
                                       const std::string& label);

// ffmpeg's words for a one-frame probe of whether it can write this format into `output`.
std::vector<std::string> ProbeArguments(const VideoFormat* format, const std::string& output);
