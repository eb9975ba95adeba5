// The saver's frame schedule: a frame every period, waiting in between, and the frame rate it reaches.
#pragma once

#include <stdint.h>

struct FramePacer {
    int64_t period;  // microseconds between frames; 0 draws the next frame at once
    int64_t due;     // when the next frame is due, on the caller's clock in microseconds
};

struct RateMeter {
    int64_t since;  // the start of the second being counted
    int32_t frames;  // frames drawn in it so far
    int32_t shown;   // frames of the last whole second, -1 before the first has ended
};

// The first frame is due at once.
void StartPacing(FramePacer* pacer, int64_t period, int64_t now);
// Microseconds to wait before the next frame; 0 when it is due.
int64_t PacingWait(const FramePacer* pacer, int64_t now);
// A frame has been drawn at `now`: the next is due one period after this one was. When that is still more
// than a period behind `now` (a stopped process, a suspend, a slow frame), the schedule starts again from now,
// so that no burst of frames catches up.
void PacingFrameDrawn(FramePacer* pacer, int64_t now);

void StartRateMeter(RateMeter* meter, int64_t now);
// Counts a frame drawn at `now`; each whole second ended updates `shown`.
void CountFrame(RateMeter* meter, int64_t now);
