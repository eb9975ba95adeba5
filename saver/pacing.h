// The saver's frame schedule: a frame every period, waiting in between, and the frame rate it reaches.
#pragma once

#include <stdint.h>

struct FramePacer {
    int64_t period;  // microseconds between frames; 0 draws the next frame at once
    int64_t due;     // when the next frame is due, on the caller's clock in microseconds
};

struct RateMeter {
    int64_t since;   // the start of the second being counted
    int32_t frames;  // frames drawn in it so far
    int32_t shown;   // frames of the last whole second, -1 before the first has ended
};

// The first frame is due at once.
void StartPacing(FramePacer* pacer, int64_t period, int64_t now);
// Microseconds to wait before the next frame; 0 when it is due. When the saver is more than a period behind
// (a stopped process, a suspend, slow frames) or the clock went back, the schedule starts again from now: the
// frame is due at once and the next one a period after it, so no burst of frames catches up.
int64_t PacingWait(FramePacer* pacer, int64_t now);
// A frame has been drawn: the next is due one period after this one was.
void PacingFrameDrawn(FramePacer* pacer);

void StartRateMeter(RateMeter* meter, int64_t now);
// Counts a frame drawn at `now`; each whole second ended updates `shown`.
void CountFrame(RateMeter* meter, int64_t now);
