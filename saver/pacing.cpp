// The saver's frame schedule and its frame-rate count, on a clock of microseconds that the caller reads.
#include "saver/pacing.h"

void StartPacing(FramePacer* pacer, int64_t period, int64_t now) {
    pacer->period = period > 0 ? period : 0;
    pacer->due = now;
}

int64_t PacingWait(FramePacer* pacer, int64_t now) {
    // A clock that went back (one set by hand) would otherwise hold the next frame back as long.
    if (now - pacer->due > pacer->period || pacer->due - now > pacer->period) pacer->due = now;
    return pacer->due > now ? pacer->due - now : 0;
}

void PacingFrameDrawn(FramePacer* pacer) { pacer->due += pacer->period; }

void StartRateMeter(RateMeter* meter, int64_t now) {
    meter->since = now;
    meter->frames = 0;
    meter->shown = -1;
}

void CountFrame(RateMeter* meter, int64_t now) {
    meter->frames += 1;
    int64_t elapsed = now - meter->since;
    if (elapsed < 1000000) return;
    // A long gap (a stopped process) is one second of few frames, not many seconds of none.
    meter->shown = (int32_t)((meter->frames * 1000000LL + elapsed / 2) / elapsed);
    meter->frames = 0;
    meter->since = now;
}
