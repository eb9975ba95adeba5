// The one thing the stand-in does with Xlib itself: handing the keyboard focus back to the pointer.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/sdl_platform.h"

// SDL takes the focus with no fallback, so when its window goes or a box comes up with no window manager,
// keys would reach nobody; X's default, focus under the pointer, is put back instead.
void SdlFocusFollowsPointer(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Window focus;
    int revert;
    XGetInputFocus(info.info.x11.display, &focus, &revert);
    if (focus != info.info.x11.window) return;
    XSetInputFocus(info.info.x11.display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(info.info.x11.display);
}
