// The coordinator of a render: its checks, plan, workers or own drawing, reports, progress and joined video.
#pragma once

#include "frames/options.h"

// Renders what the options ask for. `words` are the command line's (after the program's name), which each
// worker is started with. Its exit status.
int RunCoordinator(const FramesOptions* options, int count, char** words);
