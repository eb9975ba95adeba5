// The web stand-in's events: the page's keys, touches and visibility turned into window messages.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/common/queue.h"
#include "platform/web/web_platform.h"

// The browser's legacy key codes were Windows' virtual-key codes from the start.
static EM_BOOL WebKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    unsigned long vk = event->keyCode;
    if (!g_webWindow || vk == 0 || vk > 255) return EM_FALSE;
    QueuePostKey(g_webWindow->handle, (int)vk, eventType == EMSCRIPTEN_EVENT_KEYUP, event->repeat != 0,
                 event->altKey != 0, BackendClock());
    // The window has these keys, not the page: F1 would open the browser's help, the others scroll.
    switch (vk) {
    case VK_F1:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_SPACE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return EM_TRUE;
    }
    return EM_FALSE;
}

// Touch gestures (touch.js) arrive as the keys they stand for: a pinch holds a key down and lets it go, a tap
// presses one once. A key is let go only after the loop has had a pass with it down: a press and its release
// in the queue together would leave it up by the time the loop looks, and on a slow device a pinch's short
// hold would then zoom nothing.
static bool g_webPressedThisPass[256];
static bool g_webReleaseAtSwap[256];

extern "C" EMSCRIPTEN_KEEPALIVE void WebTouchKey(int vk, int down) {
    if (!g_webWindow || vk <= 0 || vk > 255) return;
    if (down) {
        g_webPressedThisPass[vk] = true;
        g_webReleaseAtSwap[vk] = false;
    } else if (g_webPressedThisPass[vk]) {
        g_webReleaseAtSwap[vk] = true;
        return;
    }
    QueuePostKey(g_webWindow->handle, vk, down == 0, false, false, BackendClock());
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebTapKey(int vk) {
    WebTouchKey(vk, 1);
    WebTouchKey(vk, 0);
}

// Called as the loop swaps, before the page has its turn: the pass with the pressed keys down has come, since
// the loop swaps only once the queue is empty, and the presses came in an earlier turn of the page.
void WebReleaseGestureKeys() {
    for (int vk = 1; vk < 256; ++vk) {
        g_webPressedThisPass[vk] = false;
        if (!g_webReleaseAtSwap[vk]) continue;
        g_webReleaseAtSwap[vk] = false;
        if (g_webWindow) QueuePostKey(g_webWindow->handle, vk, true, false, false, BackendClock());
    }
}

// What the page has told since the loop last looked, applied as the loop takes its messages, as SDL's events
// are: a hidden page plays the part of a minimised window, and the page's focus is the window's activation.
static bool g_webHidden = false;
static bool g_webFocused = true;

static EM_BOOL WebVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    g_webHidden = event->hidden != 0;
    return EM_FALSE;
}

static EM_BOOL WebFocus(int eventType, const EmscriptenFocusEvent*, void*) {
    g_webFocused = eventType == EMSCRIPTEN_EVENT_FOCUS;
    return EM_FALSE;
}

void WebListen() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, WebKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, WebKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, WebVisibility);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, WebFocus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, WebFocus);
}

// The page's keys are in the queue already, posted as they came while the loop waited for the next frame (in
// SwapBuffers); its changes of visibility, focus and size are told to the window here, with the messages
// Windows sends for each.
void BackendPumpEvents() {
    PlatformWindow* w = g_webWindow;
    if (!w) return;
    HWND handle = w->handle;
    if (g_webHidden && !w->minimized) PlatformWindowMinimized(w);
    if (!PlatformFindWindow(handle)) return;
    if (!g_webHidden && w->minimized) {
        PlatformWindowRestored(w);
        if (!PlatformFindWindow(handle)) return;
        // A page shown again is the one the user looks at.
        if (w->visible && g_webFocused) PlatformActivate(w);
        if (!PlatformFindWindow(handle)) return;
    }
    if (!w->minimized && w->visible && g_webFocused != (g_platformFocus == w)) {
        if (g_webFocused)
            PlatformActivate(w);
        else
            PlatformDeactivate(w);
        if (!PlatformFindWindow(handle)) return;
    }
    int width, height;
    if (!w->minimized && WebCanvasSize(&width, &height)) PlatformWindowResized(w, width, height, false);
}

// The page's loop gives the browser its turn in SwapBuffers only: a wait is refused.
int BackendWaitForEvents(DWORD) { return -1; }
