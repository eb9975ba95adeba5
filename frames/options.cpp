// The frame renderer's command line: defaults, parsing and the help text.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "frames/options.h"

#include "frames/files.h"
#include "frames/machine.h"
#include "sim/sim.h"

// Turns the argument strings into a FramesOptions in two stages: each value is checked as it is
// read, then the rules that depend on several options are checked together. Defaults go in first,
// and a zero, null or -1 marks a setting that was not given, which the later checks rely on. The
// settings that shape the output can also be copied into a RenderSettings, written as one line of
// text and read back. Text options point into argv instead of copying it, so argv must outlive the
// options.
static const long kMaxFrames = 100000000;
static const long kMaxSide = 16384;
static const int kMaxRate = 1000;
static const int kMaxParts = 10000;

// Changes ASCII letters only, whatever the locale, so that "MP4" and "mp4" compare equal. Other
// bytes, those of UTF-8 included, pass through as they are.
static std::string LowerCase(std::string text) {
    for (char& c : text) {
        c = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    return text;
}

// The fields left at zero mean "not given". crf and workerReport need -1 for that, because 0 is a
// valid quality and a valid descriptor. rate stays 0 here, since its default depends on the
// video's format and is chosen in CheckVideoSettings.
void DefaultFramesOptions(FramesOptions* options) {
    // This works only while FramesOptions is plain data: a member with a constructor, such as a
    // std::string, would be overwritten by it.
    memset(options, 0, sizeof *options);
    options->frames = kScenarioFrames;
    options->every = 1;
    options->width = 640;
    options->height = 480;
    options->zoom = -10.0f;
    options->crf = -1;
    options->workerReport = -1;
}

const char* FramesUsage() {
    static char usage[4096];
    // The text is made on the first call and kept, so the pointer stays valid until the program
    // ends. A nonzero first byte marks it as made.
    if (usage[0]) {
        return usage;
    }
    // The text is a printf format, so a percent sign meant for the reader has to be doubled.
    // snprintf stops at 4095 bytes, so a longer text needs a larger array.
    snprintf(usage, sizeof usage,
             "Usage: galaxy-frames --seed N [options]\n"
             "Renders the scenario that seed N makes, frame by frame, exactly as the program draws it,\n"
             "without a display. It reads Data/Star.bmp in the working folder, as the program, or else\n"
             "beside itself, or else in the installed data folder (the last line says which).\n"
             "\n"
             "  --seed N        the random seed, 0 to 4294967295 (required)\n"
             "  --frames K      how many frames to draw (default %d, one scenario)\n"
             "  --every M       keep every M-th frame: M, 2M, ... (default 1)\n"
             "  --size WxH      picture size in pixels (default 640x480)\n"
             "  --zoom D        the camera's distance from the scene, as the screensaver's (default 10);\n"
             "                  a negative D is the camera's offset along z instead: -10 is the same camera\n"
             "  --out DIR       write the kept frames as DIR/frame-NNNNNN.png (DIR is made if missing)\n"
             "  --hash          print \"FRAME HASH\" per kept frame: a hash of the whole simulation state\n"
             "  --video FILE    encode the kept frames with ffmpeg, in the format FILE's extension names:\n"
             "                    .mp4   H.264 High, yuv420p, a key frame every half second, fast start\n"
             "                    .webm  VP9\n"
             "                    .gif   one palette made for the whole render in a first pass; 480 wide\n"
             "                           unless --size says otherwise; --rate must divide 100\n"
             "                    .mkv   with --lossless: FFV1, the drawn colours exactly\n"
             "                    other  any container ffmpeg writes, as H.264 (.mkv, .mov, ...)\n"
             "  --rate R        video frames a second (default 60; 50 for a GIF)\n"
             "  --crf N         quality: H.264 0 to 51 (default 23), VP9 0 to 63 (default 31); lower is better\n"
             "  --lossless      FFV1 in a .mkv video\n"
             "  --alpha         keep the light's transparency, for laying the frames over other pictures:\n"
             "                  --out writes RGBA PNGs, and --video one of\n"
             "                    .mov   ProRes 4444 with alpha (no --crf)\n"
             "                    .webm  VP9 with alpha\n"
             "                    .mkv   with --lossless: FFV1 with alpha, exact\n"
             "                  a pixel's alpha is its brightest channel: laid over black, it is the plain frame\n"
             "  --jobs N        worker processes, 1 to 256 (default: as many as the cores and memory allow);\n"
             "                  the output is the same for any N\n"
             "  --threads N     PNG encoder threads of each worker, 1 to 64 (default: its share of the cores)\n"
             "  --resume        keep the finished chunks in FILE.parts/ and reuse them in the next such run\n"
             "  --part I/N      render part I of N of the video into FILE, to be joined with --join\n"
             "  --progress      a progress line every few seconds even when standard error is no terminal\n"
             "  --quiet         no progress (errors are still printed)\n"
             "  --help          show this text\n"
             "\n"
             "       galaxy-frames --join OUT PART...\n"
             "joins the parts that --part made, in order, into OUT without encoding them again.\n"
             "\n"
             "Exit status: 0 done, 1 could not write, set up or encode, 2 bad arguments or parts that do not\n"
             "fit together, 130 or 143 stopped by SIGINT or SIGTERM (the unfinished files are removed).\n",
             (int)kScenarioFrames);
    return usage;
}

// A whole decimal number from low to high, nothing else in the text.
static int ParseWhole(const char* text, unsigned long long low, unsigned long long high, unsigned long long* value) {
    // strtoull would skip leading spaces and take a sign, turning "-1" into a huge positive
    // number. Asking for a digit first rules out both, and the empty text as well.
    if (!text[0] || text[0] < '0' || text[0] > '9') {
        return 0;
    }
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it on success, so an error left
    // by an earlier call would make a good number fail.
    errno = 0;
    unsigned long long parsed = strtoull(text, &end, 10);
    // *end is nonzero when something follows the digits, as in "12x". The caller's value is
    // written only after this test, so a failure leaves it as it was.
    if (errno || *end || parsed < low || parsed > high) {
        return 0;
    }
    *value = parsed;
    return 1;
}

static int ParseSize(const char* text, int* width, int* height) {
    const char* cross = strchr(text, 'x');
    // At most 15 characters go into the 16-byte copy, which leaves room for the terminator.
    if (!cross || cross - text > 15) {
        return 0;
    }
    char left[16];
    memcpy(left, text, (size_t)(cross - text));
    left[cross - text] = 0;
    unsigned long long w = 0, h = 0;
    // The split is at the first 'x', so "640x480" gives "640" and "480", while "640x480x2" fails
    // on "480x2". Both sides are checked before either result is written, so a bad height does not
    // leave a new width behind.
    if (!ParseWhole(left, 1, kMaxSide, &w) || !ParseWhole(cross + 1, 1, kMaxSide, &h)) {
        return 0;
    }
    *width = (int)w;
    *height = (int)h;
    return 1;
}

// A distance D > 0 puts the camera at offset -D; a negative number is the offset itself. Zero is neither.
static int ParseZoom(const char* text, float* zoom) {
    char* end = nullptr;
    errno = 0;
    float parsed = strtof(text, &end);
    // strtof also accepts "inf" and "nan", which isfinite refuses, and errno catches a number too
    // large for a float, such as 1e50.
    if (!text[0] || errno || *end || !isfinite(parsed) || parsed == 0.0f) {
        return 0;
    }
    *zoom = parsed > 0.0f ? -parsed : parsed;
    return 1;
}

// "I/N", 1 <= I <= N.
static int ParsePart(const char* text, int* index, int* count) {
    const char* slash = strchr(text, '/');
    if (!slash || slash - text > 15) {
        return 0;
    }
    char left[16];
    memcpy(left, text, (size_t)(slash - text));
    left[slash - text] = 0;
    unsigned long long i = 0, n = 0;
    // The index counts from 1: "3/4" gives 3 and 4, while "0/4" and "5/4" are refused. Since N is
    // at least 1, a partCount of 0 can stand for no --part at all.
    if (!ParseWhole(left, 1, kMaxParts, &i) || !ParseWhole(slash + 1, 1, kMaxParts, &n) || i > n) {
        return 0;
    }
    *index = (int)i;
    *count = (int)n;
    return 1;
}

// The checks that need the whole command line: the format's own rules.
static int CheckVideoSettings(FramesOptions* options, char* error, size_t errorSize) {
    // The extension is compared in lower case from here on, so "OUT.GIF" follows the GIF rules.
    std::string extension = options->video ? LowerCase(VideoExtension(options->video)) : "";
    int gif = extension == "gif";
    if (!options->video) {
        // Names the first such option that was given, in this order. crf is compared with >= 0
        // where the others are tested for nonzero, because --crf 0 is a real request.
        const char* needs = options->lossless    ? "--lossless"
                            : options->rate      ? "--rate"
                            : options->crf >= 0  ? "--crf"
                            : options->resume    ? "--resume"
                            : options->partCount ? "--part"
                                                 : nullptr;
        if (needs) {
            snprintf(error, errorSize, "%s needs --video FILE", needs);
            return 0;
        }
        if (options->alpha && !options->outDir) {
            snprintf(error, errorSize,
                     "--alpha needs pictures or a video to keep it in: --out DIR, or --video with .mov, .webm or "
                     ".mkv --lossless");
            return 0;
        }
        return 1;
    }
    if (options->lossless && extension != "mkv") {
        snprintf(error, errorSize, "--lossless writes FFV1 into a .mkv file, not '%s'", options->video);
        return 0;
    }
    // --lossless has come this far only with a .mkv.
    if (options->alpha && !(extension == "mov" || extension == "webm" || options->lossless)) {
        snprintf(error, errorSize, "--alpha is written by --out, .mov, .webm and .mkv --lossless, not by a .%s video%s",
                 extension.c_str(), extension == "mkv" ? " without --lossless" : "");
        return 0;
    }
    // The codecs whose quality --crf does not set.
    const char* fixedQuality = options->alpha && extension == "mov" ? "ProRes 4444 (--alpha in a .mov)"
                               : gif                                ? "a GIF"
                               : options->lossless                  ? "FFV1"
                                                                    : nullptr;
    // This comes before the range check so that --crf with a GIF is answered with the real reason,
    // not with a limit that belongs to H.264.
    if (fixedQuality && options->crf >= 0) {
        snprintf(error, errorSize, "--crf sets the quality of H.264 and VP9, not of %s", fixedQuality);
        return 0;
    }
    // While the options are being read the format may not be known yet, so --crf is first held to
    // the wider range, 0 to 63. Here the format decides: --crf 60 passes for a .webm and is
    // refused for an .mp4.
    int highest = extension == "webm" ? 63 : 51;
    if (options->crf > highest) {
        snprintf(error, errorSize, "--crf needs a whole number from 0 to %d for %s, not %d", highest,
                 extension == "webm" ? "VP9" : "H.264", options->crf);
        return 0;
    }
    if (gif) {
        // At 25 frames a second each frame lasts 4 hundredths. At 30, 100 % 30 leaves 10, so no
        // whole number of hundredths fits. The rate is tested for zero first, because a remainder
        // by zero is undefined.
        if (options->rate && 100 % options->rate != 0) {
            snprintf(error, errorSize,
                     "a GIF's frames last whole hundredths of a second, so --rate must divide 100: 1, 2, 4, 5, "
                     "10, 20, 25, 50 or 100, not %d",
                     options->rate);
            return 0;
        }
        if (options->partCount || options->resume) {
            snprintf(error, errorSize, "%s does not apply to a GIF, whose palette is made from the whole render",
                     options->partCount ? "--part" : "--resume");
            return 0;
        }
        // The size fields alone cannot tell the default from an explicit --size 640x480, which is
        // why haveSize exists. 480 x 360 keeps the default's 4:3 shape.
        if (!options->haveSize) {
            options->width = 480;
            options->height = 360;
        }
    }
    // The default is filled in last, so that in the checks above a rate of 0 still means that
    // --rate was not given. Without a video the function has returned already and the rate stays
    // 0.
    if (!options->rate) {
        options->rate = gif ? 50 : 60;
    }
    return 1;
}

// Returns 1 with the options filled, or 0 with a message in `error`, in which case the options may
// be partly filled. Arguments are read from left to right, and an option given twice keeps its
// last value.
int ParseFramesOptions(int argc, char** argv, FramesOptions* options, char* error, size_t errorSize) {
    DefaultFramesOptions(options);
    error[0] = 0;
    // --join counts only as the first argument; anywhere else it is an unknown option. "--join
    // out.mp4 a.mp4 b.mp4" has argc 4, so joinCount is 2 and joinParts points at "a.mp4" inside
    // argv. None of the other options are read in this mode.
    if (argc > 0 && !strcmp(argv[0], "--join")) {
        if (argc < 3) {
            snprintf(error, errorSize, "--join needs the file to make and at least one part");
            return 0;
        }
        options->join = argv[1];
        options->joinParts = argv + 2;
        options->joinCount = argc - 2;
        if (VideoExtension(options->join).empty()) {
            snprintf(error, errorSize, "--join needs a name ending in the format's extension, such as .mp4, not '%s'",
                     options->join);
            return 0;
        }
        return 1;
    }
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (strncmp(argument, "--", 2) != 0) {
            snprintf(error, errorSize, "unexpected argument '%s'", argument);
            return 0;
        }
        // "--name value" and "--name=value" both work.
        char name[32];
        // The split is at the first '=', so a value may hold more of them: "--out=a=b" gives the
        // value "a=b".
        const char* equals = strchr(argument, '=');
        size_t nameLength = equals ? (size_t)(equals - argument) : strlen(argument);
        // A name must leave room for its terminator in the 32 bytes. Longer ones are refused here,
        // before the copy.
        if (nameLength >= sizeof name) {
            snprintf(error, errorSize, "unknown option '%s'", argument);
            return 0;
        }
        memcpy(name, argument, nameLength);
        name[nameLength] = 0;
        // The flags are the options that take no value, and this decides whether the next argument
        // is consumed. A new option has to be listed here or in `known`, and needs a branch in the
        // chain below as well: the chain's last branch stores whatever reaches it as the video's
        // name.
        int flag = !strcmp(name, "--hash") || !strcmp(name, "--help") || !strcmp(name, "--lossless") ||
                   !strcmp(name, "--alpha") || !strcmp(name, "--progress") || !strcmp(name, "--quiet") ||
                   !strcmp(name, "--resume");
        int known = flag || !strcmp(name, "--seed") || !strcmp(name, "--frames") || !strcmp(name, "--every") ||
                    !strcmp(name, "--size") || !strcmp(name, "--zoom") || !strcmp(name, "--out") ||
                    !strcmp(name, "--video") || !strcmp(name, "--threads") || !strcmp(name, "--rate") ||
                    !strcmp(name, "--crf") || !strcmp(name, "--jobs") || !strcmp(name, "--part") ||
                    !strcmp(name, "--worker-chunks") || !strcmp(name, "--worker-folder") ||
                    !strcmp(name, "--worker-frames-folder") || !strcmp(name, "--worker-report") ||
                    !strcmp(name, "--worker-coordinator");
        if (!known) {
            snprintf(error, errorSize, "unknown option '%s'", name);
            return 0;
        }
        const char* value = nullptr;
        if (flag) {
            if (equals) {
                snprintf(error, errorSize, "%s takes no value", name);
                return 0;
            }
        } else if (equals) {
            value = equals + 1;
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, a leading dash included, which is
            // what lets "--zoom -10" work. Moving i on keeps the loop from reading the value as an
            // option.
            value = argv[++i];
        } else {
            snprintf(error, errorSize, "%s needs a value", name);
            return 0;
        }
        unsigned long long number = 0;
        if (!strcmp(name, "--help")) {
            options->help = true;
        } else if (!strcmp(name, "--hash")) {
            options->hash = true;
        } else if (!strcmp(name, "--lossless")) {
            options->lossless = true;
        } else if (!strcmp(name, "--alpha")) {
            options->alpha = true;
        } else if (!strcmp(name, "--progress")) {
            options->progress = true;
        } else if (!strcmp(name, "--quiet")) {
            options->quiet = true;
        } else if (!strcmp(name, "--resume")) {
            options->resume = true;
        } else if (!strcmp(name, "--rate")) {
            if (!ParseWhole(value, 1, kMaxRate, &number)) {
                snprintf(error, errorSize, "--rate needs a whole number of frames a second from 1 to %d, not '%s'",
                         kMaxRate, value);
                return 0;
            }
            options->rate = (int)number;
        } else if (!strcmp(name, "--crf")) {
            if (!ParseWhole(value, 0, 63, &number)) {
                snprintf(error, errorSize, "--crf needs a whole number from 0 to 63, not '%s'", value);
                return 0;
            }
            options->crf = (int)number;
        } else if (!strcmp(name, "--jobs")) {
            if (!ParseWhole(value, 1, kMaxJobs, &number)) {
                snprintf(error, errorSize, "--jobs needs a whole number from 1 to %d, not '%s'", (int)kMaxJobs, value);
                return 0;
            }
            options->jobs = (int)number;
        } else if (!strcmp(name, "--part")) {
            if (!ParsePart(value, &options->partIndex, &options->partCount)) {
                snprintf(error, errorSize, "--part needs I/N with I from 1 to N, not '%s'", value);
                return 0;
            }
        } else if (!strcmp(name, "--worker-report")) {
            if (!ParseWhole(value, 0, 1000000, &number)) {
                snprintf(error, errorSize, "--worker-report needs a descriptor, not '%s'", value);
                return 0;
            }
            options->workerReport = (int)number;
        } else if (!strcmp(name, "--worker-coordinator")) {
            if (!ParseWhole(value, 1, 4194304, &number)) {
                snprintf(error, errorSize, "--worker-coordinator needs a process id, not '%s'", value);
                return 0;
            }
            options->workerCoordinator = (int)number;
        } else if (!strcmp(name, "--worker-frames-folder")) {
            // The worker options that take text are stored as given, even when empty, because
            // their branches come before the test for an empty value.
            options->workerFramesFolder = value;
        } else if (!strcmp(name, "--worker-chunks")) {
            options->workerChunks = value;
        } else if (!strcmp(name, "--worker-folder")) {
            options->workerFolder = value;
        } else if (!strcmp(name, "--seed")) {
            // The upper limit is the largest 32-bit unsigned number, so the cast below loses
            // nothing. Since 0 is a valid seed, haveSeed records that one was given.
            if (!ParseWhole(value, 0, 4294967295ull, &number)) {
                snprintf(error, errorSize, "--seed needs a whole number from 0 to 4294967295, not '%s'", value);
                return 0;
            }
            options->seed = (uint32_t)number;
            options->haveSeed = true;
        } else if (!strcmp(name, "--frames") || !strcmp(name, "--every")) {
            // Both options share this range, which fits an int. The letter after the dashes then
            // picks the field: 'f' for --frames, otherwise --every.
            if (!ParseWhole(value, 1, kMaxFrames, &number)) {
                snprintf(error, errorSize, "%s needs a whole number from 1 to %ld, not '%s'", name, kMaxFrames, value);
                return 0;
            }
            *(name[2] == 'f' ? &options->frames : &options->every) = (int)number;
        } else if (!strcmp(name, "--threads")) {
            if (!ParseWhole(value, 1, kMaxThreads, &number)) {
                snprintf(error, errorSize, "--threads needs a whole number from 1 to %d, not '%s'", (int)kMaxThreads,
                         value);
                return 0;
            }
            options->threads = (int)number;
        } else if (!strcmp(name, "--size")) {
            if (!ParseSize(value, &options->width, &options->height)) {
                snprintf(error, errorSize, "--size needs WxH, each from 1 to %ld, not '%s'", kMaxSide, value);
                return 0;
            }
            options->haveSize = true;
        } else if (!strcmp(name, "--zoom")) {
            if (!ParseZoom(value, &options->zoom)) {
                snprintf(error, errorSize, "--zoom needs a distance above 0 or a negative offset, not '%s'", value);
                return 0;
            }
        } else if (!value[0]) {
            // Only --out and --video get this far down the chain, so the message can name just
            // these two.
            snprintf(error, errorSize, "%s needs a non-empty value", name);
            return 0;
        } else if (!strcmp(name, "--out")) {
            options->outDir = value;
        } else if (VideoExtension(value).empty()) {
            // By elimination the option is --video. A name without an extension is refused because
            // the extension chooses the format.
            snprintf(error, errorSize, "--video needs a name ending in the format's extension, such as .mp4, not '%s'",
                     value);
            return 0;
        } else {
            options->video = value;
        }
    }
    // Help needs no seed and skips the checks on combinations. It is tested after the loop, so a
    // malformed argument anywhere on the line is still an error.
    if (options->help) {
        return 1;
    }
    if (!options->haveSeed) {
        snprintf(error, errorSize, "--seed N is required");
        return 0;
    }
    // The kept frames are the multiples of `every`: 30 out of 100 frames keeps 30, 60 and 90. When
    // the two are equal, one frame is kept.
    if (options->every > options->frames) {
        snprintf(error, errorSize, "--every %d keeps none of %d frames", options->every, options->frames);
        return 0;
    }
    return CheckVideoSettings(options, error, errorSize);
}

