/* Runs a command as the reaper of everything it starts: a process whose parent ends before it (a hack whose
 * daemon has gone) comes to this one, which writes how each of them ended, "PID NAME exit CODE" or
 * "PID NAME signal N", as a line of LOG. Ends with the command, with its status (orphans left then, a session
 * bus that the command's helpers started, say, go on to the system's reaper).
 * Usage: reaper LOG COMMAND [ARGUMENT...] */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: reaper LOG COMMAND [ARGUMENT...]\n");
        return 2;
    }
    FILE* log = fopen(argv[1], "a");
    if (!log || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        perror("reaper");
        return 2;
    }
    pid_t command = fork();
    if (command == 0) {
        fclose(log);
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int code = 127;
    for (;;) {
        /* The name first, while the zombie is still there to tell it. */
        siginfo_t info;
        memset(&info, 0, sizeof(info));
        if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            break;
        }
        char path[64], name[64] = "?";
        snprintf(path, sizeof path, "/proc/%d/comm", (int)info.si_pid);
        FILE* comm = fopen(path, "r");
        if (comm) {
            if (fgets(name, sizeof name, comm)) name[strcspn(name, "\n")] = '\0';
            fclose(comm);
        }
        int status;
        waitpid(info.si_pid, &status, 0);
        if (info.si_pid == command) {
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (WIFEXITED(status))
            fprintf(log, "%d %s exit %d\n", (int)info.si_pid, name, WEXITSTATUS(status));
        else
            fprintf(log, "%d %s signal %d\n", (int)info.si_pid, name, WTERMSIG(status));
        fflush(log);
    }
    fclose(log);
    return code;
}
