// The saver's frame schedule: steady frames with waits between, no burst after a stop, and the rate it counts.
#include <gtest/gtest.h>

#include <vector>

#include "saver/pacing.h"

namespace {

// The times at which a loop that draws whenever the schedule says a frame is due draws its frames, over
// `duration` microseconds, when each frame takes `cost` and the clock jumps by `gapLength` at `gapAt`
// (a stopped process). Waits are counted too.
struct PacedRun {
    std::vector<int64_t> frames;
    int waits;
};

PacedRun Simulate(int64_t period, int64_t cost, int64_t duration, int64_t gapAt = -1, int64_t gapLength = 0) {
    PacedRun run{{}, 0};
    FramePacer pacer;
    int64_t now = 1000;
    StartPacing(&pacer, period, now);
    bool gapDone = false;
    while (now < duration) {
        if (!gapDone && gapAt >= 0 && now >= gapAt) {
            now += gapLength;
            gapDone = true;
        }
        int64_t wait = PacingWait(&pacer, now);
        if (wait > 0) {
            ++run.waits;
            now += wait;
            continue;
        }
        run.frames.push_back(now);
        now += cost;
        PacingFrameDrawn(&pacer);
    }
    return run;
}

TEST(SaverPacing, CheapFramesAreDrawnOncePerPeriodWithAWaitBeforeEach) {
    PacedRun run = Simulate(16667, 2000, 1000000 + 1000);
    EXPECT_NEAR((double)run.frames.size(), 60.0, 1.0);
    EXPECT_GE(run.waits, (int)run.frames.size() - 1);
    for (size_t i = 1; i < run.frames.size(); ++i) EXPECT_EQ(run.frames[i] - run.frames[i - 1], 16667);
}

TEST(SaverPacing, ZeroPeriodNeverWaits) {
    PacedRun run = Simulate(0, 5000, 1000000);
    EXPECT_EQ(run.waits, 0);
    EXPECT_EQ(run.frames.size(), 200u);
}

TEST(SaverPacing, FramesTakingMostOfThePeriodStillKeepTheRate) {
    // Every frame costs 10 ms at a 16.7 ms period: the schedule holds, 60 frames a second.
    PacedRun run = Simulate(16667, 10000, 2000000);
    EXPECT_NEAR((double)run.frames.size(), 120.0, 1.0);
}

TEST(SaverPacing, FramesSlowerThanThePeriodRestartTheScheduleInsteadOfRunningBehindForEver) {
    // 25 ms frames at a 16.7 ms period: one after another with no wait, never a backlog to catch up.
    PacedRun run = Simulate(16667, 25000, 1000000);
    EXPECT_EQ(run.waits, 0);
    for (size_t i = 1; i < run.frames.size(); ++i) EXPECT_EQ(run.frames[i] - run.frames[i - 1], 25000);
}

struct GapCase {
    const char* what;
    int64_t gap;
};

TEST(SaverPacing, AfterAStopOrASuspendTheSamePaceWithNoBurst) {
    const GapCase cases[] = {{"half a period", 8000},
                             {"two periods", 33334},
                             {"SIGSTOP for ten seconds", 10000000},
                             {"a suspend of an hour", 3600000000LL}};
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.what);
        PacedRun run = Simulate(16667, 1000, 500000 + c.gap + 500000, 500000, c.gap);
        // No two frames closer than a period, but for one catching up after a gap shorter than a frame.
        int close = 0;
        for (size_t i = 1; i < run.frames.size(); ++i)
            if (run.frames[i] - run.frames[i - 1] < 16667) ++close;
        EXPECT_LE(close, 1);
        // About 60 frames in the second of drawing, wherever the gap fell.
        EXPECT_NEAR((double)run.frames.size(), 60.0, 2.0);
    }
}

TEST(SaverPacing, AClockThatGoesBackDoesNotHoldTheNextFrameBack) {
    FramePacer pacer;
    StartPacing(&pacer, 16667, 5000000);
    PacingFrameDrawn(&pacer);
    // The clock now reads a whole second earlier.
    EXPECT_EQ(PacingWait(&pacer, 4000000), 0);
    PacingFrameDrawn(&pacer);
    EXPECT_EQ(PacingWait(&pacer, 4000000), 16667);
}

TEST(SaverRate, CountsTheFramesOfEachWholeSecond) {
    RateMeter meter;
    StartRateMeter(&meter, 0);
    EXPECT_EQ(meter.shown, -1);
    for (int i = 1; i <= 59; ++i) CountFrame(&meter, i * 16667);
    EXPECT_EQ(meter.shown, -1);
    CountFrame(&meter, 60 * 16667);
    EXPECT_EQ(meter.shown, 60);
    // A stop of nine seconds then a frame: one slow second, not nine of nothing.
    CountFrame(&meter, 60 * 16667 + 9000000);
    EXPECT_EQ(meter.shown, 0);
    EXPECT_EQ(meter.frames, 0);
}

}  // namespace
