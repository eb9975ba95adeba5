// The web stand-in's pixel formats, WGL rendering contexts (WebGL contexts of the canvas) and buffer swap,
// which is also where the loop gives the browser its turn.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/common/contexts.h"
#include "platform/web/web_platform.h"

struct BackendContext {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle;
    WebGl* gl;
};

static BackendContext* g_webCurrent = nullptr;

// The one format is double-buffered, as a canvas always is, with depth and alpha as asked.

// `why` is empty when the browser has no WebGL at all, else WebGL's own words.
EM_JS(void, WebSayNoWebGL, (const char* why), {
    if (Module.onNoWebGL) Module.onNoWebGL(UTF8ToString(why));
});

// The next frame of the display: the loop waits here, so the browser shows the frame and handles events.
EM_ASYNC_JS(void, WebNextFrame, (), {
    await new Promise(function(resolve) { requestAnimationFrame(resolve); });
    Module.frameStartedAt = performance.now();
});

EM_JS(void, WebFrameDone, (), {
    if (Module.onFrame) Module.onFrame();
});

int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* format) {
    return PlatformWindowForFormat(deviceContext, format) ? kPlatformPixelFormat : 0;
}

BOOL WINAPI SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    if (!w || format != kPlatformPixelFormat || w->dc.pixelFormat || !descriptor) return FALSE;
    w->dc.pixelFormat = format;
    w->dc.format = *descriptor;
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC deviceContext) {
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    if (!w || !w->dc.pixelFormat) return nullptr;
    const PIXELFORMATDESCRIPTOR& f = w->dc.format;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // No alpha bits asked: the canvas must not show the page through the clear colour's alpha of 0.5.
    attributes.alpha = f.cAlphaBits > 0;
    attributes.depth = f.cDepthBits > 0;
    attributes.stencil = f.cStencilBits > 0;
    // A desktop pixel format has no multisampling; neither has this one, so sprites look the same.
    attributes.antialias = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = emscripten_webgl_create_context("#canvas", &attributes);
    if (handle <= 0) {
        WebSayNoWebGL("");
        return nullptr;
    }
    // The subset's shaders are built now, so that a context that cannot draw is never given out.
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE previous = emscripten_webgl_get_current_context();
    WebGl* gl = nullptr;
    if (emscripten_webgl_make_context_current(handle) == EMSCRIPTEN_RESULT_SUCCESS) gl = WebGlCreate();
    emscripten_webgl_make_context_current(previous);
    if (!gl) {
        emscripten_webgl_destroy_context(handle);
        WebSayNoWebGL(WebGlFailure()[0] ? WebGlFailure() : "the context could not be made current");
        return nullptr;
    }
    return PlatformAddContext(new BackendContext{handle, gl});
}

BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    if (!renderContext) {
        if (g_webCurrent) WebGlFlush();
        g_webCurrent = nullptr;
        WebGlMakeCurrent(nullptr);
        return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS ? TRUE : FALSE;
    }
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    BackendContext* c = PlatformFindContext(renderContext);
    if (!w || !c || !w->dc.pixelFormat) return FALSE;
    if (emscripten_webgl_make_context_current(c->handle) != EMSCRIPTEN_RESULT_SUCCESS) return FALSE;
    g_webCurrent = c;
    WebGlMakeCurrent(c->gl);
    return TRUE;
}

void BackendDeleteContext(BackendContext* c) {
    if (g_webCurrent == c) {
        WebGlMakeCurrent(nullptr);
        g_webCurrent = nullptr;
    }
    WebGlDestroy(c->gl);
    emscripten_webgl_destroy_context(c->handle);
    delete c;
}

// The browser gets its turn even when there is nothing to show: a loop that never gave it would hang the page.
BOOL WINAPI SwapBuffers(HDC deviceContext) {
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    bool shown = w && w->dc.pixelFormat;
    if (shown) {
        WebGlFlush();
        WebFrameDone();
    }
    WebReleaseGestureKeys();
    WebNextFrame();
    return shown ? TRUE : FALSE;
}
