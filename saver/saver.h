// The saver's run, shared by Windows' galaxies.scr and the XScreenSaver hack: its window of the kind asked
// for, the scene in it, and frames at a steady pace until it is told to end.
#pragma once

#include <stdint.h>

#include "saver/options.h"

// Opens the window, sets the scene up, seeds it with `seed` and draws until the saver is to end. The working
// folder must hold Data/Star.bmp. Gives the exit code: 0 when it ran and was ended, 1 when it could not run.
int RunSaver(const SaverOptions* options, uint32_t seed);

// Supplied by each system's entry files.
// A steady clock in microseconds, for the frame schedule.
int64_t SaverClock();
// Tells a failure to open the way the mode wants: a box for the full-screen saver, standard error for the
// hack, nothing for a preview.
void ReportSaverFailure(SaverMode mode, const char* text);
