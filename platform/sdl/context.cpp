// The stand-in's native side of pixel formats, rendering contexts and buffer swaps: SDL's OpenGL windows.
#include "platform/common/contexts.h"
#include "platform/sdl/sdl_platform.h"

struct BackendContext {
    SDL_GLContext context;
};

static void SdlAskForFormat(const PIXELFORMATDESCRIPTOR& format) {
    SDL_GL_ResetAttributes();
    // GLX takes the sizes as minimums and picks the closest visual: 16 bits ask for 5/6/5.
    bool small = format.cColorBits <= 16;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, small ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, small ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, small ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.cAlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.cDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.cStencilBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, format.cAccumRedBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, format.cAccumGreenBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, format.cAccumBlueBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, format.cAccumAlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (format.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0);
}

// The real window is made here, once its visual is known (double-buffered or not as asked, with the colour
// and depth sizes closest to the request that the display has); a window already shown without one is made
// again.
bool BackendSetPixelFormat(PlatformWindow* w, const PIXELFORMATDESCRIPTOR& asked) {
    if (SDL_Window* shown = SdlWindowOf(w)) {
        SDL_DestroyWindow(shown);
        w->native->sdl = nullptr;
    }
    SdlAskForFormat(asked);
    if (SdlRealizeWindow(w, true)) return true;
    // Nothing that close: take whatever double-buffered visual SDL finds.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (asked.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0);
    return SdlRealizeWindow(w, true) != 0;
}

BackendContext* BackendCreateContext(PlatformWindow* w) {
    if (!SdlWindowOf(w)) return nullptr;
    // SDL makes a new context current at once, WGL does not: put back what was current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    // Another program's window may go at any moment, and SDL takes its visual without looking.
    if (w->parent && !SdlXHoldWindow(SdlWindowOf(w), true)) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(SdlWindowOf(w));
    if (w->parent) SdlXHoldWindow(SdlWindowOf(w), false);
    if (!context) return nullptr;
    SDL_GL_MakeCurrent(previous ? previousWindow : nullptr, previous);
    return new BackendContext{context};
}

bool BackendMakeCurrent(PlatformWindow* w, BackendContext* c) {
    if (!c) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    if (!SdlWindowOf(w) || SDL_GL_MakeCurrent(SdlWindowOf(w), c->context) != 0) return false;
    // Swaps wait for the vertical retrace where the display has one, so the animation runs at its speed.
    SDL_GL_SetSwapInterval(1);
    return true;
}

void BackendDeleteContext(BackendContext* c) {
    if (SDL_GL_GetCurrentContext() == c->context) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(c->context);
    delete c;
}

bool BackendSwapBuffers(PlatformWindow* w) {
    if (!SdlWindowOf(w)) return false;
    SDL_GL_SwapWindow(SdlWindowOf(w));
    return true;
}
