// The SDL stand-in's hooks for windows: the native SDL window, its frame, showing, focus, the screen saver,
// the pointer and the clock.
#include "platform/sdl/sdl_platform.h"

bool BackendAllows(const char*, uintptr_t, uintptr_t, uintptr_t, uintptr_t) { return true; }
void BackendDelivering(const MSG&, bool) {}

DWORD BackendClock() { return SDL_GetTicks(); }

SDL_Window* SdlWindowOf(const PlatformWindow* window) {
    return window && window->native ? window->native->sdl : nullptr;
}

PlatformWindow* SdlFindWindowOfSdl(Uint32 sdlWindowId) {
    for (PlatformWindow* w : g_platformWindows)
        if (SdlWindowOf(w) && SDL_GetWindowID(SdlWindowOf(w)) == sdlWindowId) return w;
    return nullptr;
}

// SDL hides the pointer over its own windows only.
void BackendShowPointer(int count) { SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE); }

// On X the window manager draws the frame outside the client window, and SDL places and sizes the client
// window itself, so the stand-in's frame is empty for every style: outer rectangle = client rectangle.
void BackendGrowByFrame(RECT*, DWORD, BOOL, DWORD) {}

// The real window waits for the pixel format: X fixes a window's visual when it is made.
bool BackendMakeWindow(PlatformWindow* window) {
    window->native = new BackendWindow();
    return true;
}

bool BackendForeignWindow(HWND window, int* clientWidth, int* clientHeight) {
    return SdlXWindowSize((uintptr_t)window, clientWidth, clientHeight);
}

HWND BackendDesktopWindow() { return (HWND)SdlXRootWindow(); }

int SdlRealizeWindow(PlatformWindow* window, bool opengl) {
    if (window->parent) {
        // A child that fills another program's X window draws into that window itself, with its visual.
        if (!opengl) return 1;
        SdlXWatchForeignWindow((uintptr_t)window->parent);
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
        SDL_Window* sdl = SDL_CreateWindowFrom((const void*)window->parent);
        window->native->sdl = sdl;
        if (!sdl) return 0;
        SdlWatchXWindow(sdl);
        return 1;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (opengl) flags |= SDL_WINDOW_OPENGL;
    if ((window->style & WS_POPUP) || (window->style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (window->style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    SDL_DisplayMode mode;
    bool fullscreen = SdlFullscreenModeFor(window, &mode);
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    SDL_Window* sdl = SDL_CreateWindow(window->title.c_str(), window->x, window->y, window->width, window->height,
                                       flags);
    window->native->sdl = sdl;
    if (!sdl) return 0;
    SdlWatchWaylandKeys(sdl);
    if (fullscreen) SDL_SetWindowDisplayMode(sdl, &mode);
    if (window->visible) SDL_ShowWindow(sdl);
    return 1;
}

void BackendShowWindow(PlatformWindow* window, int command) {
    SDL_Window* sdl = SdlWindowOf(window);
    switch (command) {
    case SW_HIDE:
        if (sdl) SDL_HideWindow(sdl);
        break;
    case SW_MINIMIZE:
        if (sdl) SDL_MinimizeWindow(sdl);
        break;
    case SW_MAXIMIZE:
        if (sdl) SDL_MaximizeWindow(sdl);
        break;
    case SW_RESTORE:
        if (sdl) SDL_RestoreWindow(sdl);
        break;
    default:
        // Another program's window is shown already, by its owner.
        if (window->parent)
            break;
        else if (sdl)
            SDL_ShowWindow(sdl);
        else
            SdlRealizeWindow(window, false);
        break;
    }
}

// SDL gives back the desktop's display mode when a fullscreen window goes.
void BackendDestroyWindow(PlatformWindow* window) {
    SdlForgetKeysOf(window);
    if (SDL_Window* sdl = SdlWindowOf(window)) {
        SdlFocusFollowsPointer(sdl);
        SDL_DestroyWindow(sdl);
    }
    delete window->native;
    window->native = nullptr;
}

void BackendKeepScreenOn(bool on) {
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

// X lets a program raise its own window. Wayland does not: SDL asks the compositor to activate it instead,
// and sway 1.7 crashes when the window is gone before the answer, as it is after an F1.
bool SdlCanRaiseWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || SDL_strcmp(driver, "wayland") != 0;
}

void BackendFocusWindow(PlatformWindow* window) {
    SDL_Window* sdl = SdlWindowOf(window);
    if (!sdl) return;
    if (SdlCanRaiseWindows()) SDL_RaiseWindow(sdl);
    // With no window manager, keys go to the focused window only: take the focus outright, or as soon as the
    // window can have it.
    window->native->focusPending = !SdlTakeFocus(sdl);
}
