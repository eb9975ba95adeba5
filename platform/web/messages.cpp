// The web stand-in's message queue: the page's key and visibility events turned into window messages, and
// the default handling.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/common/queue.h"
#include "platform/web/web_platform.h"

void WebPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QueuePost(window, message, wParam, lParam, (DWORD)emscripten_get_now());
}

void WebDropMessagesOf(HWND window) { QueueDropMessagesOf(window); }

// The browser's legacy key codes were Windows' virtual-key codes from the start.
static EM_BOOL WebKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    unsigned long vk = event->keyCode;
    if (!g_webWindow || vk == 0 || vk > 255) return EM_FALSE;
    QueuePostKey((HWND)g_webWindow, (int)vk, eventType == EMSCRIPTEN_EVENT_KEYUP, event->repeat != 0,
                 event->altKey != 0, (DWORD)emscripten_get_now());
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

// Touch gestures (touch.js) arrive as the keys they stand for: a pinch holds a key down and lets it go.
extern "C" EMSCRIPTEN_KEEPALIVE void WebTouchKey(int vk, int down) {
    if (g_webWindow && vk > 0 && vk < 256)
        QueuePostKey((HWND)g_webWindow, vk, down == 0, false, false, (DWORD)emscripten_get_now());
}

// A tap presses a key once. The key is let go only after the loop has had a pass with it down: a press
// and release in the queue together would leave it up by the time the loop looks.
static int g_webTapped = 0;
static bool g_webTapSeen = false;

extern "C" EMSCRIPTEN_KEEPALIVE void WebTapKey(int vk) {
    if (!g_webWindow || vk <= 0 || vk > 255) return;
    if (g_webTapped) WebTouchKey(g_webTapped, 0);
    WebTouchKey(vk, 1);
    g_webTapped = vk;
    g_webTapSeen = false;
}

// A hidden page plays the part of a minimised window.
static EM_BOOL WebVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    WebWindow* w = g_webWindow;
    if (!w) return EM_FALSE;
    bool hidden = event->hidden != 0;
    if (hidden == w->minimized) return EM_FALSE;
    w->minimized = hidden;
    if (hidden) {
        WebPost((HWND)w, WM_SIZE, SIZE_MINIMIZED, 0);
        WebPost((HWND)w, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    } else {
        WebPost((HWND)w, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        WebPost((HWND)w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->width, w->height));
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
// complete here without looking anywhere else.
BOOL WINAPI PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    BOOL taken = QueueTake(message, window, filterMin, filterMax, removeMessage, (DWORD)emscripten_get_now());
    if (taken && (removeMessage & PM_REMOVE) && message->message == WM_KEYDOWN && g_webTapped &&
        (int)message->wParam == g_webTapped)
        g_webTapSeen = true;
    // The queue is empty, so the loop's pass with the tapped key down comes now; its release waits behind it.
    if (!taken && g_webTapSeen) {
        WebTouchKey(g_webTapped, 0);
        g_webTapped = 0;
        g_webTapSeen = false;
    }
    return taken;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (!message) return 0;
    WebWindow* w = WebFindWindow(message->hwnd);
    return w ? WebSend(w, message->message, message->wParam, message->lParam) : 0;
}

// A page cannot close its own tab, so the close request of the default handling destroys the canvas.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
    WebWindow* w = WebFindWindow(window);
    if (!w) return 0;
    switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) WebSend(w, WM_CLOSE, 0, 0);
        if ((wParam & 0xFFF0) == SC_SCREENSAVE) g_webScreenSaverAllowed = true;
        return 0;
    }
    return 0;
}
