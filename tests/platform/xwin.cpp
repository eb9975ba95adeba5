// What the X tests need and xdotool cannot do: send the window manager's close request (WM_DELETE_WINDOW),
// tell whether the pointer's cursor is hidden (fully transparent) where it is, and wait until a window manager
// has started: until it frames a window of ours.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <signal.h>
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
// has handled a single request; a window that it reparents into a frame shows that it is running. Gives 0 once
// it is, 1 when the manager's process `pid` ends or `seconds` pass first.
static int WaitForManager(Display* display, int seconds, pid_t pid) {
    Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes = {};
    attributes.event_mask = StructureNotifyMask;
    Window window = XCreateWindow(display, root, 0, 0, 16, 16, 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWEventMask, &attributes);
    XStoreName(display, window, "window manager check");
    XMapWindow(display, window);
    XFlush(display);
    long long deadline = NowMs() + seconds * 1000LL;
    int framed = 0;
    while (!framed) {
        while (!framed && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            framed = event.type == ReparentNotify && event.xreparent.window == window && event.xreparent.parent != root;
        }
        if (framed) break;
        if (kill(pid, 0) != 0) {
            fprintf(stderr, "xwin: the window manager (process %d) has ended\n", (int)pid);
            return 1;
        }
        if (NowMs() >= deadline) {
            fprintf(stderr, "xwin: no window manager framed a new window within %d s\n", seconds);
            return 1;
        }
        usleep(10000);
    }
    XDestroyWindow(display, window);
    return 0;
}

int main(int argc, char** argv) {
    bool cursor = argc == 2 && !strcmp(argv[1], "cursor");
    bool managed = argc == 4 && !strcmp(argv[1], "managed");
    if (!cursor && !managed && (argc != 3 || strcmp(argv[1], "close"))) {
        fprintf(stderr, "usage: %s close WINDOW-ID | cursor | managed SECONDS MANAGER-PID\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    if (managed) {
        int status = WaitForManager(display, atoi(argv[2]), (pid_t)atoi(argv[3]));
        XSync(display, False);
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
