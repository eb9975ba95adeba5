// Parses the saver's command lines, Windows' and XScreenSaver's, into one record of settings.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "saver/options.h"

SaverOptions DefaultSaverOptions() {
    SaverOptions options;
    memset(&options, 0, sizeof(options));
    options.mode = kSaverSettings;
    options.zoom = kSaverZoomDefault;
    options.periodMicroseconds = PeriodOfRate(kSaverRateDefault);
    return options;
}

int32_t PeriodOfRate(int32_t framesPerSecond) {
    if (framesPerSecond <= 0) return 0;
    return (int32_t)((1000000 + framesPerSecond / 2) / framesPerSecond);
}

// A second's microseconds over the other figure, rounded, either way round.
int32_t RateOfPeriod(int32_t periodMicroseconds) { return PeriodOfRate(periodMicroseconds); }

bool ParseWindowHandle(const char* text, uintptr_t* handle) {
    if (!text || !*text || *text == '-' || *text == '+' || isspace((unsigned char)*text)) return false;
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
        if (!isxdigit((unsigned char)*text)) return false;
    }
    char* end;
    errno = 0;
    unsigned long long value = strtoull(text, &end, base);
    if (errno || *end || value == 0 || value > (unsigned long long)UINTPTR_MAX) return false;
    *handle = (uintptr_t)value;
    return true;
}

bool ParseSaverNumber(const char* text, double low, double high, double* value) {
    if (!text || !*text || isspace((unsigned char)*text)) return false;
    char* end;
    errno = 0;
    double v = strtod(text, &end);
    // strtod takes "nan", "inf" and hexadecimal too; the range check refuses the first two.
    if (errno || *end || !(v >= low && v <= high)) return false;
    *value = v;
    return true;
}

// The next word of a line, copied into `word`; false at the end of the line.
static bool NextWord(const char** line, char* word, size_t size) {
    const char* p = *line;
    while (*p && isspace((unsigned char)*p)) ++p;
    if (!*p) return false;
    size_t n = 0;
    while (p[n] && !isspace((unsigned char)p[n])) ++n;
    // A word too long for any option is cut; it then matches nothing and is refused.
    size_t kept = n < size - 1 ? n : size - 1;
    memcpy(word, p, kept);
    word[kept] = '\0';
    *line = p + n;
    return true;
}

bool ParseWindowsSaverLine(const char* line, SaverOptions* options) {
    char word[64];
    const char* rest = line ? line : "";
    options->window = 0;
    if (!NextWord(&rest, word, sizeof word)) {
        options->mode = kSaverSettings;
        return true;
    }
    if ((word[0] != '/' && word[0] != '-') || !word[1]) return false;
    char verb = (char)tolower((unsigned char)word[1]);
    const char* handle = NULL;
    char next[64];
    if (word[2] == ':') {
        handle = word + 3;
    } else if (word[2] != '\0') {
        return false;
    } else if (NextWord(&rest, next, sizeof next)) {
        handle = next;
    }
    char extra[8];
    if (NextWord(&rest, extra, sizeof extra)) return false;
    switch (verb) {
    case 's':
        if (handle) return false;
        options->mode = kSaverFullScreen;
        return true;
    case 'p': options->mode = kSaverPreview; return handle && ParseWindowHandle(handle, &options->window);
    case 'c': options->mode = kSaverSettings; return !handle || ParseWindowHandle(handle, &options->window);
    case 'a':
        // The handle of the old password change is of no use: the saver has no password.
        options->mode = kSaverPassword;
        return true;
    }
    return false;
}

const char* const kHackUsage =
    "usage: galaxies [--root | --window-id ID | --window] [--fps] [--delay MICROSECONDS] [--zoom DISTANCE]\n"
    "                [--install] [--visual VISUAL] [--display DISPLAY]\n";

static bool Refuse(char* error, int errorSize, const char* what, const char* word) {
    snprintf(error, (size_t)errorSize, "%s '%s'", what, word);
    return false;
}

bool ParseHackLine(const char* line, SaverOptions* options, char* error, int errorSize) {
    // The hack's own defaults are those of its settings file, which leaves them off the command lines it saves.
    options->mode = kSaverOwnWindow;
    options->window = 0;
    options->fromEnvironment = false;
    options->periodMicroseconds = kSaverDelayDefault;
    bool windowGiven = false;
    char word[256], value[256];
    const char* rest = line ? line : "";
    while (NextWord(&rest, word, sizeof word)) {
        const char* name = word;
        if (name[0] != '-') return Refuse(error, errorSize, "not an option:", word);
        name += name[1] == '-' ? 2 : 1;
        bool takesValue = !strcmp(name, "window-id") || !strcmp(name, "delay") || !strcmp(name, "zoom") ||
                          !strcmp(name, "visual") || !strcmp(name, "display");
        if (takesValue && !NextWord(&rest, value, sizeof value))
            return Refuse(error, errorSize, "a value is needed after", word);
        double number;
        if (!strcmp(name, "root")) {
            // A window given by its id wins, whatever the order.
            if (!windowGiven) {
                options->mode = kSaverGiven;
                options->fromEnvironment = true;
            }
        } else if (!strcmp(name, "window-id")) {
            if (!ParseWindowHandle(value, &options->window)) return Refuse(error, errorSize, "not a window id:", value);
            options->mode = kSaverGiven;
            options->fromEnvironment = false;
            windowGiven = true;
        } else if (!strcmp(name, "window")) {
            // The later of --root and --window holds.
            options->fromEnvironment = false;
            if (!windowGiven) options->mode = kSaverOwnWindow;
        } else if (!strcmp(name, "fps")) {
            options->showRate = true;
        } else if (!strcmp(name, "delay")) {
            if (!ParseSaverNumber(value, 0, kSaverDelayHigh, &number) || number != (double)(int32_t)number)
                return Refuse(error, errorSize, "--delay takes whole microseconds from 0 to 1000000, not", value);
            options->periodMicroseconds = (int32_t)number;
        } else if (!strcmp(name, "zoom")) {
            if (!ParseSaverNumber(value, kSaverZoomLow, kSaverZoomHigh, &number))
                return Refuse(error, errorSize, "--zoom takes a distance from 3 to 40, not", value);
            options->zoom = (float)number;
        } else if (!strcmp(name, "install") || !strcmp(name, "visual")) {
            // A colormap or a visual of its own means nothing on a window it is given, and its own window
            // takes the GL visual the stand-in picks.
        } else if (!strcmp(name, "display")) {
            // The stand-in has opened the display it names before the line comes here.
        } else {
            return Refuse(error, errorSize, "unknown option", word);
        }
    }
    return true;
}
