// The XScreenSaver hack's entry point: its options, the window it is handed, the folder of its star picture,
// and its clock and failures. The stand-in's main hands its arguments over as one line.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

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
