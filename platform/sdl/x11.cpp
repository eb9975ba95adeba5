// What the stand-in does with Xlib itself: surviving X errors, focusing only a viewable window, and handing
// the keyboard focus back to the pointer.
#include <poll.h>
#include <pthread.h>
#include <stdio.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/sdl/foreign_window.h"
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
static std::vector<unsigned long> g_sdlGoneXWindows;
static Display* g_sdlXQueries = nullptr;

// The watching thread's own connection: set before the thread starts and never changed, so that both threads
// may read it.
static Display* g_sdlXWatch = nullptr;

static int SdlXError(Display* display, XErrorEvent* error) {
    // The watch's own question about a window that has gone already, on the watching thread, which sees the
    // answer: the state below is the main thread's.
    if (display == g_sdlXWatch) return 0;
    // An error about another program's window that the stand-in draws in (X's, or GLX's of its drawable): that
    // window is gone.
    for (PlatformWindow* w : g_platformWindows)
        if (w->parent && (unsigned long)(uintptr_t)w->parent == error->resourceid) {
            g_sdlGoneXWindows.push_back(error->resourceid);
            return 0;
        }
    // Nor are later errors about a window already gone, or the stand-in's own questions, which expect refusals.
    if (std::find(g_sdlGoneXWindows.begin(), g_sdlGoneXWindows.end(), error->resourceid) != g_sdlGoneXWindows.end())
        return 0;
    if (display == g_sdlXQueries) {
        if (error->error_code == BadWindow || error->error_code == BadDrawable)
            g_sdlGoneXWindows.push_back(error->resourceid);
        return 0;
    }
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

static Display* SdlXQueries() {
    if (!g_sdlXQueries) g_sdlXQueries = XOpenDisplay(nullptr);
    return g_sdlXQueries;
}

static bool SdlXGone(uintptr_t window) {
    return std::find(g_sdlGoneXWindows.begin(), g_sdlGoneXWindows.end(), (unsigned long)window) !=
           g_sdlGoneXWindows.end();
}

bool SdlXWindowSize(uintptr_t window, int* width, int* height) {
    Display* display = SdlXQueries();
    if (!display || SdlXGone(window)) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, (Window)window, &attributes)) return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

bool SdlXWindowAlive(uintptr_t window) {
    int width, height;
    return SdlXWindowSize(window, &width, &height);
}

uintptr_t SdlXRootWindow() {
    Display* display = SdlXQueries();
    return display ? (uintptr_t)DefaultRootWindow(display) : 0;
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

void SdlWatchXWindow(SDL_Window* window) {
    Display* display;
    Window x11;
    if (!SdlX11Of(window, &display, &x11)) return;
    // Its destruction comes as an event on SDL's connection, beside the events SDL asked for.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, x11, &attributes)) return;
    XSelectInput(display, x11, attributes.your_event_mask | StructureNotifyMask);
    XFlush(display);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void SdlXNoteGone(uintptr_t window) {
    if (!SdlXGone(window)) g_sdlGoneXWindows.push_back((unsigned long)window);
}

void SdlXEvent(const SDL_SysWMmsg* message) {
    if (!message || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message->msg.x11.event;
    if (event.type == DestroyNotify) SdlXNoteGone(event.xdestroywindow.window);
}

uintptr_t SdlXGoneWindow(size_t index) {
    return index < g_sdlGoneXWindows.size() ? (uintptr_t)g_sdlGoneXWindows[index] : 0;
}

int SdlXWait(int milliseconds) {
    Display* display = nullptr;
    Window x11;
    for (PlatformWindow* w : g_platformWindows)
        if (SdlWindowOf(w) && SdlX11Of(SdlWindowOf(w), &display, &x11)) break;
    if (!display) return -1;
    if (XPending(display) > 0) return 1;
    // SDL's own wait would wake itself with an event sent to a window, which may be another program's and gone.
    // A quit signal wakes it through its pipe, also one that came just before the wait began.
    pollfd wakers[2] = {{ConnectionNumber(display), POLLIN, 0}, {SdlQuitSignalFd(), POLLIN, 0}};
    return poll(wakers, wakers[1].fd >= 0 ? 2 : 1, milliseconds) > 0 ? 1 : 0;
}

bool SdlXHoldWindow(SDL_Window* window, bool hold) {
    Display* display;
    Window x11;
    if (!SdlX11Of(window, &display, &x11)) return true;
    if (!hold) {
        XUngrabServer(display);
        XFlush(display);
        return true;
    }
    XGrabServer(display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, x11, &attributes)) return true;
    XUngrabServer(display);
    XFlush(display);
    return false;
}

// Mesa's software GLX (22.3) reads the size of the window it draws in with XGetGeometry and uses it without
// looking whether the call failed: once the window has gone it takes whatever its variables held, and a frame
// then allocates and clears a framebuffer of that size, which can take seconds. Loading the GL driver on a
// busy machine can take as long. Neither lets the main thread hear of the window's end in time, so a thread on
// a connection of its own waits for it and tells the program there and then (ForeignWindowDestroyed), which
// decides what it means. The thread then ends; its connection stays open, so that no later connection takes
// its address.
static void* SdlWatchForeignWindow(void* data) {
    Window window = (Window)(uintptr_t)data;
    Display* display = g_sdlXWatch;
    XSelectInput(display, window, StructureNotifyMask);
    XWindowAttributes attributes;
    bool there = XGetWindowAttributes(display, window, &attributes);
    while (there) {
        XEvent event;
        XNextEvent(display, &event);
        there = event.type != DestroyNotify || event.xdestroywindow.window != window;
    }
    ForeignWindowDestroyed((uintptr_t)window);
    return nullptr;
}

void SdlXWatchForeignWindow(uintptr_t window) {
    if (g_sdlXWatch) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    g_sdlXWatch = display;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, SdlWatchForeignWindow, (void*)window) == 0) pthread_detach(thread);
}
