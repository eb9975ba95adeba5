// Parts and joining: the chunks joined into the video, the label a part carries, and --join of the parts.
#pragma once

#include <string>
#include <vector>

#include "frames/formats.h"
#include "frames/options.h"
#include "frames/run.h"
#include "frames/video.h"

// Joins `files` into the prepared `video` with ffmpeg's concat demuxer and no encoding, the list written to
// `listPath`; a part carries its `label`. True when it was made; prints the reason otherwise.
bool JoinChunks(VideoOutput* video, const std::vector<std::string>& files, const VideoFormat* format,
                const std::string& label, const std::string& listPath);

// The label that part --part I/N of this run carries in its file.
std::string LabelOfPart(const RenderRun* run);

// --join OUT PART...: the parts of one render, each once and in order, joined without encoding. A part that
// has no chunk has no file: the labels of the others tell which, and it may be missing, named or not. Its
// exit status.
int JoinParts(const FramesOptions* options);
