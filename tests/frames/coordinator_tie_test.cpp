// A worker's tie to its coordinator: SIGTERM when the coordinator ends, and a coordinator already gone seen
// at once whoever adopted the worker; and its report, which fails once no one reads it.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "frames/coordinator_tie.h"
#include "frames/files.h"

namespace {

// Waits for a child of this process for up to five seconds; its wait status, or -1 while it still runs.
int WaitBriefly(pid_t child) {
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return -1;
}

// A coordinator that starts one worker and then ends, early (before the worker ties itself) or late
// (after). This process stands for a subreaper such as systemd --user: it adopts the worker, whose
// parent is then neither the coordinator nor init.
TEST(CoordinatorTie, AWorkerEndsWithItsCoordinatorWhoeverAdoptsIt) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (int early : {0, 1}) {
        SCOPED_TRACE(early ? "the coordinator ended before the worker tied itself" : "it ended after");
        int tied[2], worker[2];
        ASSERT_EQ(pipe(tied), 0);
        ASSERT_EQ(pipe(worker), 0);
        pid_t coordinator = fork();
        if (coordinator == 0) {
            pid_t self = getpid();
            pid_t child = fork();
            if (child == 0) {
                while (early && getppid() == self) {
                    usleep(1000);
                }
                char result = TieToCoordinator(self) ? 'y' : 'n';
                ssize_t written = write(tied[1], &result, 1);
                if (result == 'n' || written != 1) {
                    _exit(3);
                }
                pause();
                _exit(4);
            }
            ssize_t written = write(worker[1], &child, sizeof child);
            char result = 0;
            if (!early && read(tied[0], &result, 1) != 1) {
                _exit(1);
            }
            _exit(written == sizeof child ? 0 : 2);
        }
        close(worker[1]);
        close(tied[1]);
        pid_t child = -1;
        ASSERT_EQ(read(worker[0], &child, sizeof child), (ssize_t)sizeof child);
        close(worker[0]);
        EXPECT_EQ(WaitBriefly(coordinator), 0);
        int status = WaitBriefly(child);
        ASSERT_NE(status, -1) << "the worker outlived its coordinator";
        if (early) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        }
        if (early) {
            // The late worker's answer went to its coordinator, which waited for it.
            char result = 0;
            EXPECT_EQ(read(tied[0], &result, 1), 1);
            EXPECT_EQ(result, 'n');
        }
        close(tied[0]);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(CoordinatorTie, AReportNoOneReadsMeansStop) {
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    long long report[2] = {7, 42};
    ASSERT_TRUE(WriteAllBytes(ends[1], report, sizeof report));
    long long got[2] = {0, 0};
    ASSERT_EQ(read(ends[0], got, sizeof got), (ssize_t)sizeof got);
    EXPECT_EQ(got[1], 42);
    close(ends[0]);
    errno = 0;
    EXPECT_FALSE(WriteAllBytes(ends[1], report, sizeof report));
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
}

}  // namespace
