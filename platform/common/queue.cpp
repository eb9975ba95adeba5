// The stand-ins' message queue: posted messages in order, and the quit message once nothing else waits.
#include "platform/common/queue.h"

#include <stddef.h>

#include <deque>

// Holds posted messages in arrival order, while the quit request is kept apart as a flag and a
// code. QueuePost and QueuePostKey append, and QueueTake returns the oldest message that passes
// its filters, or the quit message when none does. As the quit request is not an entry, dropping a
// window's messages cannot lose it.
static std::deque<MSG> g_queue;
static bool g_quitPosted = false;
static int g_quitCode = 0;

void QueuePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time) {
    MSG m = {};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    g_queue.push_back(m);
}

void QueuePostKey(HWND window, int virtualKey, bool up, bool repeat, bool alt, DWORD time) {
    alt = alt || virtualKey == VK_MENU;
    // The key-message flags: repeat count 1, Alt held, the key's previous state, and the transition.
    LPARAM flags = 1;
    // Alt+F4 going down gives 0x20000001 with WM_SYSKEYDOWN, and a plain key going up gives
    // 0xC0000001 with WM_KEYUP. F10 alone is a system key too, but leaves bit 29 clear.
    if (alt) flags |= (LPARAM)1 << 29;
    if (up || repeat) flags |= (LPARAM)1 << 30;
    if (up) flags |= (LPARAM)1 << 31;
    bool system = alt || virtualKey == VK_F10;
    UINT message = system ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    QueuePost(window, message, (WPARAM)virtualKey, flags, time);
}

void QueueDropMessagesOf(HWND window) {
    // After an erase the next message has moved into index i, so i advances only when nothing was
    // removed.
    for (size_t i = 0; i < g_queue.size();)
        if (g_queue[i].hwnd == window)
            g_queue.erase(g_queue.begin() + i);
        else
            i++;
}

static bool Wanted(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    if (window && m.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

BOOL QueueTake(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage, DWORD time) {
    if (!message) return FALSE;
    for (size_t i = 0; i < g_queue.size(); i++) {
        if (!Wanted(g_queue[i], window, filterMin, filterMax)) continue;
        *message = g_queue[i];
        if (removeMessage & PM_REMOVE) g_queue.erase(g_queue.begin() + i);
        return TRUE;
    }
    // As on Windows, the quit message comes once nothing else is waiting.
    bool quitWanted = (filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
    // The quit message belongs to no window, so a caller asking for one window's messages does not
    // get it. Messages the filters passed over do not hold it back.
    if (g_quitPosted && quitWanted && !window) {
        *message = MSG();
        message->message = WM_QUIT;
        message->wParam = (WPARAM)g_quitCode;
        message->time = time;
        if (removeMessage & PM_REMOVE) g_quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

void QueuePostQuit(int exitCode) {
    g_quitPosted = true;
    g_quitCode = exitCode;
}
