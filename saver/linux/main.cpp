// The XScreenSaver hack's entry point: its options, the window it is handed, the folder of its star picture,
// and its clock, failures and the end of its window. The stand-in's main hands its arguments over as one line.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/sdl/foreign_window.h"
#include "platform/win32.h"
#include "scene/star_folder.h"
#include "saver/saver.h"
#include "saver/seed.h"

int64_t SaverClock() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

void ReportSaverFailure(SaverMode, const char* text) { fprintf(stderr, "galaxies: %s\n", text); }

// The daemon's window (or a preview's) is gone: the hack ends there and then, with 0, whatever its main thread
// is doing, which may be a frame that Mesa's software GLX spends seconds on, or the GL driver's loading. Nothing
// of the hack's is left to put back: its drawing went with the window, it changed no display mode, and the X
// server frees the rest with its connections.
void ForeignWindowDestroyed(uintptr_t) { _exit(0); }

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    SaverOptions options = DefaultSaverOptions();
    char error[300];
    if (!ParseHackLine(commandLine, &options, error, sizeof error)) {
        fprintf(stderr, "galaxies: %s\n%s", error, kHackUsage);
        return 1;
    }
    if (options.mode == kSaverGiven && options.fromEnvironment) {
        // The daemon names its window for each monitor; with none named, the root window.
        const char* named = getenv("XSCREENSAVER_WINDOW");
        if (named && *named && !ParseWindowHandle(named, &options.window)) {
            fprintf(stderr, "galaxies: XSCREENSAVER_WINDOW is not a window id: '%s'\n", named);
            return 1;
        }
    }
    // The loader reads Data/Star.bmp from the working folder, and the daemon starts hacks anywhere: the hack
    // stays in the folder that has it (a build tree's copy is the one beside the hack).
    char reason[PATH_MAX * 2 + 128];
    if (!EnterStarFolder(GALAXIES_HACK_DATA, "the hack", nullptr, reason, sizeof reason)) {
        fprintf(stderr, "galaxies: %s\n", reason);
        return 1;
    }
    return RunSaver(&options, SaverSeed((uint32_t)time(NULL), (uint32_t)getpid()));
}
