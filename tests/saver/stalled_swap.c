/* A GL library for the hack's tests, given to SDL as SDL_OPENGL_LIBRARY: libGL's own, except that the first
 * glXSwapBuffers (which SDL looks up through glXGetProcAddressARB) holds the calling thread, as Mesa's
 * software GLX did in a frame on a window that had gone. It says "stalled in glXSwapBuffers" on standard
 * error, waits for its window's destruction, then holds on five seconds longer before it swaps and says
 * "stall over". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

static int g_stalled = 0;

static void* RealGl(const char* name) {
    void* gl = dlopen("libGL.so.1", RTLD_LAZY);
    void* real = gl ? dlsym(gl, name) : NULL;
    if (!real) {
        fprintf(stderr, "stalled_swap: no %s in libGL.so.1\n", name);
        _exit(3);
    }
    return real;
}

/* Waits on a connection of its own for the window's DestroyNotify; at once when the window is gone already. */
static void WaitForDestruction(Window window) {
    Display* display = XOpenDisplay(NULL);
    if (!display) return;
    XSelectInput(display, window, StructureNotifyMask);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes)) {
        XEvent event;
        do XNextEvent(display, &event);
        while (event.type != DestroyNotify || event.xdestroywindow.window != window);
    }
    XCloseDisplay(display);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static void (*real)(Display*, GLXDrawable);
    if (!real) real = (void (*)(Display*, GLXDrawable))RealGl("glXSwapBuffers");
    if (!g_stalled) {
        g_stalled = 1;
        fprintf(stderr, "stalled in glXSwapBuffers\n");
        WaitForDestruction((Window)drawable);
        sleep(5);
        fprintf(stderr, "stall over\n");
    }
    real(display, drawable);
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    static __GLXextFuncPtr (*real)(const GLubyte*);
    if (!real) real = (__GLXextFuncPtr(*)(const GLubyte*))RealGl("glXGetProcAddressARB");
    if (strcmp((const char*)name, "glXSwapBuffers") == 0) return (__GLXextFuncPtr)glXSwapBuffers;
    return real(name);
}
