// The stand-ins' pixel formats, rendering contexts and buffer swaps: what each call means, with the table of
// live contexts and the current one. The backend makes what is native (its window's visual, its GL context).
#include "platform/common/contexts.h"

#include <algorithm>
#include <vector>

#include "platform/common/backend.h"

static std::vector<BackendContext*> g_contexts;
static BackendContext* g_current = nullptr;

static BackendContext* FindContext(HGLRC renderContext) {
    for (BackendContext* c : g_contexts)
        if ((HGLRC)c == renderContext) return c;
    return nullptr;
}

// The one format is for an RGBA window with OpenGL; the request is kept, for a SetPixelFormat without one.
// As on Windows, the descriptor's size field is not looked at.
int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* format) {
    if (!BackendAllows("ChoosePixelFormat", (uintptr_t)deviceContext, (uintptr_t)format)) return 0;
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    if (!w || !format || format->iPixelType != PFD_TYPE_RGBA) return 0;
    if (!w->dc.pixelFormat) w->dc.format = *format;
    return kPlatformPixelFormat;
}

// A window's format is set once for its whole life: the same one again is granted, any other refused. The
// descriptor only records the request; without one, what ChoosePixelFormat was asked holds.
BOOL WINAPI SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!BackendAllows("SetPixelFormat", (uintptr_t)deviceContext, (uintptr_t)format, (uintptr_t)descriptor))
        return FALSE;
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    if (!w || format != kPlatformPixelFormat) return FALSE;
    if (w->dc.pixelFormat) return w->dc.pixelFormat == format ? TRUE : FALSE;
    PIXELFORMATDESCRIPTOR asked = descriptor ? *descriptor : w->dc.format;
    if (!BackendSetPixelFormat(w, asked)) return FALSE;
    w->dc.pixelFormat = format;
    w->dc.format = asked;
    return TRUE;
}

// A new context is not current, as WGL makes it.
HGLRC WINAPI wglCreateContext(HDC deviceContext) {
    if (!BackendAllows("wglCreateContext", (uintptr_t)deviceContext)) return nullptr;
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    if (!w || !w->dc.pixelFormat) return nullptr;
    BackendContext* c = BackendCreateContext(w);
    if (!c) return nullptr;
    g_contexts.push_back(c);
    return (HGLRC)c;
}

// With no context, whatever is current stops being so; that is granted also when nothing is.
BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    if (!BackendAllows("wglMakeCurrent", (uintptr_t)deviceContext, (uintptr_t)renderContext)) return FALSE;
    if (!renderContext) {
        if (!BackendMakeCurrent(nullptr, nullptr)) return FALSE;
        g_current = nullptr;
        return TRUE;
    }
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    BackendContext* c = FindContext(renderContext);
    if (!w || !c || !w->dc.pixelFormat || !BackendMakeCurrent(w, c)) return FALSE;
    g_current = c;
    return TRUE;
}

HGLRC WINAPI wglGetCurrentContext(void) {
    BackendAllows("wglGetCurrentContext");
    return (HGLRC)g_current;
}

// A context deleted while current stops being current first.
BOOL WINAPI wglDeleteContext(HGLRC renderContext) {
    if (!BackendAllows("wglDeleteContext", (uintptr_t)renderContext)) return FALSE;
    BackendContext* c = FindContext(renderContext);
    if (!c) return FALSE;
    g_contexts.erase(std::find(g_contexts.begin(), g_contexts.end(), c));
    if (g_current == c) {
        BackendMakeCurrent(nullptr, nullptr);
        g_current = nullptr;
    }
    BackendDeleteContext(c);
    return TRUE;
}

// Only a window with its format set has buffers to swap; the backend hears of every call all the same.
BOOL WINAPI SwapBuffers(HDC deviceContext) {
    bool allowed = BackendAllows("SwapBuffers", (uintptr_t)deviceContext);
    PlatformWindow* w = allowed ? PlatformWindowOfDc(deviceContext) : nullptr;
    if (w && !w->dc.pixelFormat) w = nullptr;
    return BackendSwapBuffers(w) ? TRUE : FALSE;
}
