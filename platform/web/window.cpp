// The web stand-in's one window, the page's canvas, with its activation and focus.
#include <emscripten.h>

#include "platform/common/classes.h"
#include "platform/web/web_platform.h"

WebWindow* g_webWindow = nullptr;

static WebWindow* g_webFocus = nullptr;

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

bool g_webScreenSaverAllowed = true;

EM_JS(int, WebCanvasWidth, (), { return Module.canvas.width; });
EM_JS(int, WebCanvasHeight, (), { return Module.canvas.height; });

// The canvas took a new size on the page: the window's client area is its drawing buffer.
extern "C" EMSCRIPTEN_KEEPALIVE void WebCanvasResized(int width, int height) {
    WebWindow* w = g_webWindow;
    if (!w || (w->width == width && w->height == height)) return;
    w->width = width;
    w->height = height;
    if (!w->minimized) WebPost((HWND)w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

EM_JS(void, WebShowCanvas, (int shown), {
    if (!Module.canvas) return;
    Module.canvas.hidden = !shown;
    if (shown) Module.canvas.focus();
});

WebWindow* WebFindWindow(HWND window) { return (window && (WebWindow*)window == g_webWindow) ? g_webWindow : nullptr; }

WebWindow* WebFindWindowOfDc(HDC deviceContext) {
    return (g_webWindow && (HDC)&g_webWindow->dc == deviceContext) ? g_webWindow : nullptr;
}

LRESULT WebSend(WebWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window->proc((HWND)window, message, wParam, lParam);
}

// The page has one window at most.
bool HasWindowOfClass(const std::string& name, HINSTANCE instance) {
    return g_webWindow && g_webWindow->className == name && g_webWindow->instance == instance;
}

// The page draws no frame around the canvas: outer rectangle = client rectangle for every style.
BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

HWND WINAPI CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int, int, int width, int height,
                            HWND parent, HMENU menu, HINSTANCE instance, LPVOID) {
    const ClassRecord* c = FindClassRecord(className, instance);
    if (!c || parent || menu || width <= 0 || height <= 0 || g_webWindow) return nullptr;
    WebWindow* w = new WebWindow();
    w->dc.window = w;
    w->proc = c->proc;
    w->className = c->name;
    w->instance = instance;
    w->style = style & ~WS_VISIBLE;
    g_webWindow = w;
    WebMakeCanvas(width, height, windowName ? windowName : "");
    w->width = WebCanvasWidth();
    w->height = WebCanvasHeight();
    WebListen();
    if (WebSend(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow((HWND)w);
        return nullptr;
    }
    if (!WebFindWindow((HWND)w)) return nullptr;
    WebSend(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->width, w->height));
    // A caller that sets its view from the size it asked for, once its context is current, hears the
    // canvas's real size after that.
    if (w->width != width || w->height != height)
        WebPost((HWND)w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->width, w->height));
    if (style & WS_VISIBLE) ShowWindow((HWND)w, SW_SHOW);
    return WebFindWindow((HWND)w) ? (HWND)w : nullptr;
}

static void WebActivate(WebWindow* w) {
    if (g_webFocus == w) return;
    g_webFocus = w;
    WebSend(w, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->minimized ? 1 : 0), 0);
    if (g_webFocus == w) WebSend(w, WM_SETFOCUS, 0, 0);
}

static void WebDeactivate(WebWindow* w) {
    if (g_webFocus != w) return;
    g_webFocus = nullptr;
    WebSend(w, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, w->minimized ? 1 : 0), 0);
    WebSend(w, WM_KILLFOCUS, 0, 0);
}

BOOL WINAPI DestroyWindow(HWND window) {
    WebWindow* w = WebFindWindow(window);
    if (!w) return FALSE;
    if (w->visible) {
        w->visible = false;
        WebShowCanvas(0);
        WebSend(w, WM_SHOWWINDOW, FALSE, 0);
    }
    WebDeactivate(w);
    WebSend(w, WM_DESTROY, 0, 0);
    g_webWindow = nullptr;
    WebDropMessagesOf(window);
    WebHoldScreen(0);
    delete w;
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    WebWindow* w = WebFindWindow(window);
    return w ? (HDC)&w->dc : nullptr;
}

int WINAPI ReleaseDC(HWND window, HDC deviceContext) {
    WebWindow* w = WebFindWindow(window);
    return (w && (HDC)&w->dc == deviceContext) ? 1 : 0;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    WebWindow* w = WebFindWindow(window);
    if (!w) return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (!w->visible) return wasVisible;
        w->visible = false;
        WebShowCanvas(0);
        WebSend(w, WM_SHOWWINDOW, FALSE, 0);
        WebDeactivate(w);
        return wasVisible;
    }
    if (!w->visible) {
        w->visible = true;
        WebShowCanvas(1);
        WebSend(w, WM_SHOWWINDOW, TRUE, 0);
        if (!WebFindWindow(window)) return wasVisible;
        // The browser sends no screen-saver requests, so the procedure is asked once here; the screen
        // stays on while the window refuses it.
        g_webScreenSaverAllowed = false;
        WebSend(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        if (!WebFindWindow(window)) return wasVisible;
        WebHoldScreen(g_webScreenSaverAllowed ? 0 : 1);
    }
    WebActivate(w);
    return wasVisible;
}

// The page is the foreground: the one window is active once shown.
BOOL WINAPI SetForegroundWindow(HWND window) {
    WebWindow* w = WebFindWindow(window);
    if (!w || !w->visible) return FALSE;
    WebActivate(w);
    return TRUE;
}

HWND WINAPI SetFocus(HWND window) {
    HWND previous = (HWND)g_webFocus;
    WebWindow* w = WebFindWindow(window);
    if (w && w->visible) {
        WebShowCanvas(1);
        WebActivate(w);
    }
    return previous;
}

HWND WINAPI GetFocus(void) { return (HWND)g_webFocus; }