// Call this on options that ParseFramesOptions has accepted: the rate then holds its default, so
// an .mp4 with --rate 60 and one without --rate give the same settings. crf is copied as it is, so
// --crf 23 and no --crf at all differ here, as 23 and -1.
RenderSettings RenderSettingsOf(const FramesOptions* options) {
    RenderSettings settings;
    settings.seed = options->seed;
    settings.frames = options->frames;
    settings.every = options->every;
    settings.width = options->width;
    settings.height = options->height;
    settings.zoom = options->zoom;
    settings.format = options->video ? LowerCase(VideoExtension(options->video)) : "";
    settings.rate = options->rate;
    settings.crf = options->crf;
    settings.lossless = options->lossless;
    settings.alpha = options->alpha;
    return settings;
}

std::string FormatRenderSettings(const RenderSettings* settings) {
    char text[512];
    // Nine significant digits are enough to bring any float back exactly, so the zoom survives
    // being written and read. The keys must match those that ParseRenderSettings knows.
    snprintf(text, sizeof text,
             "seed=%u frames=%d every=%d size=%dx%d zoom=%.9g format=%s rate=%d crf=%d lossless=%d alpha=%d",
             (unsigned)settings->seed, settings->frames, settings->every, settings->width, settings->height,
             (double)settings->zoom, settings->format.c_str(), settings->rate, settings->crf,
             settings->lossless ? 1 : 0, settings->alpha ? 1 : 0);
    return text;
}

