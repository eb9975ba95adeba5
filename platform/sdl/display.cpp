// The stand-in's display modes: a CDS_FULLSCREEN request is granted when the display offers its resolution,
// and takes effect as a real mode switch when the fullscreen popup is made.
#include "platform/sdl/sdl_platform.h"

static bool g_sdlModeAsked = false;
static SDL_DisplayMode g_sdlAskedMode;

// X cannot change the colour depth of a running screen, so only the resolution is looked for; the 16 bits
// are honoured by the pixel format instead.
static bool SdlDisplayOffers(int width, int height, SDL_DisplayMode* found) {
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height) {
            *found = mode;
            return true;
        }
    }
    return false;
}

int SdlFullscreenModeFor(const PlatformWindow* window, SDL_DisplayMode* mode) {
    if (!g_sdlModeAsked || !(window->style & WS_POPUP)) return 0;
    if (window->x != 0 || window->y != 0 || window->width != g_sdlAskedMode.w || window->height != g_sdlAskedMode.h)
        return 0;
    *mode = g_sdlAskedMode;
    return 1;
}

LONG BackendSwitchDisplay(const DEVMODEA* mode, DWORD) {
    if (!mode) {
        // Back to the desktop: every fullscreen popup becomes a plain one of the same size.
        g_sdlModeAsked = false;
        for (PlatformWindow* w : g_platformWindows) {
            SDL_Window* sdl = SdlWindowOf(w);
            if (sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowFullscreen(sdl, 0);
        }
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!(mode->dmFields & DM_PELSWIDTH) || !(mode->dmFields & DM_PELSHEIGHT)) return DISP_CHANGE_BADMODE;
    SDL_DisplayMode found;
    if (!SdlDisplayOffers((int)mode->dmPelsWidth, (int)mode->dmPelsHeight, &found)) return DISP_CHANGE_BADMODE;
    g_sdlModeAsked = true;
    g_sdlAskedMode = found;
    // A mode switched by now must be switched back: a quit signal no longer ends the program on the spot.
    SdlEndInOrder();
    // A popup that already covers the asked mode takes it now.
    for (PlatformWindow* w : g_platformWindows) {
        SDL_Window* sdl = SdlWindowOf(w);
        SDL_DisplayMode m;
        if (sdl && SdlFullscreenModeFor(w, &m)) {
            SDL_SetWindowDisplayMode(sdl, &m);
            SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
        }
    }
    return DISP_CHANGE_SUCCESSFUL;
}

// Each of SDL's displays is a monitor.
int BackendMonitors(RECT* monitors, int max) {
    int count = SDL_GetNumVideoDisplays();
    int found = 0;
    for (int i = 0; i < count; i++) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        if (found < max) {
            monitors[found].left = r.x;
            monitors[found].top = r.y;
            monitors[found].right = r.x + r.w;
            monitors[found].bottom = r.y + r.h;
        }
        found++;
    }
    return found;
}
