// The stand-in's pixel formats, WGL rendering contexts and buffer swap over SDL's OpenGL windows.
#include <algorithm>

#include "platform/sdl/sdl_platform.h"

static std::vector<SdlRenderContext*> g_sdlContexts;

// One format is offered: RGBA for a window with OpenGL, double-buffered or not as asked, with the colour
// and depth sizes closest to the request that the display has.
static const int kSdlPixelFormat = 1;

static SdlRenderContext* SdlFindContext(HGLRC renderContext) {
    for (SdlRenderContext* c : g_sdlContexts)
        if ((HGLRC)c == renderContext) return c;
    return nullptr;
}

int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* format) {
    SdlWindow* w = SdlFindWindowOfDc(deviceContext);
    if (!w || !format || format->iPixelType != PFD_TYPE_RGBA) return 0;
    w->dc.chosen = *format;
    return kSdlPixelFormat;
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
    SdlWindow* w = SdlFindWindowOfDc(deviceContext);
    if (!w || format != kSdlPixelFormat || w->dc.pixelFormat) return FALSE;
    PIXELFORMATDESCRIPTOR asked = descriptor ? *descriptor : w->dc.chosen;
    if (w->sdl) {
        SDL_DestroyWindow(w->sdl);
        w->sdl = nullptr;
    }
    SdlAskForFormat(asked);
    if (!SdlRealizeWindow(w, true)) {
        // Nothing that close: take whatever double-buffered visual SDL finds.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (asked.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0);
        if (!SdlRealizeWindow(w, true)) return FALSE;
    }
    w->dc.pixelFormat = format;
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC deviceContext) {
    SdlWindow* w = SdlFindWindowOfDc(deviceContext);
    if (!w || !w->dc.pixelFormat || !w->sdl) return nullptr;
    // SDL makes a new context current at once, WGL does not: put back what was current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(w->sdl);
    if (!context) return nullptr;
    SDL_GL_MakeCurrent(previous ? previousWindow : nullptr, previous);
    SdlRenderContext* c = new SdlRenderContext();
    c->context = context;
    g_sdlContexts.push_back(c);
    return (HGLRC)c;
}

BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    if (!renderContext) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0 ? TRUE : FALSE;
    SdlWindow* w = SdlFindWindowOfDc(deviceContext);
    SdlRenderContext* c = SdlFindContext(renderContext);
    if (!w || !c || !w->dc.pixelFormat || !w->sdl) return FALSE;
    if (SDL_GL_MakeCurrent(w->sdl, c->context) != 0) return FALSE;
    // Swaps wait for the vertical retrace where the display has one, so the animation runs at its speed.
    SDL_GL_SetSwapInterval(1);
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC renderContext) {
    SdlRenderContext* c = SdlFindContext(renderContext);
    if (!c) return FALSE;
    if (SDL_GL_GetCurrentContext() == c->context) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(c->context);
    g_sdlContexts.erase(std::find(g_sdlContexts.begin(), g_sdlContexts.end(), c));
    delete c;
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC deviceContext) {
    SdlWindow* w = SdlFindWindowOfDc(deviceContext);
    if (!w || !w->dc.pixelFormat || !w->sdl) return FALSE;
    SDL_GL_SwapWindow(w->sdl);
    return TRUE;
}
