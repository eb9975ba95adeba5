// The XScreenSaver hack's entry point: its options, the window it is handed, the folder of its star picture,
// and its clock and failures. The stand-in's main hands its arguments over as one line.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/win32.h"
#include "saver/saver.h"
#include "saver/seed.h"

int64_t SaverClock() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

void ReportSaverFailure(SaverMode, const char* text) { fprintf(stderr, "galaxies: %s\n", text); }

static bool HasStar(const std::string& folder) { return access((folder + "/Data/Star.bmp").c_str(), R_OK) == 0; }

// The loader reads Data/Star.bmp from the working folder, and the daemon starts hacks anywhere: the hack goes
// to the folder beside itself that has it (a build tree's), or else to the installed data folder.
static bool EnterStarFolder() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return HasStar(".");
    self[length] = '\0';
    std::string beside(self);
    beside.erase(beside.rfind('/') + 1);
    const std::string installed = beside + GALAXIES_HACK_DATA;
    for (const std::string& folder : {beside, installed})
        if (HasStar(folder)) return chdir(folder.c_str()) == 0;
    fprintf(stderr, "galaxies: no Data/Star.bmp beside %s, nor in %s\n", self, installed.c_str());
    return false;
}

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
    if (!EnterStarFolder()) return 1;
    return RunSaver(&options, SaverSeed((uint32_t)time(NULL), (uint32_t)getpid()));
}
