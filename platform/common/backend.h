// The hooks a platform fills in under platform/common, which says what each Win32 call means: the stand-in
// over SDL2, the web page's, or the unit tests' fake. One set is linked into each program.
#pragma once

#include <stdint.h>

#include "platform/win32.h"

struct PlatformWindow;

// Every Win32 call that platform/common answers comes here first, with its arguments as Win32 takes them
// (pointers and handles as integers, unused ones 0). A backend may record the call, or refuse it: the call
// then fails as it can on Windows. The stand-ins allow everything.
bool BackendAllows(const char* call, uintptr_t a = 0, uintptr_t b = 0, uintptr_t c = 0, uintptr_t d = 0);
// Each message as it reaches a window procedure: sent from inside an operation, or dispatched from the queue.
void BackendDelivering(const MSG& message, bool sent);

// Makes the native side of a window that CreateWindowExA has put in the table, with its styles, outer
// rectangle and title; it may set the client size the platform gives instead of the one asked for. Returns
// false when the platform cannot have the window. `window->parent` is the window it goes in: null for a
// top-level window; a WS_CHILD window names another program's window (BackendForeignWindow), which it fills.
bool BackendMakeWindow(PlatformWindow* window);
// Whether `window`, a handle that is none of the table's, is another program's window that still exists
// (on X, a window id), and its client size. The backend tells of one that goes with PlatformForeignWindowGone.
bool BackendForeignWindow(HWND window, int* clientWidth, int* clientHeight);
// The desktop's own window, which GetDesktopWindow gives (on X, the root window); null where there is none.
HWND BackendDesktopWindow();
// Grows a client rectangle to the outer one that the platform's frame gives a window of this style.
void BackendGrowByFrame(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// SW_SHOW, SW_HIDE, SW_MINIMIZE, SW_MAXIMIZE or SW_RESTORE for the native window. The messages come from
// platform/common: a show or hide at once, a change of state once the platform reports it
// (PlatformWindowMinimized and the others in platform/common/windows.h).
void BackendShowWindow(PlatformWindow* window, int command);
// The window has heard WM_DESTROY and left the table; its native side goes.
void BackendDestroyWindow(PlatformWindow* window);
// Gives the keyboard focus to a visible window that has become the active one.
void BackendFocusWindow(PlatformWindow* window);

// ChangeDisplaySettingsA's work: a mode asked with CDS_FULLSCREEN, or null for the desktop's own.
LONG BackendSwitchDisplay(const DEVMODEA* mode, DWORD flags);
// Whether the screen saver (and the monitor power-down) is held off.
void BackendKeepScreenOn(bool on);
// ShowCursor's display count: the pointer shows while it is 0 or more.
void BackendShowPointer(int count);
// The monitors, as rectangles of the virtual screen (whose origin may be negative), at most `max` of them;
// gives how many there are.
int BackendMonitors(RECT* monitors, int max);

// Milliseconds, for the messages' time.
DWORD BackendClock();
// Turns the platform's waiting events into messages: sent to the window procedure, or posted to the queue.
void BackendPumpEvents();
// Sleeps until the platform has events for the program, a signal comes or the time is up (INFINITE: no time
// limit), and never spins: 1 when events came, 0 when the time was up, -1 when the platform cannot wait.
int BackendWaitForEvents(DWORD milliseconds);

struct BackendContext;
// SetPixelFormat's work, once in a window's life: readies the native window for OpenGL with the format asked
// for. False when the platform cannot.
bool BackendSetPixelFormat(PlatformWindow* window, const PIXELFORMATDESCRIPTOR& format);
// A new rendering context for a window whose format is set, left not current; null when none can be made.
BackendContext* BackendCreateContext(PlatformWindow* window);
// Makes the context current, drawing into the window; both null: none current. False when refused.
bool BackendMakeCurrent(PlatformWindow* window, BackendContext* context);
// The context is out of the table and current no more; it goes.
void BackendDeleteContext(BackendContext* context);
// SwapBuffers' work for a window whose format is set, or for null when the call names none (or is refused):
// shows the frame; a platform may also give others their turn here. Whether a frame was shown.
bool BackendSwapBuffers(PlatformWindow* window);

// One button of a message box.
struct PlatformBoxButton {
    int id;  // IDOK, IDCANCEL, IDYES or IDNO
    const char* text;
};
// What the user did with a box: the index of the button pressed (the first is the default, which Return
// presses), or one of these.
const int kBoxClosed = -1;   // the box went without a button: Escape, or its frame's close box
const int kBoxUnshown = -2;  // the platform could not show the box, and has said why on standard error
// Shows a modal box with the buttons in order, over its owner (null for none), and waits for the answer.
// `icon` is MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK or 0.
int BackendShowBox(PlatformWindow* owner, const char* text, const char* caption, UINT icon,
                   const PlatformBoxButton* buttons, int count);
// Whether standard input is a terminal the user can answer a box on that could not be shown.
bool BackendHasTerminal();
