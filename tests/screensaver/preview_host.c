/* A preview window of the test's own, as xscreensaver-settings makes one: a top-level window with a child
 * of WIDTH x HEIGHT, whose id it prints; on a line "destroy" on standard input it destroys both, says
 * "destroyed" and waits for the end of its input.
 * Usage: preview_host WIDTH HEIGHT */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <X11/Xlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: preview_host WIDTH HEIGHT\n");
        return 2;
    }
    int width = atoi(argv[1]), height = atoi(argv[2]);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "preview_host: no display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window top = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 100, (unsigned)width + 40,
                                     (unsigned)height + 40, 0, 0, WhitePixel(display, screen));
    Window child = XCreateSimpleWindow(display, top, 20, 20, (unsigned)width, (unsigned)height, 0, 0,
                                       BlackPixel(display, screen));
    XStoreName(display, top, "Preview host");
    XMapWindow(display, child);
    XMapWindow(display, top);
    XSync(display, False);
    printf("0x%lx\n", (unsigned long)child);
    fflush(stdout);
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        if (strncmp(line, "destroy", 7) != 0) continue;
        XDestroyWindow(display, top);
        XSync(display, False);
        printf("destroyed\n");
        fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
