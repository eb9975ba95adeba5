// A scriptable fake of the platform under the stand-ins' own Win32 rules (platform/common): the hooks of a
// backend that records every call in order, refuses the calls a test names, keeps a record of every class,
// window and context made, draws a frame of its own, offers display modes, and answers message boxes as
// scripted. Messages reach the window procedure as platform/common delivers them.
#pragma once

#include <stddef.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"

struct FakeBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// What existed at the moment a message box was shown.
struct FakeSnapshot {
    int liveWindows;
    bool classRegistered;
    bool displaySwitched;
    int cursorCount;
    HGLRC currentContext;
};

struct FakeClass {
    std::string name;
    HINSTANCE instance;
    UINT style;
    WNDPROC proc;
    int classExtra;
    int windowExtra;
    HICON icon;
    HCURSOR cursor;
    HBRUSH background;
    bool hasMenu;
};

struct FakeWindow {
    HWND handle;
    std::string className;
    std::string title;
    DWORD exStyle;
    DWORD style;
    int x, y, width, height;        // the outer rectangle
    int clientWidth, clientHeight;  // what the frame leaves inside it
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    LPVOID param;
    bool alive;
    bool visible;
    bool minimised;
    HDC deviceContext;  // its own, for its whole life
    int pixelFormat;    // 0 until SetPixelFormat
    PIXELFORMATDESCRIPTOR format;
    size_t createdAt;    // index in calls of its CreateWindowExA
    size_t destroyedAt;  // index in calls of the call that destroyed it; npos while alive
};

struct FakeContext {
    HGLRC handle;
    HDC deviceContext;
    bool alive;
};

struct FakeMode {
    DWORD width;
    DWORD height;
    DWORD bits;
};

struct FakeAdjust {
    RECT client;
    DWORD style;
    BOOL menu;
    DWORD exStyle;
};

// One message that reached a window procedure.
struct FakeDelivery {
    MSG message;
    bool sent;             // sent from inside an operation rather than dispatched from the queue
    HGLRC currentContext;  // the context current when it arrived
};

// An input as the user makes it, posted to the window that is open when its step comes.
struct FakeInput {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

FakeInput FakeKeyDown(int virtualKey);
FakeInput FakeKeyUp(int virtualKey);
FakeInput FakeCloseRequest();  // the close box of the frame
FakeInput FakeMinimise();
FakeInput FakeRestore();

// Runs when the named operation ("PeekMessageA" or "SwapBuffers") is called for the count-th time:
// PeekMessageA before it looks at the queue, SwapBuffers after the swap.
struct FakeScriptStep {
    std::string at;
    int count;
    std::vector<FakeInput> inputs;
    std::function<void()> action;
};

struct FakeWin32 {
    std::vector<std::string> calls;  // one entry per operation called, "Name" or "Name(args)"
    std::vector<FakeBox> boxes;      // every message box shown, in order
    // Answers for the next boxes, each a button's (0: the box fails); when none is left a box is closed: IDOK,
    // IDNO for Yes/No.
    std::deque<int> boxAnswers;
    // What the user does with the next boxes, before boxAnswers: the index of the button pressed (0, the
    // default, for Return), kFakeBoxClosed (Escape) or kFakeBoxUnshown (the box cannot be drawn).
    std::deque<int> boxPresses;
    std::set<std::string> refuse;  // operation names that fail when called

    std::map<std::string, int> refuseOnCall;  // the n-th call (from 1) of the named operation fails
    std::map<std::string, int> callCount;     // calls so far, refused ones included
    std::vector<FakeSnapshot> boxSnapshots;   // one per box, taken as it was shown

    std::vector<FakeClass> classes;   // every registration asked for, in order
    std::vector<FakeWindow> windows;  // every window made, in order
    std::vector<FakeContext> contexts;
    HGLRC currentContext = nullptr;

    FakeMode desktop = {1024, 768, 32};
    std::vector<FakeMode> offeredModes = {{640, 480, 16}, {640, 480, 32}, {800, 600, 16}, {1024, 768, 32}};
    FakeMode display = {1024, 768, 32};
    bool displaySwitched = false;
    std::vector<DEVMODEA> modeRequests;  // every mode asked for
    int cursorCount = 0;                 // the cursor shows while it is 0 or more

    std::vector<FakeAdjust> adjustments;                // every AdjustWindowRectEx
    std::vector<PIXELFORMATDESCRIPTOR> formatRequests;  // every ChoosePixelFormat
    int offeredFormat = 1;                              // the index ChoosePixelFormat gives, the stand-ins' one

    std::vector<FakeDelivery> delivered;  // every message that reached a window procedure
    std::vector<MSG> defaultHandled;      // every message passed to DefWindowProcA
    bool screenSaverStarted = false;
    bool monitorPoweredDown = false;
    bool screenKeptOn = false;

    std::vector<FakeScriptStep> script;
    int swapCount = 0;

    // The monitors, as rectangles of the virtual screen; its origin may be negative.
    std::vector<RECT> monitors = {{0, 0, 1024, 768}};
    // Other programs' windows that a child may be made in, with their client sizes; one leaves through
    // FakeDestroyForeign, as its owner destroys it.
    std::map<HWND, std::pair<int, int>> foreignWindows;
    HWND desktopWindow = nullptr;  // what GetDesktopWindow gives
    // Runs for each wait for messages with its time, in milliseconds: a test's clock moves here.
    std::function<void(DWORD)> onWait;

    // A loop that never ends is ended with WM_QUIT carrying kRunawayExit, and runaway is set.
    int peekLimit = 100000;
    bool runaway = false;
    size_t destroying = npos;  // index in calls of the last call that can destroy a window

    static constexpr size_t npos = static_cast<size_t>(-1);
};

const WPARAM kRunawayExit = 0xDEAD;
const int kFakeBoxClosed = -1;
const int kFakeBoxUnshown = -2;

extern FakeWin32 g_fake;

// Forgets every window, class, context and call; everything starts closed.
void ResetFakeWin32();

// A live window of a class of its own with the keyboard focus, for code that names the focused window; the
// calls that made it are not in the record.
HWND FakeFocusedWindow();
// The active window, which has the keyboard focus too.
HWND FakeFocus();
// Whether the class is registered now.
bool FakeClassRegistered(const FakeClass& windowClass);

// Names of the calls only (the part before any '('), for order checks.
std::vector<std::string> FakeCallNames();

// The window with this handle, alive or not (the latest with it); null when there never was one.
FakeWindow* FakeFindWindow(HWND window);
// Another program destroys its window: the windows made in it go with it.
void FakeDestroyForeign(HWND window);
// The most recently made window that still exists, or null.
FakeWindow* FakeOpenWindow();
int FakeLiveWindowCount();

// Used by the fake's own files.
void FakeRecord(const std::string& call);
bool FakeRefuses(const std::string& name);  // counts the call and tells whether it is to fail
void FakeRunScript(const std::string& at, int count);
std::string FakeHex(unsigned long long value);
