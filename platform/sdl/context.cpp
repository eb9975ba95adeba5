// The stand-in's pixel formats, WGL rendering contexts and buffer swap over SDL's OpenGL windows.
#include "platform/common/contexts.h"
#include "platform/sdl/sdl_platform.h"

struct BackendContext {
    SDL_GLContext context;
};

// The one format is for a window with OpenGL, double-buffered or not as asked, with the colour and depth
// sizes closest to the request that the display has.
int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* format) {
    PlatformWindow* w = PlatformWindowForFormat(deviceContext, format);
    if (!w) return 0;
    w->dc.format = *format;
    return kPlatformPixelFormat;
}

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

// The real window is made here, once its visual is known; a window already shown without one is made again.
BOOL WINAPI SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    if (!w || format != kPlatformPixelFormat || w->dc.pixelFormat) return FALSE;
    PIXELFORMATDESCRIPTOR asked = descriptor ? *descriptor : w->dc.format;
    if (SDL_Window* shown = SdlWindowOf(w)) {
        SDL_DestroyWindow(shown);
        w->native->sdl = nullptr;
    }
    SdlAskForFormat(asked);
    if (!SdlRealizeWindow(w, true)) {
        // Nothing that close: take whatever double-buffered visual SDL finds.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (asked.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0);
        if (!SdlRealizeWindow(w, true)) return FALSE;
    }
    w->dc.pixelFormat = format;
    w->dc.format = asked;
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC deviceContext) {
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    if (!w || !w->dc.pixelFormat || !SdlWindowOf(w)) return nullptr;
    // SDL makes a new context current at once, WGL does not: put back what was current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    // Another program's window may go at any moment, and SDL takes its visual without looking.
    if (w->parent && !SdlXHoldWindow(SdlWindowOf(w), true)) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(SdlWindowOf(w));
    if (w->parent) SdlXHoldWindow(SdlWindowOf(w), false);
    if (!context) return nullptr;
    SDL_GL_MakeCurrent(previous ? previousWindow : nullptr, previous);
    return PlatformAddContext(new BackendContext{context});
}

BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    if (!renderContext) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0 ? TRUE : FALSE;
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    BackendContext* c = PlatformFindContext(renderContext);
    if (!w || !c || !w->dc.pixelFormat || !SdlWindowOf(w)) return FALSE;
    if (SDL_GL_MakeCurrent(SdlWindowOf(w), c->context) != 0) return FALSE;
    // Swaps wait for the vertical retrace where the display has one, so the animation runs at its speed.
    SDL_GL_SetSwapInterval(1);
    return TRUE;
}

void BackendDeleteContext(BackendContext* c) {
    if (SDL_GL_GetCurrentContext() == c->context) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(c->context);
    delete c;
}

BOOL WINAPI SwapBuffers(HDC deviceContext) {
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    if (!w || !w->dc.pixelFormat || !SdlWindowOf(w)) return FALSE;
    SDL_GL_SwapWindow(SdlWindowOf(w));
    return TRUE;
}
