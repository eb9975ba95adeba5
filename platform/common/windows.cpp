// The stand-ins' windows: the table, frames and rectangles, making, showing and destroying a window with the
// messages each sends, its device context, and activation and focus.
#include "platform/common/windows.h"

#include <algorithm>

#include "platform/common/backend.h"
#include "platform/common/classes.h"
#include "platform/common/queue.h"

// Keeps the table of live windows and drives each one from creation to destruction, sending its
// procedure the messages of every change. Public calls ask BackendAllows, turn the handle into a
// PlatformWindow and change the shared state, while the Backend functions do the native part.
// Messages go out synchronously through PlatformSend, and a procedure may destroy its own window
// while handling one. Code that goes on using a window after a send therefore keeps the handle and
// looks it up again, or checks g_platformFocus. State is mostly updated before the message, so
// that the procedure sees the new values.
std::vector<PlatformWindow*> g_platformWindows;
PlatformWindow* g_platformFocus = nullptr;
bool g_platformScreenSaverAllowed = true;
static uintptr_t g_lastHandle = 0x10000;

HWND PlatformHandle(const PlatformWindow* window) { return window ? window->handle : nullptr; }

std::vector<HWND> PlatformWindowHandles() {
    std::vector<HWND> handles;
    for (PlatformWindow* w : g_platformWindows) handles.push_back(w->handle);
    return handles;
}

PlatformWindow* PlatformFindWindow(HWND window) {
    for (PlatformWindow* w : g_platformWindows)
        if (window && w->handle == window) return w;
    return nullptr;
}

// A device context handle is the address of the dc inside its heap-allocated window, so it stays
// the same for the window's whole life.
PlatformWindow* PlatformWindowOfDc(HDC deviceContext) {
    for (PlatformWindow* w : g_platformWindows)
        if ((HDC)&w->dc == deviceContext) return w;
    return nullptr;
}

bool HasWindowOfClass(const std::string& name, HINSTANCE instance) {
    for (PlatformWindow* w : g_platformWindows)
        if (w->className == name && w->instance == instance) return true;
    return false;
}

// The backend is told of the message before the procedure runs, with true marking it as sent;
// DispatchMessageA passes false for a queued one. The window may be gone on return.
LRESULT PlatformSend(PlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG sent = {};
    sent.hwnd = window->handle;
    sent.message = message;
    sent.wParam = wParam;
    sent.lParam = lParam;
    sent.time = BackendClock();
    BackendDelivering(sent, true);
    return window->proc(window->handle, message, wParam, lParam);
}

BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!BackendAllows("AdjustWindowRectEx", (uintptr_t)rect, style, (uintptr_t)menu, exStyle) || !rect) return FALSE;
    BackendGrowByFrame(rect, style, menu, exStyle);
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!BackendAllows("CreateWindowExA", (uintptr_t)className, (uintptr_t)windowName, style, (uintptr_t)parent))
        return nullptr;
    // Two kinds of window are offered: a top-level one with no menu, and a child in another program's window
    // (a screen saver's preview, or the window XScreenSaver hands its hacks), which it fills.
    const ClassRecord* c = FindClassRecord(className, instance);
    if (!c || menu || width <= 0 || height <= 0 || ((style & WS_CHILD) != 0) != (parent != nullptr)) return nullptr;
    int parentWidth, parentHeight;
    if (parent && (PlatformFindWindow(parent) || !BackendForeignWindow(parent, &parentWidth, &parentHeight)))
        return nullptr;
    PlatformWindow* w = new PlatformWindow();
    g_lastHandle += 2;
    w->handle = (HWND)g_lastHandle;
    w->dc.window = w;
    w->proc = c->proc;
    w->className = c->name;
    w->instance = instance;
    w->title = windowName ? windowName : "";
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    RECT frame = {0, 0, 0, 0};
    BackendGrowByFrame(&frame, style, menu != nullptr, exStyle);
    w->clientWidth = width - (frame.right - frame.left);
    w->clientHeight = height - (frame.bottom - frame.top);
    w->parent = parent;
    w->menu = menu;
    w->param = param;
    int askedWidth = w->clientWidth;
    int askedHeight = w->clientHeight;
    w->creating = true;
    g_platformWindows.push_back(w);
    if (!BackendMakeWindow(w)) {
        g_platformWindows.erase(std::find(g_platformWindows.begin(), g_platformWindows.end(), w));
        delete w;
        return nullptr;
    }
    LRESULT created = PlatformSend(w, WM_CREATE, 0, 0);
    if (created == -1 && !w->destroying) PlatformDestroy(w);
    if (!w->destroying) PlatformSend(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight));
    // A caller that sets its view from the size it asked for, once its context is current, hears the size
    // the platform gave after that.
    if (!w->destroying && (w->clientWidth != askedWidth || w->clientHeight != askedHeight))
        QueuePost(w->handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight), BackendClock());
    if ((style & WS_VISIBLE) && !w->destroying) ShowWindow(w->handle, SW_SHOW);
    // Its procedure may have destroyed it meanwhile, from any of these messages: the record waited for the call
    // to end, which then fails.
    w->creating = false;
    if (!w->destroying) return w->handle;
    delete w;
    return nullptr;
}

