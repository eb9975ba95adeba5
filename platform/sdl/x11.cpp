// What the stand-in does with Xlib itself: surviving X errors, focusing only a viewable window, and handing
// the keyboard focus back to the pointer.
#include <stdio.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/sdl_platform.h"

static bool SdlX11Of(SDL_Window* window, Display** display, Window* x11) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *x11 = info.info.x11.window;
    return true;
}

// Xlib's default handler ends the process on any error, even one a window manager provokes by keeping a
// frame unmapped a moment longer; a Windows program survives such refusals, so the error is only told.
static int SdlXError(Display* display, XErrorEvent* error) {
    char text[128];
    XGetErrorText(display, error->error_code, text, sizeof text);
    fprintf(stderr, "X error ignored: %s (request %d.%d)\n", text, error->request_code, error->minor_code);
    return 0;
}

// SDL's own handler, set at its video start, puts the desktop mode back and then ends the process; ours
// replaces it once SDL is up. A lost connection still ends the process through the I/O error handler.
void SdlSurviveXErrors() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && SDL_strcmp(driver, "x11") == 0) XSetErrorHandler(SdlXError);
}

int SdlTakeFocus(SDL_Window* window) {
    Display* display;
    Window x11;
    if (!SdlX11Of(window, &display, &x11)) {
        SDL_SetWindowInputFocus(window);
        return 1;
    }
    // X refuses the focus to a window that is not viewable (BadMatch): a window manager may hold back its
    // frame after the map, so the focus waits for the window to show.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, x11, &attributes) || attributes.map_state != IsViewable) return 0;
    XSetInputFocus(display, x11, RevertToParent, CurrentTime);
    XFlush(display);
    return 1;
}

// SDL takes the focus with no fallback, so when its window goes or a box comes up with no window manager,
// keys would reach nobody; X's default, focus under the pointer, is put back instead.
void SdlFocusFollowsPointer(SDL_Window* window) {
    Display* display;
    Window x11;
    if (!SdlX11Of(window, &display, &x11)) return;
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    if (focus != x11) return;
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(display);
}
