// The progress line: redrawn on a terminal a few times a second, or a plain line now and then.
#include "frames/progress.h"

#include <stdio.h>
#include <time.h>

// Quiet wins over everything, and a terminal wins over `asked`: --progress on a terminal still
// gives the redrawn line.
ProgressMode ChooseProgressMode(bool terminal, bool quiet, bool asked) {
    if (quiet) {
        return kProgressNone;
    }
    return terminal ? kProgressTerminal : asked ? kProgressLines : kProgressNone;
}

void FormatProgress(int done, int total, double seconds, char* text, size_t textSize) {
    int length = snprintf(text, textSize, "frame %d of %d", done, total);
    // The bare count stays as the text here. Past this point the division has a nonzero rate, and
    // the space left in `text` is at least one byte.
    if (length < 0 || (size_t)length >= textSize || done <= 0 || seconds <= 0) {
        return;
    }
    double rate = done / seconds;
    // Adding a half rounds to the nearest second: 120 of 801 at 212 fps leaves 681 / 212 = 3.2,
    // shown as 0:03.
    long left = (long)((total - done) / rate + 0.5);
    snprintf(text + length, textSize - (size_t)length, ", %.*f fps, %ld:%02ld left", rate < 10 ? 1 : 0, rate, left / 60,
             left % 60);
}

double MonotonicSeconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

void StartProgress(Progress* progress, ProgressMode mode, int total) {
    progress->mode = mode;
    progress->total = total;
    progress->done = 0;
    // No count equals -1, so nothing passes for already shown.
    progress->shownDone = -1;
    progress->start = MonotonicSeconds();
    // Set back by the longer of the two intervals, so the first frames counted are shown at once
    // in either mode.
    progress->shown = progress->start - kLinesInterval;
    progress->lineLength = 0;
}

void AddProgress(Progress* progress, int frames) {
    progress->done += frames;
    if (progress->mode == kProgressNone || progress->done == progress->shownDone) {
        return;
    }
    double now = MonotonicSeconds();
    double interval = progress->mode == kProgressTerminal ? kTerminalInterval : kLinesInterval;
    // Reaching the total skips the interval, or the last line could stay short of it.
    if (now - progress->shown < interval && progress->done < progress->total) {
        return;
    }
    char text[160];
    FormatProgress(progress->done, progress->total, now - progress->start, text, sizeof text);
    if (progress->mode == kProgressTerminal) {
        // Spaces over what is left of a longer line before.
        int length = 0;
        for (const char* c = text; *c; ++c) {
            ++length;
        }
        // After 40 characters, a line of 36 gets 4 spaces; a width of 0 adds none.
        fprintf(stderr, "\r%s%*s", text, progress->lineLength > length ? progress->lineLength - length : 0, "");
        progress->lineLength = length;
    } else {
        fprintf(stderr, "galaxy-frames: %s\n", text);
    }
    progress->shown = now;
    progress->shownDone = progress->done;
}

void EndProgress(Progress* progress) {
    // A zero length means no line is open, so a second call prints nothing.
    if (progress->mode == kProgressTerminal && progress->lineLength > 0) {
        fprintf(stderr, "\n");
        progress->lineLength = 0;
    }
}
