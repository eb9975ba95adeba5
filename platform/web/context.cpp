// The web stand-in's native side of pixel formats, rendering contexts (WebGL contexts of the canvas) and buffer
// swaps, which is also where the loop gives the browser its turn.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/common/contexts.h"
#include "platform/web/web_platform.h"

struct BackendContext {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle;
    WebGl* gl;
};

static BackendContext* g_webCurrent = nullptr;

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

// A canvas is always double-buffered, and its WebGL context takes depth and alpha from the format.
bool BackendSetPixelFormat(PlatformWindow*, const PIXELFORMATDESCRIPTOR&) { return true; }

BackendContext* BackendCreateContext(PlatformWindow* w) {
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
    return new BackendContext{handle, gl};
}

bool BackendMakeCurrent(PlatformWindow*, BackendContext* c) {
    if (!c) {
        if (g_webCurrent) WebGlFlush();
        g_webCurrent = nullptr;
        WebGlMakeCurrent(nullptr);
        return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS;
    }
    if (emscripten_webgl_make_context_current(c->handle) != EMSCRIPTEN_RESULT_SUCCESS) return false;
    g_webCurrent = c;
    WebGlMakeCurrent(c->gl);
    return true;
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
bool BackendSwapBuffers(PlatformWindow* w) {
    if (w) {
        WebGlFlush();
        WebFrameDone();
    }
    WebReleaseGestureKeys();
    WebNextFrame();
    return w != nullptr;
}
