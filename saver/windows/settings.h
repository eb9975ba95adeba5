// galaxies.scr's settings: the registry that keeps them and the dialog that changes them.
#pragma once

#include <windows.h>

#include "saver/options.h"

// Reads the kept zoom and frame rate into `options`; what is missing or wrong keeps its default.
void LoadSaverSettings(SaverOptions* options);
// Keeps both, as the dialog's texts, already checked; false when the registry refused.
bool SaveSaverSettings(const char* zoom, const char* rate);
// The settings dialog, owned by `owner` (or by nobody); gives the exit code.
int RunSettingsDialog(HWND owner);
