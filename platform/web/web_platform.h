// The web stand-in's own records and helpers, shared by its files.
#pragma once

#include <string>

#include "platform/win32.h"

struct WebWindow;

// A window's device context: it lives and dies with the window.
struct WebDeviceContext {
    WebWindow* window;
    int pixelFormat;
    PIXELFORMATDESCRIPTOR format;
};

// The page has one canvas, so there is at most one window, and the canvas is it.
struct WebWindow {
    WNDPROC proc;
    std::string className;
    HINSTANCE instance;
    DWORD style;
    int width;
    int height;
    bool visible;
    bool minimized;
    WebDeviceContext dc;
};

extern WebWindow* g_webWindow;
// Set when a screen-saver request reaches the default handling, that is, when the window lets it start.
extern bool g_webScreenSaverAllowed;

WebWindow* WebFindWindow(HWND window);
WebWindow* WebFindWindowOfDc(HDC deviceContext);
LRESULT WebSend(WebWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
void WebPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WebDropMessagesOf(HWND window);
// Starts listening to the page's keys and visibility, once.
void WebListen();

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
