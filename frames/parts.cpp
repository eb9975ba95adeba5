// Parts and joining: each part labelled with what made it, and the parts checked and joined without encoding.
#include "frames/parts.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "frames/chunks.h"
#include "frames/files.h"

bool JoinChunks(VideoOutput* video, const std::vector<std::string>& files, const VideoFormat* format,
                const std::string& label, const std::string& listPath) {
    std::string list;
    for (const std::string& file : files) {
        // The concat list's quoting: a quote ends the quoted text, is written escaped, and starts it again.
        std::string quoted;
        for (char c : file) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        list += "file '" + quoted + "'\n";
    }
    if (!WriteWholeFile(listPath.c_str(), (const unsigned char*)list.data(), list.size())) {
        fprintf(stderr, "galaxy-frames: cannot write the video %s: %s\n", video->name.c_str(), strerror(errno));
        return false;
    }
    std::vector<std::string> words = JoinArguments(format, listPath, VideoOutputWord(video), label);
    if (!StartVideo(video, words)) {
        return false;
    }
    return FinishVideo(video, true) != 0;
}

// "ffmpeg version 5.1.9-0+deb12u1": the first line of ffmpeg -version.
static std::string EncoderVersion(const std::string& ffmpeg) {
    std::string out;
    RunForOutput(ffmpeg, {"ffmpeg", "-version"}, &out);
    size_t end = out.find('\n');
    std::string line = out.substr(0, end);
    size_t copyright = line.find(" Copyright");
    return copyright == std::string::npos ? line : line.substr(0, copyright);
}

std::string LabelOfPart(const RenderRun* run) {
    PartLabel part;
    part.index = run->options.partIndex;
    part.parts = run->options.partCount;
    part.version = GALAXY_FRAMES_VERSION;
    part.settings = run->settings;
    part.renderer = ReadWholeText(run->folder + "/renderer");
    part.encoder = EncoderVersion(run->ffmpeg);
    return FormatPartLabel(&part);
}

// The label a part's file carries, read with ffprobe; false when it has none.
static bool ReadPartLabel(const std::string& ffprobe, const char* part, PartLabel* label) {
    std::string out;
    if (!RunForOutput(ffprobe,
                      {"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1",
                       std::string("file:") + part},
                      &out)) {
        return false;
    }
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        std::string key = line.substr(0, line.find('='));
        for (char& c : key) {
            c = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
        }
        if (key == "tag:comment" && ParsePartLabel(line.substr(line.find('=') + 1), label)) {
            return true;
        }
    }
    return false;
}

int JoinParts(const FramesOptions* options) {
    std::string ffmpeg = FindOnPath("ffmpeg");
    std::string ffprobe = FindOnPath("ffprobe");
    if (ffmpeg.empty() || ffprobe.empty()) {
        fprintf(stderr,
                "galaxy-frames: --join needs ffmpeg and ffprobe, which are not installed; "
                "install them with: sudo apt-get install ffmpeg\n");
        return 1;
    }
    std::vector<PartLabel> labels;
    std::vector<std::string> files;
    for (int i = 0; i < options->joinCount; ++i) {
        const char* part = options->joinParts[i];
        PartLabel label;
        if (access(part, R_OK) != 0) {
            fprintf(stderr, "galaxy-frames: cannot read the part %s: %s\n", part, strerror(errno));
            return 2;
        }
        if (!ReadPartLabel(ffprobe, part, &label)) {
            fprintf(stderr, "galaxy-frames: %s is not a part that galaxy-frames --part made\n", part);
            return 2;
        }
        if (strchr(part, '\n')) {
            fprintf(stderr, "galaxy-frames: the part's name %s holds a line break, which ffmpeg cannot read\n", part);
            return 2;
        }
        const PartLabel& first = labels.empty() ? label : labels[0];
        if (label.version != first.version) {
            fprintf(stderr, "galaxy-frames: %s was made by galaxy-frames %s, and %s by %s\n", part,
                    label.version.c_str(), options->joinParts[0], first.version.c_str());
            return 2;
        }
        if (label.settings != first.settings) {
            fprintf(stderr, "galaxy-frames: %s is of another render (%s) than %s (%s)\n", part, label.settings.c_str(),
                    options->joinParts[0], first.settings.c_str());
            return 2;
        }
        if (label.parts != first.parts) {
            fprintf(stderr, "galaxy-frames: %s is part %d of %d, and %s one of %d\n", part, label.index, label.parts,
                    options->joinParts[0], first.parts);
            return 2;
        }
        if (label.renderer != first.renderer || label.encoder != first.encoder) {
            fprintf(stderr,
                    "galaxy-frames: warning: %s was drawn by %s and encoded by %s, %s by %s and %s; identical "
                    "frames need the same Mesa and ffmpeg\n",
                    part, label.renderer.c_str(), label.encoder.c_str(), options->joinParts[0], first.renderer.c_str(),
                    first.encoder.c_str());
        }
        for (size_t j = 0; j < labels.size(); ++j) {
            if (labels[j].index == label.index) {
                fprintf(stderr, "galaxy-frames: %s and %s are both part %d of %d\n", options->joinParts[j], part,
                        label.index, label.parts);
                return 2;
            }
        }
        if (label.index != (int)labels.size() + 1) {
            fprintf(stderr, "galaxy-frames: part %d of %d is missing before %s, which is part %d\n",
                    (int)labels.size() + 1, label.parts, part, label.index);
            return 2;
        }
        labels.push_back(label);
        files.push_back(AbsolutePath(part));
    }
    if ((int)labels.size() != labels[0].parts) {
        fprintf(stderr, "galaxy-frames: part %d of %d is missing after %s\n", (int)labels.size() + 1, labels[0].parts,
                options->joinParts[options->joinCount - 1]);
        return 2;
    }
    VideoFormat format = FormatOfName(options->join);
    if (format.extension != FormatOfName(options->joinParts[0]).extension) {
        fprintf(stderr, "galaxy-frames: the parts are .%s files, so the joined video must be one too, not %s\n",
                FormatOfName(options->joinParts[0]).extension.c_str(), options->join);
        return 2;
    }
    RenderSettings settings;
    if (ParseRenderSettings(labels[0].settings, &settings) && settings.lossless) {
        format.kind = kVideoFfv1;
    }
    signal(SIGPIPE, SIG_IGN);
    VideoOutput video;
    if (!PrepareVideoFile(&video, options->join, ffmpeg)) {
        return 1;
    }
    std::string list = video.folder + "/" + video.temporaryName + ".list";
    bool ok = JoinChunks(&video, files, &format, "", list);
    unlink(list.c_str());
    DiscardVideoFile(&video);
    return ok ? 0 : 1;
}
