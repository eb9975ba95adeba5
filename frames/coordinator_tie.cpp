// A worker's tie to its coordinator: the parent-death signal and the check that the parent is still it.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "frames/coordinator_tie.h"

int TieToCoordinator(pid_t coordinator) {
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
        return 0;
    }
    // Checked after the signal is asked for: a coordinator that ended before is seen here, one that ends
    // after sends the signal.
    return getppid() == coordinator;
}
