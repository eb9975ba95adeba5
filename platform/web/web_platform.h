// The web stand-in's helpers, shared by its files.
#pragma once

#include "platform/common/backend.h"
#include "platform/common/windows.h"

// The page has one canvas, so there is at most one window, and the canvas is it.
extern PlatformWindow* g_webWindow;

// Starts listening to the page's keys, visibility and focus, once.
void WebListen();
// The size the canvas took on the page since this was last asked, if it took one.
bool WebCanvasSize(int* width, int* height);
// Lets go of the keys that gestures released since the loop last swapped, now that it has had a pass with them down.
void WebReleaseGestureKeys();

// The GL subset's state for one rendering context, and the draws it has gathered.
struct WebGl;
// Builds the subset's shaders and buffer in the current context; null, with WebGlFailure() saying why,
// when WebGL does not build them.
WebGl* WebGlCreate();
const char* WebGlFailure();
void WebGlDestroy(WebGl* gl);
void WebGlMakeCurrent(WebGl* gl);
// Sends whatever sprites are gathered to WebGL.
void WebGlFlush();
