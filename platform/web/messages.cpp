// The web stand-in's message queue: the page's key and visibility events turned into window messages, and
// the default handling.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <deque>

#include "platform/web/web_platform.h"

static std::deque<MSG> g_webQueue;
static bool g_webQuitPosted = false;
static int g_webQuitCode = 0;

void WebPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m = {};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = (DWORD)emscripten_get_now();
    g_webQueue.push_back(m);
}

void WebDropMessagesOf(HWND window) {
    for (size_t i = 0; i < g_webQueue.size();)
        if (g_webQueue[i].hwnd == window)
            g_webQueue.erase(g_webQueue.begin() + i);
        else
            i++;
}

// The browser's legacy key codes were Windows' virtual-key codes from the start.
static EM_BOOL WebKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    unsigned long vk = event->keyCode;
    if (!g_webWindow || vk == 0 || vk > 255) return EM_FALSE;
    bool up = eventType == EMSCRIPTEN_EVENT_KEYUP;
    bool alt = event->altKey || vk == VK_MENU;
    // The key-message flags: repeat count 1, Alt held, the key's previous state, and the transition.
    LPARAM flags = 1;
    if (alt) flags |= (LPARAM)1 << 29;
    if (up || event->repeat) flags |= (LPARAM)1 << 30;
    if (up) flags |= (LPARAM)1 << 31;
    // Keys held with Alt, Alt itself and F10 are system keys, as on Windows.
    bool system = alt || vk == VK_F10;
    UINT message = system ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    WebPost((HWND)g_webWindow, message, (WPARAM)vk, flags);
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
        case VK_DOWN:
            return EM_TRUE;
    }
    return EM_FALSE;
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

static bool WebWanted(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    if (window && m.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

// The page's events arrive while the loop waits for the next frame (in SwapBuffers), so the queue is
// complete here without looking anywhere else.
BOOL WINAPI PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    if (!message) return FALSE;
    for (size_t i = 0; i < g_webQueue.size(); i++) {
        if (!WebWanted(g_webQueue[i], window, filterMin, filterMax)) continue;
        *message = g_webQueue[i];
        if (removeMessage & PM_REMOVE) g_webQueue.erase(g_webQueue.begin() + i);
        return TRUE;
    }
    // As on Windows, the quit message comes once nothing else is waiting.
    bool quitWanted = (filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
    if (g_webQuitPosted && quitWanted && !window) {
        *message = MSG();
        message->message = WM_QUIT;
        message->wParam = (WPARAM)g_webQuitCode;
        message->time = (DWORD)emscripten_get_now();
        if (removeMessage & PM_REMOVE) g_webQuitPosted = false;
        return TRUE;
    }
    return FALSE;
}

// Character messages are not made: nothing here reads them.
BOOL WINAPI TranslateMessage(const MSG* message) {
    if (!message) return FALSE;
    UINT m = message->message;
    return (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (!message) return 0;
    WebWindow* w = WebFindWindow(message->hwnd);
    return w ? WebSend(w, message->message, message->wParam, message->lParam) : 0;
}

void WINAPI PostQuitMessage(int exitCode) {
    g_webQuitPosted = true;
    g_webQuitCode = exitCode;
}

// A page cannot close its own tab, so the close request of the default handling destroys the canvas.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
    WebWindow* w = WebFindWindow(window);
    if (!w) return 0;
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) WebSend(w, WM_CLOSE, 0, 0);
            if ((wParam & 0xFFF0) == SC_SCREENSAVE) g_webScreenSaverAllowed = true;
            return 0;
    }
    return 0;
}
