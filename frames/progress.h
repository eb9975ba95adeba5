// galaxy-frames' progress: frames done of all, frames a second and the time left, on standard error.
#pragma once

#include <stddef.h>

enum ProgressMode { kProgressNone, kProgressTerminal, kProgressLines };

struct Progress {
    ProgressMode mode;
    int total;  // frames to draw in the run
    int done;
    int shownDone;   // what the last line showed
    double start;    // seconds on the monotonic clock
    double shown;    // when the last line was written
    int lineLength;  // of the terminal line now shown
};

// A terminal is redrawn at most this often; plain lines come this far apart.
static const double kTerminalInterval = 0.25;
static const double kLinesInterval = 5.0;

// The mode a run's standard error and options give: a terminal line unless --quiet, plain lines only
// when --progress asks for them.
ProgressMode ChooseProgressMode(bool terminal, bool quiet, bool asked);

// "frame 120 of 801, 212 fps, 0:03 left": what is shown after `done` of `total` frames in `seconds`.
// The rate and the time left are left out until there is a rate to tell.
void FormatProgress(int done, int total, double seconds, char* text, size_t textSize);

double MonotonicSeconds();

void StartProgress(Progress* progress, ProgressMode mode, int total);

// Counts `frames` more frames done, and shows them when the interval has passed or all are done.
void AddProgress(Progress* progress, int frames);

// Ends the terminal line; nothing in the other modes.
void EndProgress(Progress* progress);
