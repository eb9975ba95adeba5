// The run's set-up from its options, and the signals that stop it.
#include "frames/run.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "frames/files.h"

volatile sig_atomic_t g_stopSignal = 0;

static void NoteStopSignal(int signal) { g_stopSignal = signal; }

static volatile sig_atomic_t s_holdReleased = 0;

static void NoteHoldReleased(int) { s_holdReleased = 1; }

bool SetUpRun(const FramesOptions* options, RenderRun* run) {
    run->options = *options;
    if (options->video) {
        run->format = ChooseVideoFormat(options);
    }
    run->plan = PlanChunks(options, !options->video ? 0
                                    : IsGif(run)    ? options->frames / options->every
                                                    : run->format.chunkFrames);
    RenderSettings settings = RenderSettingsOf(options);
    run->settings = FormatRenderSettings(&settings);
    // Everything that can be found missing is found before the first frame.
    run->ffmpeg = options->video ? FindOnPath("ffmpeg") : "";
    if (options->video && run->ffmpeg.empty()) {
        fprintf(stderr,
                "galaxy-frames: --video needs ffmpeg, which is not installed; "
                "install it with: sudo apt-get install ffmpeg\n");
        return false;
    }
    return true;
}

bool IsGif(const RenderRun* run) { return run->options.video && run->format.kind == kVideoGif; }

void CatchStopSignals() {
    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = NoteStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    if (TestHoldChunks() >= 0) {
        stop.sa_handler = NoteHoldReleased;
        sigaction(SIGUSR1, &stop, nullptr);
    }
    // A broken pipe to ffmpeg is reported from the write, not by dying.
    signal(SIGPIPE, SIG_IGN);
}

int TestHoldChunks() {
    const char* text = getenv("GALAXY_FRAMES_TEST_HOLD_AFTER_CHUNKS");
    return text && text[0] ? atoi(text) : -1;
}

void HoldForTest() {
    // Polled, so that a signal between the look and the wait is not missed.
    while (!g_stopSignal && !s_holdReleased) {
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}
