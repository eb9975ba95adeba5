// The web stand-in's display modes and pointer: a fullscreen request is the Fullscreen API on the canvas.
#include <emscripten.h>

#include "platform/web/web_platform.h"

// The browser grants fullscreen only soon after a key press or a click, and says no at once otherwise.
// The page cannot change the screen's resolution or depth, so its stylesheet scales the canvas to the
// screen instead. The mode is asked for before the window exists, so the canvas's place on the page goes
// fullscreen, not the canvas itself.
EM_JS(int, WebEnterFullscreen, (), {
    var screen = document.getElementById("screen") || document.documentElement;
    if (!document.fullscreenEnabled || !screen.requestFullscreen) return 0;
    if (navigator.userActivation && !navigator.userActivation.isActive) return 0;
    screen.requestFullscreen().catch(function(){});
    return 1;
});

EM_JS(void, WebLeaveFullscreen, (), {
    if (document.fullscreenElement) document.exitFullscreen().catch(function(){});
});

EM_JS(void, WebShowPointer, (int shown), { document.body.style.cursor = shown ? "" : "none"; });

LONG BackendSwitchDisplay(const DEVMODEA* mode, DWORD) {
    if (!mode) {
        WebLeaveFullscreen();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!(mode->dmFields & DM_PELSWIDTH) || !(mode->dmFields & DM_PELSHEIGHT)) return DISP_CHANGE_BADMODE;
    return WebEnterFullscreen() ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

void BackendShowPointer(int count) { WebShowPointer(count >= 0); }

// The page knows of no monitors: a program that would cover them all has no place in a browser.
int BackendMonitors(RECT*, int) { return 0; }
