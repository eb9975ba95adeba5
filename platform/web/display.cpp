// The web stand-in's display modes and cursor: a fullscreen request is the Fullscreen API on the canvas.
#include <emscripten.h>

#include "platform/web/web_platform.h"

// The browser grants fullscreen only soon after a key press or a click, and says no at once otherwise;
// the page cannot change the screen's resolution or depth, so the canvas is scaled to the screen instead.
EM_JS(int, WebEnterFullscreen, (), {
    var canvas = Module.canvas || document.getElementById("canvas");
    if (!document.fullscreenEnabled || !canvas || !canvas.requestFullscreen) return 0;
    if (navigator.userActivation && !navigator.userActivation.isActive) return 0;
    canvas.requestFullscreen().catch(function() {});
    return 1;
});

EM_JS(void, WebLeaveFullscreen, (), {
    if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
});

EM_JS(void, WebShowPointer, (int shown), {
    document.body.style.cursor = shown ? "" : "none";
});

static int g_webCursorCount = 0;

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    if (!mode) {
        WebLeaveFullscreen();
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!(mode->dmFields & DM_PELSWIDTH) || !(mode->dmFields & DM_PELSHEIGHT)) return DISP_CHANGE_BADMODE;
    return WebEnterFullscreen() ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

// The pointer is hidden while the count is below zero, as on Windows.
int WINAPI ShowCursor(BOOL show) {
    g_webCursorCount += show ? 1 : -1;
    WebShowPointer(g_webCursorCount >= 0);
    return g_webCursorCount;
}
