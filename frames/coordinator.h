// The coordinator: a render's checks before the first frame, its plan of chunks and jobs, its workers or its
// own drawing, their reports and progress, and the video joined from the chunks.
#pragma once

#include "frames/options.h"

// Renders what the options ask for. `words` are the command line's (after the program's name), which each
// worker is started with. Its exit status.
int RunCoordinator(const FramesOptions* options, int count, char** words);
