// What the X tests need and xdotool cannot do: send the window manager's close request (WM_DELETE_WINDOW),
// and tell whether the pointer's cursor is hidden (fully transparent) where it is.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Two words, told apart with no connection open: "cursor" takes no operand and prints "hidden" or
// "shown", "close" takes a window id and sends it one event. Bad usage exits with 2 before the
// display is touched, a failed display or cursor read with 1.
int main(int argc, char** argv) {
    bool cursor = argc == 2 && !strcmp(argv[1], "cursor");
    if (!cursor && (argc != 3 || strcmp(argv[1], "close"))) {
        fprintf(stderr, "usage: %s close WINDOW-ID | cursor\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    if (cursor) {
        XFixesCursorImage* image = XFixesGetCursorImage(display);
        if (!image) return fprintf(stderr, "%s: no cursor image\n", argv[0]), 1;
        bool hidden = true;
        // The top byte of a pixel is its alpha, so one pixel that is not fully transparent makes
        // the cursor shown.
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
        // An empty event mask addresses the event to the client that created the window.
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