// Reads "key=value" words in any order. When it returns false, the settings may already hold some
// of the values, so the caller should not use them.
bool ParseRenderSettings(const std::string& text, RenderSettings* settings) {
    *settings = RenderSettings();
    int seen = 0;
    size_t at = 0;
    while (at < text.size()) {
        // In "rate=60 crf=23" the space is at 7, so the first word is "rate=60" and the next
        // starts at 8. The last word has no space after it and moves `at` to the text's end, which
        // stops the loop. Two spaces in a row make an empty word, which has no '=' and fails.
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        size_t equals = word.find('=');
        if (equals == std::string::npos) {
            return false;
        }
        std::string key = word.substr(0, equals);
        const char* value = word.c_str() + equals + 1;
        unsigned seed = 0;
        int ok = 1;
        if (key == "seed") {
            ok = sscanf(value, "%u", &seed) == 1;
            settings->seed = seed;
        } else if (key == "frames") {
            ok = sscanf(value, "%d", &settings->frames) == 1;
        } else if (key == "every") {
            ok = sscanf(value, "%d", &settings->every) == 1;
        } else if (key == "size") {
            // Both numbers have to be read: "640" alone gives a count of 1 and is refused.
            ok = sscanf(value, "%dx%d", &settings->width, &settings->height) == 2;
        } else if (key == "zoom") {
            ok = sscanf(value, "%f", &settings->zoom) == 1;
        } else if (key == "format") {
            // An empty format is accepted, because that is what a render without a video writes.
            settings->format = value;
        } else if (key == "rate") {
            ok = sscanf(value, "%d", &settings->rate) == 1;
        } else if (key == "crf") {
            ok = sscanf(value, "%d", &settings->crf) == 1;
        } else if (key == "lossless") {
            // sscanf has no conversion for a bool, so the number goes through an int.
            int lossless = 0;
            ok = sscanf(value, "%d", &lossless) == 1;
            settings->lossless = lossless != 0;
        } else if (key == "alpha") {
            int alpha = 0;
            ok = sscanf(value, "%d", &alpha) == 1;
            settings->alpha = alpha != 0;
        } else {
            // An unknown key is passed over without being counted, so the text may carry other
            // "key=value" words beside the settings.
            continue;
        }
        if (!ok) {
            return false;
        }
        ++seen;
    }
    // One for each key that FormatRenderSettings writes, so a text that lacks one of them is
    // refused. A new setting needs a field in that format, a branch above and a higher number
    // here.
    return seen == 10;
}

int EncoderThreadsForCores(int cores) {
    // About a quarter of the cores, stepping up just before each multiple of four: 3 cores give 1
    // thread, 7 give 2 and 16 give 4. One or two cores give 0 by the division, which the next line
    // raises to 1.
    int threads = (cores + 1) / 4;
    return threads < 1 ? 1 : threads > kMaxDefaultThreads ? kMaxDefaultThreads : threads;
}

int DefaultEncoderThreads() { return EncoderThreadsForCores(AllowedCores()); }

int EncoderThreads(const FramesOptions* options) {
    // The threads serve the PNG files, so without --out the count is 0, even when --threads was
    // given.
    return options->outDir ? (options->threads ? options->threads : DefaultEncoderThreads()) : 0;
}

void DescribeFrameLoad(const FramesOptions* options, char* text, size_t textSize) {
    int encoders = EncoderThreads(options);
    // FitsInMemory may add to the end of this text, so it stays a phrase with no full stop or line
    // break. A count of 0 takes the plural, as in "0 encoder threads".
    snprintf(text, textSize, "%dx%d frames with %d encoder thread%s", options->width, options->height, encoders,
             encoders == 1 ? "" : "s");
}
