// The stand-ins' pixel format, the table of their rendering contexts, and deleting one.
#include "platform/common/contexts.h"

#include <algorithm>
#include <vector>

// Holds the live rendering contexts, so that a handle is checked against this table before
// anything behind it is touched. A handle is the context's own address: PlatformAddContext casts
// it, and PlatformFindContext compares without dereferencing.
static std::vector<BackendContext*> g_contexts;

PlatformWindow* PlatformWindowForFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* format) {
    PlatformWindow* w = PlatformWindowOfDc(deviceContext);
    return (w && format && format->iPixelType == PFD_TYPE_RGBA) ? w : nullptr;
}

HGLRC PlatformAddContext(BackendContext* context) {
    g_contexts.push_back(context);
    return (HGLRC)context;
}

BackendContext* PlatformFindContext(HGLRC renderContext) {
    for (BackendContext* c : g_contexts)
        if ((HGLRC)c == renderContext) return c;
    return nullptr;
}

BOOL WINAPI wglDeleteContext(HGLRC renderContext) {
    BackendContext* c = PlatformFindContext(renderContext);
    if (!c) return FALSE;
    // Leaves the table first, so the handle is already dead when the backend frees the context.
    g_contexts.erase(std::find(g_contexts.begin(), g_contexts.end(), c));
    BackendDeleteContext(c);
    return TRUE;
}
