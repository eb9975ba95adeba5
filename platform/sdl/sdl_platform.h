// What the stand-in keeps behind each Win32 handle, and the helpers its files share.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/win32.h"

struct SdlWindow;

// Every window owns exactly one device context, as a CS_OWNDC window does.
struct SdlDeviceContext {
    SdlWindow* window;
    int pixelFormat;  // 0 until SetPixelFormat succeeds
    PIXELFORMATDESCRIPTOR chosen;
};

struct SdlWindow {
    SdlDeviceContext dc;
    WNDPROC proc;
    std::string className;
    HINSTANCE instance;
    std::string title;
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;  // the outer rectangle; the stand-in's frame is empty, so also the client area
    SDL_Window* sdl;          // null until the pixel format is set, or the window is shown without one
    bool visible;
    bool minimized;
    bool focusPending;  // the focus was asked for before X could give it: taken when the window shows
};

struct SdlRenderContext {
    SDL_GLContext context;
};

extern std::vector<SdlWindow*> g_sdlWindows;
extern SdlWindow* g_sdlFocus;  // the active window, which also has the keyboard focus

// The window behind a handle, or null when it is not a live window.
SdlWindow* SdlFindWindow(HWND window);
SdlWindow* SdlFindWindowOfSdl(Uint32 sdlWindowId);
SdlWindow* SdlFindWindowOfDc(HDC deviceContext);

// Calls the window procedure at once, as SendMessage does.
LRESULT SdlSend(SdlWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
void SdlPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SdlDropMessagesOf(HWND window);
// Forgets which keys were pressed in a window that is going; called before its SDL window goes.
void SdlForgetKeysOf(SdlWindow* window);

// Makes the real SDL window, with an OpenGL visual when asked; shows it if the Win32 window is visible.
int SdlRealizeWindow(SdlWindow* window, bool opengl);
void SdlActivate(SdlWindow* window);
// Whether the video driver lets a program raise its own window (X does, Wayland does not).
bool SdlCanRaiseWindows();
void SdlDeactivate(SdlWindow* window);

// Turns the SDL events waiting into messages: window notices go to the window procedure at once,
// key notices into the queue.
void SdlPumpEvents();

// Whether a popup of this rectangle gets the display mode asked for with CDS_FULLSCREEN.
int SdlFullscreenModeFor(const SdlWindow* window, SDL_DisplayMode* mode);

// Gives the X keyboard focus to a viewable window and returns 1; returns 0 while it cannot be focused.
int SdlTakeFocus(SDL_Window* window);

// Keeps X errors from ending the process; called once SDL's video is up.
void SdlSurviveXErrors();

// Gives the keyboard focus back to whatever is under the pointer if this window holds it.
void SdlFocusFollowsPointer(SDL_Window* window);

// Starts following the Wayland compositor's keyboard for the program's windows, once, on a Wayland window.
void SdlWatchWaylandKeys(SDL_Window* window);
// Whether a key that SDL reports came from the Wayland compositor: nonzero when it holds a key down on the
// program's windows, or, for a `press`, when it made a press that SDL has not reported yet (which this
// takes); -1 when not on Wayland.
int SdlWaylandKeyIsReal(int press);

extern bool g_sdlScreenSaverAllowed;
