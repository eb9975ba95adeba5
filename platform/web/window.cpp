// The web stand-in's hooks for its one window, the page's canvas: making, showing and focusing it, the
// screen wake lock and the clock.
#include <emscripten.h>

#include "platform/common/queue.h"
#include "platform/web/web_platform.h"

PlatformWindow* g_webWindow = nullptr;

bool BackendAllows(const char*, uintptr_t, uintptr_t, uintptr_t, uintptr_t) { return true; }
void BackendDelivering(const MSG&, bool) {}

DWORD BackendClock() { return (DWORD)emscripten_get_now(); }

// Every window is a new canvas in place of the old one, so that its WebGL context starts afresh: a canvas
// keeps the context it first gave out. Its size is the asked client size fitted to the page (canvas.js).
EM_JS(void, WebMakeCanvas, (int width, int height, const char* title), {
    var old = document.getElementById("canvas");
    var canvas = document.createElement("canvas");
    canvas.id = "canvas";
    Module.askedSize = [ width, height ];
    Module.fitCanvas(canvas);
    canvas.hidden = true;
    canvas.tabIndex = 0;
    if (old)
        old.replaceWith(canvas);
    else
        (document.getElementById("screen") || document.body).prepend(canvas);
    Module.canvas = canvas;
    document.title = UTF8ToString(title);
});

// The page's stand-in for keeping the screen saver off: a screen wake lock while it is held (awake.js).
EM_JS(void, WebHoldScreen, (int hold), { Module.holdScreen(hold); });

EM_JS(int, WebCanvasWidth, (), { return Module.canvas.width; });
EM_JS(int, WebCanvasHeight, (), { return Module.canvas.height; });

// The canvas took a new size on the page: the window's client area is its drawing buffer, from the loop's
// next look at the page's events.
static int g_webCanvasWidth, g_webCanvasHeight;
static bool g_webCanvasResized = false;

extern "C" EMSCRIPTEN_KEEPALIVE void WebCanvasResized(int width, int height) {
    g_webCanvasWidth = width;
    g_webCanvasHeight = height;
    g_webCanvasResized = true;
}

bool WebCanvasSize(int* width, int* height) {
    if (!g_webCanvasResized) return false;
    g_webCanvasResized = false;
    *width = g_webCanvasWidth;
    *height = g_webCanvasHeight;
    return true;
}

EM_JS(void, WebShowCanvas, (int shown), {
    if (!Module.canvas) return;
    Module.canvas.hidden = !shown;
    if (shown) Module.canvas.focus();
});

// A page has no other program's window to draw in, and no desktop window.
bool BackendForeignWindow(HWND, int*, int*) { return false; }
HWND BackendDesktopWindow() { return nullptr; }

// The page draws no frame around the canvas: outer rectangle = client rectangle for every style.
void BackendGrowByFrame(RECT*, DWORD, BOOL, DWORD) {}

bool BackendMakeWindow(PlatformWindow* window) {
    if (g_webWindow) return false;
    g_webCanvasResized = false;
    g_webWindow = window;
    WebMakeCanvas(window->clientWidth, window->clientHeight, window->title.c_str());
    window->width = window->clientWidth = WebCanvasWidth();
    window->height = window->clientHeight = WebCanvasHeight();
    WebListen();
    return true;
}

// The page cannot minimise or maximise its canvas.
void BackendShowWindow(PlatformWindow*, int command) {
    if (command == SW_SHOW || command == SW_HIDE) WebShowCanvas(command == SW_SHOW);
}

void BackendDestroyWindow(PlatformWindow* window) {
    if (g_webWindow != window) return;
    WebShowCanvas(0);
    g_webWindow = nullptr;
}

void BackendFocusWindow(PlatformWindow*) { WebShowCanvas(1); }

void BackendKeepScreenOn(bool on) { WebHoldScreen(on ? 1 : 0); }
