// The saver's settings and its command lines: Windows' screen-saver verbs and XScreenSaver's hack options.
#pragma once

#include <stdint.h>

enum SaverMode {
    kSaverFullScreen,  // Windows /s: a popup over every monitor
    kSaverPreview,     // Windows /p: a child of the given window
    kSaverSettings,    // Windows /c, /c:HWND or nothing: the settings dialog
    kSaverPassword,    // Windows /a: the old password change, which ends at once
    kSaverGiven,       // Linux --root or --window-id: the X window it is handed
    kSaverOwnWindow,   // Linux --window: a window of its own, for trying it out
};

// The ranges and defaults, which the XScreenSaver settings file states too.
const float kSaverZoomDefault = 10.0f;
const float kSaverZoomLow = 3.0f;
const float kSaverZoomHigh = 40.0f;
const int32_t kSaverRateDefault = 60;
const int32_t kSaverRateLow = 1;
const int32_t kSaverRateHigh = 120;
const int32_t kSaverDelayDefault = 16667;  // microseconds: 60 frames a second
const int32_t kSaverDelayHigh = 1000000;

struct SaverOptions {
    SaverMode mode;
    uintptr_t window;            // the window to draw in (preview, given) or to own the dialog; 0 for none
    bool fromEnvironment;        // --root: the window comes from XSCREENSAVER_WINDOW, else it is the root
    float zoom;                  // camera distance, a positive number
    int32_t periodMicroseconds;  // between frames; 0 draws with no wait
    bool showRate;               // --fps: the frame rate in a corner
};

// The defaults: Windows' settings dialog with no owner, 60 frames a second, distance 10.
SaverOptions DefaultSaverOptions();

// Frames a second as a period, and back, rounded to the nearest.
int32_t PeriodOfRate(int32_t framesPerSecond);
int32_t RateOfPeriod(int32_t periodMicroseconds);

// A positive decimal or "0x" hexadecimal window handle; false for anything else.
bool ParseWindowHandle(const char* text, uintptr_t* handle);
// A number within [low, high], the whole text; false otherwise.
bool ParseSaverNumber(const char* text, double low, double high, double* value);

// Windows' command line without the program's name: "/s", "/p HWND", "/c", "/c:HWND", "/a HWND" or nothing,
// in any case, with "-" for "/" and a space or a colon before the handle. The zoom and rate are left as
// they are (they come from the registry). False for a line it does not know.
bool ParseWindowsSaverLine(const char* line, SaverOptions* options);

// XScreenSaver's hack options, one dash or two: -root, -window-id ID, -window, -fps, -delay N, -zoom Z,
// -install, -visual V, -display D. False with a reason in `error` for anything else.
bool ParseHackLine(const char* line, SaverOptions* options, char* error, int errorSize);

// The hack's usage, one option a line.
extern const char* const kHackUsage;
