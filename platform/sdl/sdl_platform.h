// The SDL stand-in's part of each window, and the helpers its files share.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/common/backend.h"
#include "platform/common/windows.h"

// Threads: every function here runs on the main thread but SdlHandOverGoneWindow, which the watching thread
// that SdlXWatchForeignWindow starts calls through ForeignWindowDestroyed. The X error handler runs on the
// thread whose connection had the error, and returns at once on the watching thread's; the quit signals'
// handler runs on whichever thread the signal lands on, and only ends the process or counts and writes the pipe.

struct BackendWindow {
    SDL_Window* sdl;    // null until the pixel format is set, or the window is shown without one
    bool focusPending;  // the focus was asked for before X could give it: taken when the window shows
};

// The SDL window of a window of the table, or null while it has none.
SDL_Window* SdlWindowOf(const PlatformWindow* window);
PlatformWindow* SdlFindWindowOfSdl(Uint32 sdlWindowId);

// Forgets which keys were pressed in a window that is going; called before its SDL window goes.
void SdlForgetKeysOf(PlatformWindow* window);

// Makes the real SDL window, with an OpenGL visual when asked; shows it if the Win32 window is visible.
int SdlRealizeWindow(PlatformWindow* window, bool opengl);
// Whether the video driver lets a program raise its own window (X does, Wayland does not).
bool SdlCanRaiseWindows();

// Whether a popup of this rectangle gets the display mode asked for with CDS_FULLSCREEN.
int SdlFullscreenModeFor(const PlatformWindow* window, SDL_DisplayMode* mode);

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

// Other programs' X windows, asked about on a connection of the stand-in's own: whether one still exists
// (not once an X error or its destruction named it), its size, and the screen's root window.
bool SdlXWindowSize(uintptr_t window, int* width, int* height);
uintptr_t SdlXRootWindow();
// Starts a thread that waits for the destruction of another program's window that the program draws in, and
// tells ForeignWindowDestroyed of it, whatever the main thread is doing (one window: the first asked for).
void SdlXWatchForeignWindow(uintptr_t window);
// On the watching thread: hands the window over to the main thread and wakes its wait for events; the main
// thread's next look at its events finds the window gone.
void SdlHandOverGoneWindow(uintptr_t window);
// Notes another program's X window as gone, once.
void SdlXNoteGone(uintptr_t window);
// Asks X to tell of the destruction of another program's window that an SDL window draws in.
void SdlWatchXWindow(SDL_Window* window);
// A raw X event that SDL passes on: a destroyed window is noted.
void SdlXEvent(const SDL_SysWMmsg* message);
// The index-th of the X windows seen to go, in order; 0 past the last.
uintptr_t SdlXGoneWindow(size_t index);
// Holds X's other clients off while SDL asks about another program's window that it draws in, which SDL
// reads without looking whether it is still there: true, and held, when the window exists; `hold` false lets
// go again.
bool SdlXHoldWindow(SDL_Window* window, bool hold);
// Waits until X has events for the program, a signal comes or the time is up (-1: none): 1 for events, 0
// otherwise; -1 when the program has no X window to wait on.
int SdlXWait(int milliseconds);

// Takes SIGTERM and SIGINT from SDL, first thing in main: until the program takes its first message or asks
// for a display mode, either ends it at once with 0; from then on (SdlEndInOrder) each is a close request to
// every window, and its pipe (SdlQuitSignalFd, -1 when there is none) wakes the wait for events.
void SdlCatchQuitSignals();
void SdlEndInOrder();
int SdlQuitSignalFd();
