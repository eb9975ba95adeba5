// The stand-ins' pixel format and the handles of their rendering contexts, the same on every platform: one
// format is offered, RGBA, and each backend keeps its own record behind an HGLRC.
#pragma once

#include "platform/common/windows.h"

struct BackendContext;

const int kPlatformPixelFormat = 1;

// The window of a device context whose pixel format request the stand-ins can serve, or null.
PlatformWindow* PlatformWindowForFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* format);

HGLRC PlatformAddContext(BackendContext* context);
// The context behind a handle, or null when it is not a live one.
BackendContext* PlatformFindContext(HGLRC renderContext);

// The backend's part of wglDeleteContext: the context is out of the table; it stops being current if it
// is, and goes.
void BackendDeleteContext(BackendContext* context);
