// The saver's two settings, kept per user in HKEY_CURRENT_USER\Software\Galaxies\Screensaver.
#include <windows.h>
#include <stdio.h>

#include "saver/windows/settings.h"

// Keeps the zoom and the frame rate as two registry strings under one key. Loading changes only
// the options whose string passes its checks, so the caller fills in defaults first; saving writes
// the texts as given.
static const char* const kSettingsKey = "Software\\Galaxies\\Screensaver";

void LoadSaverSettings(SaverOptions* options) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    // Each value is a string, as the dialog shows it; one that is missing or out of range keeps the default.
    char text[64];
    // One byte is held back for the terminator added below, since a registry string can be stored
    // without one.
    DWORD type, size = sizeof(text) - 1;
    double value;
    if (RegQueryValueExA(key, "Zoom", NULL, &type, (BYTE*)text, &size) == ERROR_SUCCESS && type == REG_SZ) {
        text[size] = '\0';
        if (ParseSaverNumber(text, kSaverZoomLow, kSaverZoomHigh, &value)) options->zoom = (float)value;
    }
    // The first query overwrote size with the length it found: a stored "5" leaves 2, too small
    // for "60" and its terminator.
    size = sizeof(text) - 1;
    if (RegQueryValueExA(key, "FramesPerSecond", NULL, &type, (BYTE*)text, &size) == ERROR_SUCCESS && type == REG_SZ) {
        text[size] = '\0';
        if (ParseSaverNumber(text, kSaverRateLow, kSaverRateHigh, &value) && value == (double)(int)value)
            options->periodMicroseconds = PeriodOfRate((int32_t)value);
    }
    RegCloseKey(key);
}

bool SaveSaverSettings(const char* zoom, const char* rate) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL) != ERROR_SUCCESS)
        return false;
    // The rate is written only after the zoom succeeds; if the rate then fails, the new zoom
    // stays.
    bool saved = RegSetValueExA(key, "Zoom", 0, REG_SZ, (const BYTE*)zoom, (DWORD)strlen(zoom) + 1) == ERROR_SUCCESS &&
                 RegSetValueExA(key, "FramesPerSecond", 0, REG_SZ, (const BYTE*)rate, (DWORD)strlen(rate) + 1) ==
                     ERROR_SUCCESS;
    RegCloseKey(key);
    return saved;
}
