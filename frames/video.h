// galaxy-frames' video: ffmpeg encoding the kept frames into a hidden file that takes the video's name
// only once it is whole.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct VideoOutput {
    std::string name;           // the video's name, as given
    std::string shownName;      // the name its messages give, when not `name`: a chunk's video
    std::string ffmpeg;         // the program's path
    std::string folder;         // the video's folder
    std::string temporaryName;  // the file ffmpeg writes, from that folder; empty when there is none
    int pipe = -1;              // ffmpeg's input
    int errors = -1;            // what ffmpeg wrote to its standard error
    pid_t process = -1;
};

// Before any work: the video's folder must take a file, and an existing video of that name must be a
// file. Makes the file that ffmpeg will write, in `within`, a folder of the run's in the video's folder
// (empty: the video's folder itself, the run's folder already). Nonzero on success; prints the reason to
// stderr on failure.
int PrepareVideoFile(VideoOutput* video, const std::string& name, const std::string& ffmpeg, const std::string& within);

// The word that names the hidden file in ffmpeg's command line, which runs in the video's folder.
std::string VideoOutputWord(const VideoOutput* video);

// Starts ffmpeg with these words (the program's name first) and its standard input on a pipe that
// SendVideoFrame writes to. Nonzero on success; prints the reason to stderr on failure.
int StartVideo(VideoOutput* video, const std::vector<std::string>& words);

// One frame to ffmpeg. Zero once ffmpeg has stopped taking frames.
int SendVideoFrame(VideoOutput* video, const unsigned char* pixels, size_t size);

// Ends ffmpeg. `keep`: it finishes the file, which takes the video's name when ffmpeg did well;
// otherwise it is stopped and its file removed. Nonzero when the video was made.
int FinishVideo(VideoOutput* video, bool keep);

// Removes the hidden file of a video that was not made; nothing once the video has its name.
void DiscardVideoFile(VideoOutput* video);
