// The formats a video's extension makes and the ffmpeg command lines for its chunks and their join.
#include "frames/formats.h"

#include <stdio.h>

#include "frames/files.h"

VideoFormat FormatOfName(const char* video) {
    VideoFormat format;
    format.extension = VideoExtension(video);
    for (char& c : format.extension) {
        c = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    const std::string& e = format.extension;
    format.kind = e == "mp4" ? kVideoMp4 : e == "webm" ? kVideoWebm : e == "gif" ? kVideoGif : kVideoH264In;
    format.rate = format.kind == kVideoGif ? 50 : 60;
    format.crf = format.kind == kVideoWebm ? kDefaultVp9Crf : kDefaultH264Crf;
    format.gop = format.rate / 2 > 0 ? format.rate / 2 : 1;
    format.chunkFrames = format.gop * kGopsInAChunk;
    return format;
}

VideoFormat ChooseVideoFormat(const FramesOptions* options) {
    VideoFormat format = FormatOfName(options->video);
    if (options->lossless) {
        format.kind = kVideoFfv1;
    }
    if (options->rate) {
        format.rate = options->rate;
    }
    if (options->crf >= 0) {
        format.crf = options->crf;
    }
    // Half a second, rounded down, and never none.
    format.gop = format.rate / 2 > 0 ? format.rate / 2 : 1;
    format.chunkFrames = format.gop * kGopsInAChunk;
    return format;
}

// The codec's words, after the input: the same for a chunk and for the probe.
static void AddCodec(const VideoFormat* format, int threads, std::vector<std::string>* words) {
    std::string gop = std::to_string(format->gop);
    std::string crf = std::to_string(format->crf);
    switch (format->kind) {
    case kVideoWebm:
        // Constant quality needs the bit rate left open; row threads keep the cores busy.
        words->insert(words->end(), {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", crf, "-b:v", "0", "-deadline",
                                     "good", "-cpu-used", "4", "-row-mt", "1", "-g", gop, "-keyint_min", gop});
        break;
    case kVideoFfv1:
        // bgr0 is the drawn BGRA without its alpha, which the frames do not use: the colours exactly.
        words->insert(words->end(), {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", "-g", gop});
        break;
    case kVideoGif: break;
    case kVideoMp4:
    case kVideoH264In:
        // A closed GOP of fixed length with no scene cuts: every chunk starts on a key frame, and the
        // chunks join into the stream one encoder would make. veryfast: these dark frames encode
        // faster than with the default preset, into files no larger (docs/benchmarks.md).
        words->insert(words->end(),
                      {"-c:v", "libx264", "-profile:v", "high", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-crf",
                       crf, "-g", gop, "-keyint_min", gop, "-sc_threshold", "0", "-x264-params", "open-gop=0"});
        break;
    }
    if (threads > 0 && format->kind != kVideoGif) {
        words->insert(words->end(), {"-threads", std::to_string(threads)});
    }
    // Matroska and WebM write a random segment identity unless told to be exact.
    if (format->kind == kVideoFfv1 || format->kind == kVideoWebm || format->extension == "mkv") {
        words->insert(words->end(), {"-fflags", "+bitexact"});
    }
}

std::vector<std::string> EncodeArguments(const VideoFormat* format, int width, int height, int threads,
                                         const std::string& output, const std::string& palette, bool makePalette) {
    char size[32];
    snprintf(size, sizeof size, "%dx%d", width, height);
    std::string rate = std::to_string(format->rate);
    std::vector<std::string> words = {
        "ffmpeg", "-nostdin",    "-y", "-loglevel",  "error", "-f", "rawvideo", "-pixel_format",
        "bgra",   "-video_size", size, "-framerate", rate,    "-i", "pipe:0"};
    // Frames arrive bottom row first; 4:2:0 needs even sides.
    int even = format->kind == kVideoMp4 || format->kind == kVideoH264In || format->kind == kVideoWebm;
    std::string flip = even && (width % 2 || height % 2) ? "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2" : "vflip";
    if (format->kind == kVideoGif && makePalette) {
        words.insert(words.end(), {"-vf", flip + ",format=rgb24,palettegen=stats_mode=full:reserve_transparent=0",
                                   "-frames:v", "1", "-update", "1", "file:" + palette});
        return words;
    }
    if (format->kind == kVideoGif) {
        words.insert(words.end(), {"-i", "file:" + palette, "-lavfi",
                                   "[0:v]" + flip + ",format=rgb24[frames];[frames][1:v]paletteuse=dither=none", "-f",
                                   "gif", output});
        return words;
    }
    words.insert(words.end(), {"-vf", flip});
    AddCodec(format, threads, &words);
    words.push_back(output);
    return words;
}

std::vector<std::string> JoinArguments(const VideoFormat* format, const std::string& list, const std::string& output,
                                       const std::string& label) {
    std::vector<std::string> words = {
        "ffmpeg", "-nostdin",     "-y",   "-loglevel", "error", "-f",   "concat",        "-safe", "0",
        "-i",     "file:" + list, "-map", "0",         "-c",    "copy", "-map_metadata", "-1"};
    if (!label.empty()) {
        words.insert(words.end(), {"-metadata", "comment=" + label});
    }
    if (format->kind == kVideoMp4) {
        words.insert(words.end(), {"-movflags", "+faststart"});
    }
    if (format->kind == kVideoFfv1 || format->kind == kVideoWebm || format->extension == "mkv") {
        words.insert(words.end(), {"-fflags", "+bitexact"});
    }
    words.push_back(output);
    return words;
}

std::vector<std::string> ProbeArguments(const VideoFormat* format, const std::string& output) {
    std::vector<std::string> words = {
        "ffmpeg",    "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=black:s=16x16:r=1",
        "-frames:v", "1"};
    AddCodec(format, 1, &words);
    words.push_back(output);
    return words;
}
