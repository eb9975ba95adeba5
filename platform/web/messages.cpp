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

// A hidden page plays the part of a minimised window.
static EM_BOOL WebVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    PlatformWindow* w = g_webWindow;
    if (!w) return EM_FALSE;
    bool hidden = event->hidden != 0;
    if (hidden == w->minimized) return EM_FALSE;
    w->minimized = hidden;
    if (hidden) {
        QueuePost(w->handle, WM_SIZE, SIZE_MINIMIZED, 0, BackendClock());
        QueuePost(w->handle, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0, BackendClock());
    } else {
        QueuePost(w->handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0, BackendClock());
        QueuePost(w->handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight), BackendClock());
    }
    return EM_FALSE;
}

void WebListen() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, WebKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, WebKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, WebVisibility);
}

// The page's events arrive while the loop waits for the next frame (in SwapBuffers), so the queue is
// complete without looking anywhere else.
void BackendPumpEvents() {}

// The page's loop gives the browser its turn in SwapBuffers only: a wait is refused.
int BackendWaitForEvents(DWORD) { return -1; }
