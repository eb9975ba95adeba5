// What the X tests need and xdotool cannot do: send the window manager's close request (WM_DELETE_WINDOW),
// tell whether the pointer's cursor is hidden (fully transparent) where it is, and wait until a window manager
// has started: until it frames a window of ours, mapped before it started.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static long long NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// A manager names itself on the root window before it has read its settings or loaded its theme, and before it
// has handled a single request; a window that it reparents into a frame shows that it is running. A window
// mapped while openbox starts can be left unmanaged for good (its map request is lost), so the check window is
// made before the manager starts (check-window), and kept after this client has gone: every manager frames
// the windows already mapped when it takes over.
static int MakeCheckWindow(Display* display) {
    Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, 0, nullptr);
    XStoreName(display, window, "window manager check");
    XMapWindow(display, window);
    XSetCloseDownMode(display, RetainPermanent);
    XSync(display, False);
    printf("0x%lx\n", (unsigned long)window);
    return 0;
}

static bool Framed(Display* display, Window window) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return parent != root;
}

// A child of the test's script that has ended is a zombie until the script's shell reaps it, which bash does
// at once, and gone after.
static bool Running(pid_t pid) {
    char path[64], line[256] = "";
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* file = fopen(path, "r");
    if (!file) return false;
    bool read = fgets(line, sizeof line, file) != nullptr;
    fclose(file);
    const char* state = strrchr(line, ')');
    return read && state && state[1] == ' ' && state[2] != 'Z';
}

// Gives 0 once the manager has framed the check window, 1 when the manager's process `pid` ends or `seconds`
// pass first. The check window goes either way, with everything else its client left.
static int WaitForManager(Display* display, int seconds, pid_t pid, Window window) {
    long long deadline = NowMs() + seconds * 1000LL;
    int status = -1;
    while (status < 0) {
        if (Framed(display, window)) {
            status = 0;
        } else if (!Running(pid)) {
            fprintf(stderr, "xwin: the window manager (process %d) has ended\n", (int)pid);
            status = 1;
        } else if (NowMs() >= deadline) {
            fprintf(stderr, "xwin: no window manager framed the window mapped before it within %d s\n", seconds);
            status = 1;
        } else {
            usleep(10000);
        }
    }
    XKillClient(display, window);
    return status;
}

int main(int argc, char** argv) {
    bool cursor = argc == 2 && !strcmp(argv[1], "cursor");
    bool check = argc == 2 && !strcmp(argv[1], "check-window");
    bool managed = argc == 5 && !strcmp(argv[1], "managed");
    if (!cursor && !check && !managed && (argc != 3 || strcmp(argv[1], "close"))) {
        fprintf(stderr, "usage: %s close WINDOW-ID | cursor | check-window | managed SECONDS MANAGER-PID WINDOW-ID\n",
                argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    if (managed) {
        int status = WaitForManager(display, atoi(argv[2]), (pid_t)atoi(argv[3]), (Window)strtoul(argv[4], nullptr, 0));
        XSync(display, False);
        XCloseDisplay(display);
        return status;
    }
    if (check) {
        int status = MakeCheckWindow(display);
        XCloseDisplay(display);
        return status;
    }
    if (cursor) {
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        if (!image) return fprintf(stderr, "%s: no cursor image\n", argv[0]), 1;
        bool hidden = true;
        for (int i = 0; i < image->width * image->height; i++)
            if (image->pixels[i] >> 24) hidden = false;
        printf("%s\n", hidden ? "hidden" : "shown");
        XFree(image);
    } else {
        Window window = (Window)strtoul(argv[2], nullptr, 0);
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
