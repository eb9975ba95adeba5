// galaxy-frames: reads the options and hands the work on, to --join, to a worker or to the coordinator.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "frames/coordinator.h"
#include "frames/options.h"
#include "frames/parts.h"
#include "frames/run.h"
#include "frames/star_folder.h"
#include "frames/worker.h"

// Parses the command line once, then takes the first branch that applies: help, join, worker or
// coordinator, whose result becomes the exit status. Stop signals are caught only for the last
// two.
int main(int argc, char** argv) {
    FramesOptions options;
    char error[256];
    if (!ParseFramesOptions(argc - 1, argv + 1, &options, error, sizeof error)) {
        fprintf(stderr, "galaxy-frames: %s (try --help)\n", error);
        return 2;
    }
    if (options.help) {
        fputs(FramesUsage(), stdout);
        PrintStarFolder();
        // fputs may leave text in stdio's buffer, so a full disk can first show at this flush.
        if (fflush(stdout) != 0 || ferror(stdout)) {
            fprintf(stderr, "galaxy-frames: cannot write the help: %s\n", strerror(errno));
            return 1;
        }
        return 0;
    }
    if (options.join) {
        return JoinParts(&options);
    }
    CatchStopSignals();
    if (options.workerChunks) {
        return RunWorker(&options);
    }
    return RunCoordinator(&options, argc - 1, argv + 1);
}
