// The stand-in's windows, activation and focus, and cursor over SDL2.
#include <algorithm>

#include "platform/common/classes.h"
#include "platform/sdl/sdl_platform.h"

std::vector<SdlWindow*> g_sdlWindows;
SdlWindow* g_sdlFocus = nullptr;

static int g_sdlCursorCount = 0;

SdlWindow* SdlFindWindow(HWND window) {
    for (SdlWindow* w : g_sdlWindows)
        if ((HWND)w == window) return w;
    return nullptr;
}

SdlWindow* SdlFindWindowOfSdl(Uint32 sdlWindowId) {
    for (SdlWindow* w : g_sdlWindows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == sdlWindowId) return w;
    return nullptr;
}

SdlWindow* SdlFindWindowOfDc(HDC deviceContext) {
    for (SdlWindow* w : g_sdlWindows)
        if ((HDC)&w->dc == deviceContext) return w;
    return nullptr;
}

LRESULT SdlSend(SdlWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window->proc((HWND)window, message, wParam, lParam);
}

bool HasWindowOfClass(const std::string& name, HINSTANCE instance) {
    for (SdlWindow* w : g_sdlWindows)
        if (w->className == name && w->instance == instance) return true;
    return false;
}

// The cursor is hidden while the count is below zero, as on Windows; SDL hides it over its windows only.
int WINAPI ShowCursor(BOOL show) {
    g_sdlCursorCount += show ? 1 : -1;
    SDL_ShowCursor(g_sdlCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_sdlCursorCount;
}

// On X the window manager draws the frame outside the client window, and SDL places and sizes the client
// window itself, so the stand-in's frame is empty for every style: outer rectangle = client rectangle.
BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

int SdlRealizeWindow(SdlWindow* window, bool opengl) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (opengl) flags |= SDL_WINDOW_OPENGL;
    if ((window->style & WS_POPUP) || (window->style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (window->style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    SDL_DisplayMode mode;
    bool fullscreen = SdlFullscreenModeFor(window, &mode);
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    window->sdl = SDL_CreateWindow(window->title.c_str(), window->x, window->y, window->width, window->height, flags);
    if (!window->sdl) return 0;
    SdlWatchWaylandKeys(window->sdl);
    if (fullscreen) SDL_SetWindowDisplayMode(window->sdl, &mode);
    if (window->visible) SDL_ShowWindow(window->sdl);
    return 1;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID) {
    // One kind of window is offered: a top-level one with no menu.
    const ClassRecord* c = FindClassRecord(className, instance);
    if (!c || parent || menu || width <= 0 || height <= 0) return nullptr;
    SdlWindow* w = new SdlWindow();
    w->dc.window = w;
    w->proc = c->proc;
    w->className = c->name;
    w->instance = instance;
    w->title = windowName ? windowName : "";
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    g_sdlWindows.push_back(w);
    // The real window waits for the pixel format: X fixes a window's visual when it is made.
    if (SdlSend(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow((HWND)w);
        return nullptr;
    }
    if (!SdlFindWindow((HWND)w)) return nullptr;
    SdlSend(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (style & WS_VISIBLE) ShowWindow((HWND)w, SW_SHOW);
    return SdlFindWindow((HWND)w) ? (HWND)w : nullptr;
}

BOOL WINAPI DestroyWindow(HWND window) {
    SdlWindow* w = SdlFindWindow(window);
    if (!w) return FALSE;
    if (w->visible) {
        w->visible = false;
        SdlSend(w, WM_SHOWWINDOW, FALSE, 0);
    }
    SdlDeactivate(w);
    SdlSend(w, WM_DESTROY, 0, 0);
    g_sdlWindows.erase(std::find(g_sdlWindows.begin(), g_sdlWindows.end(), w));
    SdlDropMessagesOf(window);
    SdlForgetKeysOf(w);
    // SDL gives back the desktop's display mode when a fullscreen window goes.
    if (w->sdl) {
        SdlFocusFollowsPointer(w->sdl);
        SDL_DestroyWindow(w->sdl);
    }
    delete w;
    if (g_sdlWindows.empty()) {
        g_sdlScreenSaverAllowed = true;
        SDL_EnableScreenSaver();
    }
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    SdlWindow* w = SdlFindWindow(window);
    return w ? (HDC)&w->dc : nullptr;
}

int WINAPI ReleaseDC(HWND window, HDC deviceContext) {
    SdlWindow* w = SdlFindWindow(window);
    return (w && (HDC)&w->dc == deviceContext) ? 1 : 0;
}

// X lets a program raise its own window. Wayland does not: SDL asks the compositor to activate it instead,
// and sway 1.7 crashes when the window is gone before the answer, as it is after an F1.
bool SdlCanRaiseWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || SDL_strcmp(driver, "wayland") != 0;
}

void SdlActivate(SdlWindow* window) {
    if (window->sdl && window->visible) {
        if (SdlCanRaiseWindows()) SDL_RaiseWindow(window->sdl);
        // With no window manager, keys go to the focused window only: take the focus outright, or as soon
        // as the window can have it.
        window->focusPending = !SdlTakeFocus(window->sdl);
    }
    if (g_sdlFocus == window) return;
    if (g_sdlFocus) SdlDeactivate(g_sdlFocus);
    g_sdlFocus = window;
    SdlSend(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, window->minimized ? 1 : 0), 0);
    if (g_sdlFocus == window) SdlSend(window, WM_SETFOCUS, 0, 0);
}

void SdlDeactivate(SdlWindow* window) {
    if (g_sdlFocus != window) return;
    g_sdlFocus = nullptr;
    SdlSend(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window->minimized ? 1 : 0), 0);
    SdlSend(window, WM_KILLFOCUS, 0, 0);
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    SdlWindow* w = SdlFindWindow(window);
    if (!w) return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (!w->visible) return wasVisible;
        w->visible = false;
        if (w->sdl) SDL_HideWindow(w->sdl);
        SdlSend(w, WM_SHOWWINDOW, FALSE, 0);
        SdlDeactivate(w);
        return wasVisible;
    }
    if (!w->visible) {
        w->visible = true;
        SdlSend(w, WM_SHOWWINDOW, TRUE, 0);
        if (!SdlFindWindow(window)) return wasVisible;
        if (w->sdl)
            SDL_ShowWindow(w->sdl);
        else
            SdlRealizeWindow(w, false);
        // X sends no screen-saver requests, so the procedure is asked once here; the screen saver (and with
        // it the monitor power-down, which X suspends together) stays off while the window refuses it.
        g_sdlScreenSaverAllowed = false;
        SdlSend(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        if (g_sdlScreenSaverAllowed)
            SDL_EnableScreenSaver();
        else
            SDL_DisableScreenSaver();
        if (!SdlFindWindow(window)) return wasVisible;
    }
    SdlActivate(w);
    return wasVisible;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
    SdlWindow* w = SdlFindWindow(window);
    if (!w) return FALSE;
    SdlActivate(w);
    return TRUE;
}

HWND WINAPI SetFocus(HWND window) {
    HWND previous = (HWND)g_sdlFocus;
    SdlWindow* w = SdlFindWindow(window);
    if (w)
        SdlActivate(w);
    else if (!window && g_sdlFocus)
        SdlDeactivate(g_sdlFocus);
    return previous;
}

HWND WINAPI GetFocus(void) { return (HWND)g_sdlFocus; }