// The record stays until the end, whatever the procedure does meanwhile: a DestroyWindow of it from its
// messages finds it going and does nothing more. A window destroyed while CreateWindowExA makes it leaves its
// record to that call.
void PlatformDestroy(PlatformWindow* w, bool withParent) {
    if (w->destroying) return;
    w->destroying = true;
    // A top-level window leaves the screen without WM_SHOWWINDOW, as on Windows; a child is hidden as ShowWindow
    // hides it, unless it goes with its parent.
    if (w->visible) {
        w->visible = false;
        if ((w->style & WS_CHILD) && !withParent) PlatformSend(w, WM_SHOWWINDOW, FALSE, 0);
    }
    PlatformDeactivate(w);
    PlatformSend(w, WM_DESTROY, 0, 0);
    g_platformWindows.erase(std::find(g_platformWindows.begin(), g_platformWindows.end(), w));
    QueueDropMessagesOf(w->handle);
    BackendDestroyWindow(w);
    if (!w->creating) delete w;
    if (g_platformWindows.empty()) {
        g_platformScreenSaverAllowed = true;
        BackendKeepScreenOn(false);
    }
}

BOOL WINAPI DestroyWindow(HWND window) {
    if (!BackendAllows("DestroyWindow", (uintptr_t)window)) return FALSE;
    PlatformWindow* w = PlatformFindWindow(window);
    if (!w) return FALSE;
    // Windows grants a DestroyWindow of a window that is going already.
    PlatformDestroy(w);
    return TRUE;
}

HDC WINAPI GetDC(HWND window) {
    if (!BackendAllows("GetDC", (uintptr_t)window)) return nullptr;
    PlatformWindow* w = PlatformFindWindow(window);
    return w ? (HDC)&w->dc : nullptr;
}

int WINAPI ReleaseDC(HWND window, HDC deviceContext) {
    if (!BackendAllows("ReleaseDC", (uintptr_t)window, (uintptr_t)deviceContext)) return 0;
    PlatformWindow* w = PlatformFindWindow(window);
    return (w && (HDC)&w->dc == deviceContext) ? 1 : 0;
}

void PlatformActivate(PlatformWindow* window) {
    if (window->visible) BackendFocusWindow(window);
    if (g_platformFocus == window) return;
    PlatformWindow* previous = g_platformFocus;
    HWND handle = window->handle;
    HWND previousHandle = PlatformHandle(previous);
    if (previous) PlatformDeactivate(previous);
    if (!PlatformFindWindow(handle) || window->destroying) return;
    g_platformFocus = window;
    PlatformSend(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, window->minimized ? 1 : 0), (LPARAM)previousHandle);
    if (g_platformFocus == window) PlatformSend(window, WM_SETFOCUS, (WPARAM)previousHandle, 0);
}

void PlatformDeactivate(PlatformWindow* window) {
    if (g_platformFocus != window) return;
    // Cleared before the messages, so GetFocus returns null inside them and a nested call for this
    // window ends at the check above.
    g_platformFocus = nullptr;
    PlatformSend(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window->minimized ? 1 : 0), 0);
    PlatformSend(window, WM_KILLFOCUS, 0, 0);
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    if (!BackendAllows("ShowWindow", (uintptr_t)window, (uintptr_t)command)) return FALSE;
    PlatformWindow* w = PlatformFindWindow(window);
    if (!w) return FALSE;
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (!w->visible) return wasVisible;
        w->visible = false;
        BackendShowWindow(w, SW_HIDE);
        PlatformSend(w, WM_SHOWWINDOW, FALSE, 0);
        PlatformDeactivate(w);
        return wasVisible;
    }
    if (!w->visible) {
        w->visible = true;
        PlatformSend(w, WM_SHOWWINDOW, TRUE, 0);
        if (!PlatformFindWindow(window)) return wasVisible;
        BackendShowWindow(w, SW_SHOW);
        // Neither X nor a browser sends screen-saver requests, so the procedure is asked once here; the
        // screen saver (and with it the monitor power-down, which X suspends together) stays off while the
        // window refuses it.
        g_platformScreenSaverAllowed = false;
        PlatformSend(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        if (!PlatformFindWindow(window)) return wasVisible;
        BackendKeepScreenOn(!g_platformScreenSaverAllowed);
    }
    // A minimise, maximise or restore is the platform's to make, and its messages come as it reports it.
    if (command == SW_MINIMIZE || command == SW_MAXIMIZE || command == SW_RESTORE) {
        BackendShowWindow(w, command);
        return wasVisible;
    }
    // A child is never the active window: its top-level parent is, and here that is another program's.
    if (!(w->style & WS_CHILD)) PlatformActivate(w);
    return wasVisible;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
    if (!BackendAllows("SetForegroundWindow", (uintptr_t)window)) return FALSE;
    PlatformWindow* w = PlatformFindWindow(window);
    if (!w) return FALSE;
    PlatformActivate(w);
    return TRUE;
}

