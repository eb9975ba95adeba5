/* The hack's promises to its daemon, tried from outside at moments of its start-up and run: it is started on
 * a window of a host of ours (as --window-id), and DELAY milliseconds after the start the window is destroyed
 * (destroy), SIGTERM is sent (sigterm), or both at once, as a daemon's deactivation does (both). It must then
 * end within a second: with 0; after SIGTERM sent before the hack caught it (before its main), by the signal
 * itself; and, when only the window went, with 1 and a line on standard error too. Meanwhile a second
 * connection of ours keeps asking the server for answers: none may wait a second, as one would while the
 * hack held the server and waited for another client.
 * Prints one line per try, and fails when any try broke a promise. The hack's standard error goes to
 * OUTDIR/CASE-DELAY.err.
 * Usage: hack_contract HACK OUTDIR destroy|sigterm|both DELAY... */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>

static const long kLimitMs = 1000;

static long NowMs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void SleepUntil(long ms) {
    long left = ms - NowMs();
    if (left <= 0) return;
    struct timespec pause = {left / 1000, (left % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

/* The pinger: round trips on a connection of its own, the longest one kept. */
static volatile int g_pinging;
static volatile long g_pingStarted, g_longestPing;

static void* Ping(void* data) {
    Display* display = data;
    while (g_pinging) {
        g_pingStarted = NowMs();
        XSync(display, False);
        long took = NowMs() - g_pingStarted;
        if (took > g_longestPing) g_longestPing = took;
        g_pingStarted = 0;
        usleep(2000);
    }
    return NULL;
}

/* The longest round trip so far, counting one still waiting. */
static long LongestPing(void) {
    long started = g_pingStarted, longest = g_longestPing;
    if (started && NowMs() - started > longest) longest = NowMs() - started;
    return longest;
}

/* Whether the process has SIGTERM handled or blocked, as /proc tells: from then on it must end with 0. */
static int CatchesTerm(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* status = fopen(path, "r");
    if (!status) return 0;
    int caught = 0;
    const unsigned long long term = 1ull << (SIGTERM - 1);
    while (fgets(line, sizeof line, status)) {
        unsigned long long mask;
        if ((sscanf(line, "SigCgt: %llx", &mask) == 1 || sscanf(line, "SigBlk: %llx", &mask) == 1) && (mask & term))
            caught = 1;
    }
    fclose(status);
    return caught;
}

/* Each thread's state and kernel wait, for a hack that does not end. */
static void TellThreads(pid_t pid) {
    char command[160];
    snprintf(command, sizeof command,
             "for t in /proc/%d/task/*; do echo \"    thread ${t##*/}: $(cut -d' ' -f3 $t/stat) $(cat $t/wchan)\"; "
             "done",
             (int)pid);
    if (system(command) != 0) fprintf(stderr, "    (no threads to tell of)\n");
    /* Where each one is, where a debugger is at hand. */
    snprintf(command, sizeof command,
             "command -v gdb >/dev/null && gdb -p %d -batch -nx -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' "
             "| sed 's/^/    /'",
             (int)pid);
    if (system(command) != 0) fprintf(stderr, "    (no debugger to tell where they are)\n");
}

static int HasErrorLine(const char* path) {
    FILE* file = fopen(path, "r");
    if (!file) return 0;
    char line[512];
    int found = 0;
    while (fgets(line, sizeof line, file))
        if (strncmp(line, "galaxies: ", 10) == 0) found = 1;
    fclose(file);
    return found;
}

/* One try; 0 when the hack kept its promises. */
static int Try(Display* display, const char* hack, const char* outdir, const char* kind, long delay) {
    int screen = DefaultScreen(display);
    Window top = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 100, 440, 340, 0, 0,
                                     WhitePixel(display, screen));
    Window child = XCreateSimpleWindow(display, top, 20, 20, 400, 300, 0, 0, BlackPixel(display, screen));
    XMapWindow(display, child);
    XMapWindow(display, top);
    XSync(display, False);
    char id[32], err[4096];
    snprintf(id, sizeof id, "0x%lx", (unsigned long)child);
    snprintf(err, sizeof err, "%s/%s-%ld.err", outdir, kind, delay);
    int destroy = strcmp(kind, "sigterm") != 0, term = strcmp(kind, "destroy") != 0;

    g_longestPing = 0;
    long start = NowMs();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execl(hack, hack, "--window-id", id, (char*)NULL);
        _exit(127);
    }
    SleepUntil(start + delay);
    int caught = term && CatchesTerm(pid);
    if (destroy) {
        XDestroyWindow(display, top);
        XFlush(display);
    }
    if (term) kill(pid, SIGTERM);
    long told = NowMs();
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && NowMs() - told <= kLimitMs) usleep(1000);
    long took = NowMs() - told;
    int failed = 0;
    char verdict[200] = "";
    if (ended != pid) {
        snprintf(verdict, sizeof verdict, "still running %ld ms after", took);
        fprintf(stderr, "  the hack %d after %s at %ld ms:\n", (int)pid, kind, delay);
        TellThreads(pid);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        failed = 1;
    } else if (WIFSIGNALED(status)) {
        snprintf(verdict, sizeof verdict, "killed by signal %d", WTERMSIG(status));
        /* The default action, before the hack's main caught the signal. */
        failed = !(term && !caught && WTERMSIG(status) == SIGTERM);
    } else {
        int code = WEXITSTATUS(status);
        snprintf(verdict, sizeof verdict, "status %d", code);
        if (code == 1 && !term)
            failed = !HasErrorLine(err);
        else
            failed = code != 0;
        if (code == 1 && failed && !term) strcat(verdict, ", with no line on standard error");
    }
    if (!destroy) {
        XDestroyWindow(display, top);
        XSync(display, False);
    }
    long longest = LongestPing();
    if (longest >= kLimitMs) failed = 1;
    printf("%s %s at %4ld ms%s: %s in %ld ms; the server answered others within %ld ms (%s)\n",
           failed ? "FAIL" : "ok  ", kind, delay, term ? (caught ? " (caught)" : " (not caught yet)") : "", verdict,
           took, longest, err);
    fflush(stdout);
    return failed;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: hack_contract HACK OUTDIR destroy|sigterm|both DELAY...\n");
        return 2;
    }
    const char* kind = argv[3];
    if (strcmp(kind, "destroy") && strcmp(kind, "sigterm") && strcmp(kind, "both")) {
        fprintf(stderr, "hack_contract: unknown case %s\n", kind);
        return 2;
    }
    XInitThreads();
    Display* display = XOpenDisplay(NULL);
    Display* pinger = XOpenDisplay(NULL);
    if (!display || !pinger) {
        fprintf(stderr, "hack_contract: no display\n");
        return 1;
    }
    g_pinging = 1;
    pthread_t thread;
    pthread_create(&thread, NULL, Ping, pinger);
    int failures = 0;
    for (int i = 4; i < argc; i++) failures += Try(display, argv[1], argv[2], kind, atol(argv[i]));
    g_pinging = 0;
    pthread_join(thread, NULL);
    XCloseDisplay(pinger);
    XCloseDisplay(display);
    return failures ? 1 : 0;
}
