// Parts and joining: each part labelled with what made it, and the parts checked and joined without encoding.
#include "frames/parts.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "frames/chunks.h"
#include "frames/files.h"
#include "frames/mp4_comment.h"
#include "frames/run_lock.h"

// Works in three steps, each returning false at once when it fails: the list goes to listPath,
// ffmpeg is started on it, and FinishVideo settles the result. JoinParts passes an empty label,
// since its output is the whole video and no longer a part.
bool JoinChunks(VideoOutput* video, const std::vector<std::string>& files, const VideoFormat* format,
                const std::string& label, const std::string& listPath) {
    std::string list;
    for (const std::string& file : files) {
        // The concat list's quoting: a quote ends the quoted text, is written escaped, and starts it again.
        std::string quoted;
        for (char c : file) {
            // For example, the file it's.mp4 gives the line: file 'it'\''s.mp4'. Only quotes are
            // handled here; JoinParts turns away names with a line break, since the list holds one
            // file a line.
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        list += "file '" + quoted + "'\n";
    }
    // The list has to be complete on disk before ffmpeg starts, because ffmpeg reads it by name.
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
    // The result is not checked: a run that gives no text leaves an empty version, which the join
    // compares like any other.
    RunForOutput(ffmpeg, {"ffmpeg", "-version"}, &out);
    size_t end = out.find('\n');
    std::string line = out.substr(0, end);
    size_t copyright = line.find(" Copyright");
    return copyright == std::string::npos ? line : line.substr(0, copyright);
}

// Collects what JoinParts compares later: version, settings and number of parts have to agree,
// while renderer and encoder only cause a warning. The chunk count lets the join work out which
// parts are empty.
std::string LabelOfPart(const RenderRun* run) {
    PartLabel part;
    part.index = run->options.partIndex;
    part.parts = run->options.partCount;
    part.chunks = run->plan.count;
    part.version = GALAXY_FRAMES_VERSION;
    part.settings = run->settings;
    // Read from the run's folder, so the renderer has to be recorded there before the label is
    // made.
    part.renderer = ReadWholeText(run->folder + "/renderer");
    part.encoder = EncoderVersion(run->ffmpeg);
    return FormatPartLabel(&part);
}

// The labels the parts' files carry: an MP4's read from its boxes, any other's with ffprobe, all of them at
// once, since each spends nearly all its time starting. ok[i] is false for a file with none.
static void ReadPartLabels(const std::string& ffprobe, const std::vector<const char*>& parts,
                           std::vector<PartLabel>* labels, std::vector<bool>* ok) {
    labels->assign(parts.size(), PartLabel());
    // Both results are sized up front, so that entry i belongs to parts[i] whichever way its label
    // is found.
    ok->assign(parts.size(), false);
    std::vector<OutputRun> runs(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string comment;
        (*ok)[i] = ReadMp4Comment(parts[i], &comment) && ParsePartLabel(comment, &(*labels)[i]);
        if (!(*ok)[i]) {
            // The file: prefix keeps a name with a colon from being taken for a protocol. The
            // output is plain key=value lines, with no section lines around them.
            runs[i] = StartForOutput(ffprobe, {"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                                               "default=nw=1", std::string("file:") + parts[i]});
        }
    }
    // A second loop, so that every ffprobe is already running before the first one is waited for.
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string out;
        // The order of the test matters: a file whose label was read from its boxes has no process
        // in runs[i] to finish.
        if ((*ok)[i] || !FinishOutput(&runs[i], &out)) {
            continue;
        }
        size_t at = 0;
        while (at < out.size() && !(*ok)[i]) {
            size_t end = out.find('\n', at);
            std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // A last line without a line break moves `at` to the end of the text, which ends the
            // loop.
            at = end == std::string::npos ? out.size() : end + 1;
            std::string key = line.substr(0, line.find('='));
            // Containers differ in the case of their tag names, Matroska giving COMMENT, so the
            // key is compared in lower case. The value starts after the first equals sign and may
            // hold more of them.
            for (char& c : key) {
                c = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
            }
            (*ok)[i] = key == "tag:comment" && ParsePartLabel(line.substr(line.find('=') + 1), &(*labels)[i]);
        }
    }
}

// Whether part `index` of the label's render has chunks: every part, when the label does not say.
static bool PartHasChunks(const PartLabel* label, int index) {
    if (label->chunks <= 0) {
        return true;
    }
    int first = 0, end = 0;
    PartChunks(label->chunks, index, label->parts, &first, &end);
    // The range leaves `end` out, so equal ends mean an empty part.
    return first < end;
}

// Returns 2 when the named parts cannot be read or do not belong together, and 1 when ffmpeg is
// missing or making the video fails. All checks on the parts come before anything is written.
int JoinParts(const FramesOptions* options) {
    std::string ffmpeg = FindOnPath("ffmpeg");
    std::string ffprobe = FindOnPath("ffprobe");
    if (ffmpeg.empty() || ffprobe.empty()) {
        fprintf(stderr,
                "galaxy-frames: --join needs ffmpeg and ffprobe, which are not installed; "
                "install them with: sudo apt-get install ffmpeg\n");
        return 1;
    }
    // A part with no chunk has no file, so a name that is not there may be one; the labels tell.
    std::vector<const char*> parts;
    const char* absent = nullptr;
    for (int i = 0; i < options->joinCount; ++i) {
        const char* part = options->joinParts[i];
        if (access(part, R_OK) != 0) {
            if (errno != ENOENT) {
                fprintf(stderr, "galaxy-frames: cannot read the part %s: %s\n", part, strerror(errno));
                return 2;
            }
            // Only the first absent name is kept, for the message when none of the parts is there.
            absent = absent ? absent : part;
            continue;
        }
        if (strchr(part, '\n')) {
            fprintf(stderr, "galaxy-frames: the part's name %s holds a line break, which ffmpeg cannot read\n", part);
            return 2;
        }
        parts.push_back(part);
    }
    // From here on there is at least one part, which labels[0] and parts.back() rely on.
    if (parts.empty()) {
        fprintf(stderr, "galaxy-frames: cannot read the part %s: %s\n", absent, strerror(ENOENT));
        return 2;
    }
    std::vector<PartLabel> labels;
    std::vector<bool> labelled;
    ReadPartLabels(ffprobe, parts, &labels, &labelled);
    const PartLabel& first = labels[0];
    // Every part that has chunks comes before the parts after it.
    int next = 1;
    for (size_t i = 0; i < parts.size(); ++i) {
        const char* part = parts[i];
        const PartLabel& label = labels[i];
        // Tested before the comparisons, so on the first pass it also vouches for `first`, which
        // the later parts are measured against.
        if (!labelled[i]) {
            fprintf(stderr, "galaxy-frames: %s is not a part that galaxy-frames --part made\n", part);
            return 2;
        }
        if (label.version != first.version) {
            fprintf(stderr, "galaxy-frames: %s was made by galaxy-frames %s, and %s by %s\n", part,
                    label.version.c_str(), parts[0], first.version.c_str());
            return 2;
        }
        if (label.settings != first.settings) {
            fprintf(stderr, "galaxy-frames: %s is of another render than %s (%s, not %s)\n", part, parts[0],
                    label.settings.c_str(), first.settings.c_str());
            return 2;
        }
        if (label.parts != first.parts) {
            fprintf(stderr, "galaxy-frames: %s is part %d of %d, and %s one of %d\n", part, label.index, label.parts,
                    parts[0], first.parts);
            return 2;
        }
        if (label.renderer != first.renderer || label.encoder != first.encoder) {
            fprintf(stderr,
                    "galaxy-frames: warning: %s was drawn by %s and encoded by %s, %s by %s and %s; identical "
                    "frames need the same Mesa and ffmpeg\n",
                    part, label.renderer.c_str(), label.encoder.c_str(), parts[0], first.renderer.c_str(),
                    first.encoder.c_str());
        }
        // Comes before the search for gaps, so a part named twice is reported as a duplicate.
        for (size_t j = 0; j < i; ++j) {
            if (labels[j].index == label.index) {
                fprintf(stderr, "galaxy-frames: %s and %s are both part %d of %d\n", parts[j], part, label.index,
                        label.parts);
                return 2;
            }
        }
        // With parts 1, 2 and 4 named, `next` is 3 when part 4 comes up: the join stops if part 3
        // has chunks and goes on if it has none.
        for (int missing = next; missing < label.index; ++missing) {
            if (PartHasChunks(&first, missing)) {
                fprintf(stderr, "galaxy-frames: part %d of %d is missing before %s, which is part %d\n", missing,
                        label.parts, part, label.index);
                return 2;
            }
        }
        next = label.index + 1;
    }
    // The same check for the end of the render: with parts 1 and 2 of 3 named, part 3 is still
    // looked at here.
    for (int missing = next; missing <= first.parts; ++missing) {
        if (PartHasChunks(&first, missing)) {
            fprintf(stderr, "galaxy-frames: part %d of %d is missing after %s\n", missing, first.parts, parts.back());
            return 2;
        }
    }
    std::vector<std::string> files;
    for (const char* part : parts) {
        // The list lies in another folder, and ffmpeg takes relative names in it from the list's
        // own folder.
        files.push_back(AbsolutePath(part));
    }
    VideoFormat format = FormatOfName(options->join);
    // Nothing is encoded again, so the output has to use the same container as the parts.
    if (format.extension != FormatOfName(parts[0]).extension) {
        fprintf(stderr, "galaxy-frames: the parts are .%s files, so the joined video must be one too, not %s\n",
                FormatOfName(parts[0]).extension.c_str(), options->join);
        return 2;
    }
    RenderSettings settings;
    // When the settings cannot be read back, the format found from the output's name stays in use.
    if (ParseRenderSettings(first.settings, &settings)) {
        format = FormatOfParts(options->join, &settings);
    }
    // A write to an ffmpeg that has already ended then fails with an error, where the signal would
    // end the process before the clean-up below.
    signal(SIGPIPE, SIG_IGN);
    // The joined video and ffmpeg's list of the parts are written in a folder of the run's own beside it.
    std::string parent = FolderOf(AbsolutePath(options->join));
    SweepLeftovers(parent);
    RunFolder folder;
    if (!OpenRunFolder(parent, "join", &folder)) {
        fprintf(stderr, "galaxy-frames: cannot write the video %s into its folder %s: %s\n", options->join,
                parent.c_str(), strerror(errno));
        return 1;
    }
    VideoOutput video;
    bool ok = PrepareVideoFile(&video, options->join, ffmpeg, FileNameOf(folder.path)) &&
              JoinChunks(&video, files, &format, "", folder.path + "/parts.txt");
    // Reached whether or not the join worked, and ahead of closing the folder in which the video
    // was being made.
    DiscardVideoFile(&video);
    CloseRunFolder(&folder);
    return ok ? 0 : 1;
}
