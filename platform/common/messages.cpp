// The stand-ins' message operations: taking messages off the queue, dispatching them, and the default
// handling of a window procedure.
#include "platform/common/backend.h"
#include "platform/common/queue.h"
#include "platform/common/windows.h"

BOOL WINAPI PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    if (!BackendAllows("PeekMessageA", (uintptr_t)window, filterMin, filterMax, removeMessage) || !message)
        return FALSE;
    BackendPumpEvents();
    return QueueTake(message, window, filterMin, filterMax, removeMessage, BackendClock());
}

// Character messages are not made: nothing here reads them.
BOOL WINAPI TranslateMessage(const MSG* message) {
    if (!BackendAllows("TranslateMessage", (uintptr_t)message) || !message) return FALSE;
    UINT m = message->message;
    return (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (!BackendAllows("DispatchMessageA", (uintptr_t)message) || !message) return 0;
    PlatformWindow* w = PlatformFindWindow(message->hwnd);
    if (!w) return 0;
    BackendDelivering(*message, false);
    return w->proc(message->hwnd, message->message, message->wParam, message->lParam);
}

void WINAPI PostQuitMessage(int exitCode) {
    if (BackendAllows("PostQuitMessage", (uintptr_t)exitCode)) QueuePostQuit(exitCode);
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!BackendAllows("DefWindowProcA", (uintptr_t)window, message, wParam, (uintptr_t)lParam)) return 0;
    PlatformWindow* w = PlatformFindWindow(window);
    if (!w) return 0;
    switch (message) {
    case WM_CLOSE: PlatformDestroy(w); return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & ((LPARAM)1 << 29)))
            QueuePost(window, WM_SYSCOMMAND, SC_CLOSE, 0, BackendClock());
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are the system's own.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: PlatformSend(w, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: BackendShowWindow(w, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: BackendShowWindow(w, SW_MAXIMIZE); return 0;
        case SC_RESTORE: BackendShowWindow(w, SW_RESTORE); return 0;
        case SC_SCREENSAVE: g_platformScreenSaverAllowed = true; return 0;
        }
        return 0;
    }
    return 0;
}

// Waits for a message: one already posted ends the wait at once, as does an event of the platform.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                       DWORD wakeMask) {
    if (!BackendAllows("MsgWaitForMultipleObjects", count, (uintptr_t)handles, milliseconds, wakeMask))
        return WAIT_FAILED;
    // Only the thread's messages are waited for: the stand-ins have no other objects.
    if (count != 0 || waitAll) return WAIT_FAILED;
    MSG waiting;
    if (QueueTake(&waiting, nullptr, 0, 0, PM_NOREMOVE, BackendClock())) return WAIT_OBJECT_0;
    int woken = BackendWaitForEvents(milliseconds);
    return woken < 0 ? WAIT_FAILED : woken ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
