// The stand-ins' window table: what is behind each window handle and device context, and the rules of
// activation and of a window's state that every platform shares.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

struct PlatformWindow;
// Each backend's own part of a window (its native window, say), or nothing.
struct BackendWindow;

// Every window owns exactly one device context, as a CS_OWNDC window does.
struct PlatformDeviceContext {
    PlatformWindow* window;
    int pixelFormat;               // 0 until SetPixelFormat succeeds
    PIXELFORMATDESCRIPTOR format;  // as chosen, then as set
};

struct PlatformWindow {
    // A value never given to another window, so that a handle kept past its window's end finds nothing.
    HWND handle;
    PlatformDeviceContext dc;
    WNDPROC proc;
    std::string className;
    HINSTANCE instance;
    std::string title;
    DWORD style;  // without WS_VISIBLE, which `visible` says
    DWORD exStyle;
    int x, y, width, height;        // the outer rectangle
    int clientWidth, clientHeight;  // what the platform's frame leaves inside it
    HWND parent;
    HMENU menu;
    LPVOID param;
    bool visible;
    bool minimized;
    // Until CreateWindowExA returns: its procedure may destroy it meanwhile, and the call then fails and frees
    // the record.
    bool creating;
    // From DestroyWindow on: destroying it again does nothing more.
    bool destroying;
    BackendWindow* native;
};

// A procedure may destroy any window from any message, so a loop that sends messages walks a list of handles
// (PlatformWindowHandles) and looks each up again.
extern std::vector<PlatformWindow*> g_platformWindows;
std::vector<HWND> PlatformWindowHandles();
// The active window, which also has the keyboard focus.
extern PlatformWindow* g_platformFocus;

// A window's handle, or null for none.
HWND PlatformHandle(const PlatformWindow* window);

// The window behind a handle, or null when it is not a live window.
PlatformWindow* PlatformFindWindow(HWND window);
PlatformWindow* PlatformWindowOfDc(HDC deviceContext);

// Calls the window procedure at once, as SendMessage does.
LRESULT PlatformSend(PlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
// Destroys a window as DestroyWindow does once it is granted; one that is going already is left to go.
// `withParent`: it goes because the window it is in went, and hears only WM_DESTROY.
void PlatformDestroy(PlatformWindow* window, bool withParent = false);

void PlatformActivate(PlatformWindow* window);
void PlatformDeactivate(PlatformWindow* window);

// What the platform reports of a window, and the messages each change sends.
void PlatformWindowMinimized(PlatformWindow* window);
void PlatformWindowRestored(PlatformWindow* window);
void PlatformWindowResized(PlatformWindow* window, int clientWidth, int clientHeight, bool maximized);
// The close box of the frame, which is a system command first.
void PlatformWindowCloseRequested(PlatformWindow* window);
// Another program's window has gone: the windows made in it go too, as a window's children go with it.
void PlatformForeignWindowGone(HWND window);

// Set when a screen-saver request reaches the default handling, that is, when the window lets it start.
extern bool g_platformScreenSaverAllowed;