HWND WINAPI SetFocus(HWND window) {
    if (!BackendAllows("SetFocus", (uintptr_t)window)) return nullptr;
    // Read before the focus moves, because it is the return value. A null window just drops the
    // focus, while an unknown handle returns null and changes nothing.
    HWND previous = PlatformHandle(g_platformFocus);
    PlatformWindow* w = PlatformFindWindow(window);
    if (w)
        PlatformActivate(w);
    else if (window)
        return nullptr;
    else if (g_platformFocus)
        PlatformDeactivate(g_platformFocus);
    return previous;
}

HWND WINAPI GetFocus(void) {
    BackendAllows("GetFocus");
    return PlatformHandle(g_platformFocus);
}

void PlatformWindowMinimized(PlatformWindow* w) {
    if (w->minimized) return;
    // Set before the messages, so a repeated report is ignored and PlatformDeactivate sends 1, for
    // minimised, in the high word of wParam.
    w->minimized = true;
    HWND handle = w->handle;
    PlatformSend(w, WM_SIZE, SIZE_MINIMIZED, 0);
    if (!PlatformFindWindow(handle)) return;
    // A minimised window is no longer the active one.
    if (g_platformFocus == w)
        PlatformDeactivate(w);
    else
        PlatformSend(w, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
}

void PlatformWindowRestored(PlatformWindow* w) {
    if (!w->minimized) return;
    w->minimized = false;
    HWND handle = w->handle;
    // Restoring does not activate: the message only repeats whether the window holds the focus
    // now.
    PlatformSend(w, WM_ACTIVATE, MAKEWPARAM(g_platformFocus == w ? WA_ACTIVE : WA_INACTIVE, 0), 0);
    if (PlatformFindWindow(handle))
        PlatformSend(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight));
}

void PlatformWindowResized(PlatformWindow* w, int clientWidth, int clientHeight, bool maximized) {
    // Sizes reported while minimised are ignored, so the client size from before is kept for
    // PlatformWindowRestored to send.
    if (w->minimized || (clientWidth == w->clientWidth && clientHeight == w->clientHeight)) return;
    // The frame keeps its thickness, so the outer size changes by the same amount: a 656 wide
    // window whose client grows from 640 to 800 becomes 816 wide.
    w->width += clientWidth - w->clientWidth;
    w->height += clientHeight - w->clientHeight;
    w->clientWidth = clientWidth;
    w->clientHeight = clientHeight;
    PlatformSend(w, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(clientWidth, clientHeight));
}

// If the procedure leaves this to DefWindowProcA, it becomes WM_CLOSE and then destruction, so the
// window may be gone on return.
void PlatformWindowCloseRequested(PlatformWindow* w) { PlatformSend(w, WM_SYSCOMMAND, SC_CLOSE, 0); }

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    if (!BackendAllows("GetClientRect", (uintptr_t)window, (uintptr_t)rect) || !rect) return FALSE;
    int width, height;
    // Another program's window is measured by the backend, so a child can ask for the size of the
    // parent it fills.
    if (PlatformWindow* w = PlatformFindWindow(window)) {
        width = w->clientWidth;
        height = w->clientHeight;
    } else if (!window || !BackendForeignWindow(window, &width, &height)) {
        return FALSE;
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = width;
    rect->bottom = height;
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
    if (!BackendAllows("IsWindow", (uintptr_t)window) || !window) return FALSE;
    int width, height;
    return PlatformFindWindow(window) || BackendForeignWindow(window, &width, &height) ? TRUE : FALSE;
}

HWND WINAPI GetDesktopWindow(void) {
    BackendAllows("GetDesktopWindow");
    return BackendDesktopWindow();
}

void PlatformForeignWindowGone(HWND window) {
    for (HWND handle : PlatformWindowHandles()) {
        PlatformWindow* w = PlatformFindWindow(handle);
        if (w && w->parent == window) PlatformDestroy(w, true);
    }
}
