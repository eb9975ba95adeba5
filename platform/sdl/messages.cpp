// The SDL stand-in's events: keys turned into key messages in the queue, and window notices into what
// platform/common makes of them.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "platform/common/queue.h"
#include "platform/sdl/sdl_platform.h"

struct SdlKeyName {
    SDL_Keycode key;
    int virtualKey;
};

// A table: its rows are kept as written, several fields a line.
// clang-format off
static const SdlKeyName g_sdlKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},   {SDLK_TAB, VK_TAB},           {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},  {SDLK_LSHIFT, VK_SHIFT},      {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},    {SDLK_RCTRL, VK_CONTROL},     {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},        {SDLK_PAUSE, VK_PAUSE},       {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE},    {SDLK_SPACE, VK_SPACE},       {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},    {SDLK_END, VK_END},           {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},        {SDLK_UP, VK_UP},             {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},        {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},    {SDLK_LGUI, VK_LWIN},         {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS}, {SDLK_KP_0, VK_NUMPAD0},      {SDLK_KP_1, VK_NUMPAD0 + 1},
    {SDLK_KP_2, VK_NUMPAD0 + 2}, {SDLK_KP_3, VK_NUMPAD0 + 3},  {SDLK_KP_4, VK_NUMPAD0 + 4},
    {SDLK_KP_5, VK_NUMPAD0 + 5}, {SDLK_KP_6, VK_NUMPAD0 + 6},  {SDLK_KP_7, VK_NUMPAD0 + 7},
    {SDLK_KP_8, VK_NUMPAD0 + 8}, {SDLK_KP_9, VK_NUMPAD0 + 9},  {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},      {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE}, {SDLK_NUMLOCKCLEAR, VK_NUMLOCK}, {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_SEMICOLON, VK_OEM_1},  {SDLK_EQUALS, VK_OEM_PLUS},   {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},  {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},  {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};
// clang-format on

// Windows names letters by their capital and digits by themselves; 0 for a key it has no code for.
static int SdlVirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + (key - SDLK_F13);
    for (const SdlKeyName& k : g_sdlKeys)
        if (k.key == key) return k.virtualKey;
    return 0;
}

// The window each key's last press went to, until its release or the window's end.
static PlatformWindow* g_sdlPressedIn[SDL_NUM_SCANCODES];

static bool SdlDriverIs(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcmp(driver, name) == 0;
}

void SdlForgetKeysOf(PlatformWindow* window) {
    for (PlatformWindow*& pressedIn : g_sdlPressedIn)
        if (pressedIn == window) pressedIn = nullptr;
}

// The window a key event is for, or null when it is not the user's: a press the user did not make is
// never delivered. Sets *repeat for a key held down.
static PlatformWindow* SdlKeyTarget(const SDL_KeyboardEvent& event, bool* repeat) {
    PlatformWindow* w = SdlFindWindowOfSdl(event.windowID);
    // X gives keys to whichever window has the focus, also one SDL has not been told has it (the focus under
    // the pointer); a Wayland compositor sends keys only to a window it has focused, so a key for no window
    // there is one SDL made.
    if (!w && event.windowID == 0 && SdlDriverIs("x11")) w = g_platformFocus;
    SDL_Scancode key = event.keysym.scancode;
    *repeat = event.repeat != 0;
    if (key < 0 || key >= SDL_NUM_SCANCODES) return nullptr;
    if (event.type == SDL_KEYUP) {
        g_sdlPressedIn[key] = nullptr;
        // A release is never a press: one for a window that went goes to the active window, whose key
        // would otherwise stay down.
        return w ? w : g_platformFocus;
    }
    if (!w) return nullptr;
    bool held = g_sdlPressedIn[key] == w && SDL_GetKeyboardState(nullptr)[key];
    int real = SdlWaylandKeyIsReal(!event.repeat || !held);
    if (real == 0) return nullptr;
    if (event.repeat && !held) {
        // A repeat is a held key only while it is down, in the window its press went to. Where SDL repeats
        // by itself, its own presses may have left it thinking a key down that was let go: a press from
        // the compositor then comes as a repeat, and is a press. Where X repeats keys, SDL calls a press a
        // repeat when the release went to a window that is gone: a key SDL holds down is then a press too.
        if (real < 0 && !SDL_GetKeyboardState(nullptr)[key]) return nullptr;
        *repeat = false;
    }
    g_sdlPressedIn[key] = w;
    return w;
}

static void SdlPostKey(const SDL_KeyboardEvent& event) {
    bool repeat;
    PlatformWindow* w = SdlKeyTarget(event, &repeat);
    int vk = SdlVirtualKey(event.keysym.sym);
    if (!w || !vk) return;
    // The modifiers as they were at this key, not after the whole batch of events.
    bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    QueuePostKey(w->handle, vk, event.type == SDL_KEYUP, repeat, alt, SDL_GetTicks());
}

static void SdlWindowEvent(const SDL_WindowEvent& event) {
    PlatformWindow* w = SdlFindWindowOfSdl(event.windowID);
    if (!w) return;
    switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED: PlatformWindowMinimized(w); break;
    case SDL_WINDOWEVENT_RESTORED: PlatformWindowRestored(w); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        PlatformWindowResized(w, event.data1, event.data2,
                              (SDL_GetWindowFlags(SdlWindowOf(w)) & SDL_WINDOW_MAXIMIZED) != 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        w->x = event.data1;
        w->y = event.data2;
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        if (w->native->focusPending && w->visible && g_platformFocus == w)
            w->native->focusPending = !SdlTakeFocus(SdlWindowOf(w));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (g_platformFocus != w) PlatformActivate(w);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST: PlatformDeactivate(w); break;
    case SDL_WINDOWEVENT_CLOSE: PlatformWindowCloseRequested(w); break;
    }
}

// Windows destroys a window's children with it: so go the windows made in an X window that has gone.
static size_t g_sdlGoneTold = 0;

static void SdlTellGoneWindows() {
    while (uintptr_t gone = SdlXGoneWindow(g_sdlGoneTold)) {
        g_sdlGoneTold++;
        PlatformForeignWindowGone((HWND)gone);
    }
}

// SIGTERM and SIGINT, the desktop's and the terminal's way to end a program (and a screensaver daemon's only
// way to end its hack), are the stand-in's own from the first line of main, not SDL's: SDL catches them only
// from its start, and gives them back to the system's default action when it quits. Before the program has
// taken a message (or asked for a display mode), it has nothing to put back: it ends there and then, with 0,
// whatever its start-up is in (a GL driver being loaded, the X server held, a window that went). From then
// on a signal is a close request to every window, woken out of any wait through a pipe, which also brings
// the watching thread's news of another program's window gone.
static volatile sig_atomic_t g_sdlQuitSignals = 0;
static volatile sig_atomic_t g_sdlEndsInOrder = 0;
static int g_sdlSignalPipe[2] = {-1, -1};
static sig_atomic_t g_sdlQuitSignalsTold = 0;

// Wakes the main thread's wait for events, from a signal handler or the watching thread.
static void SdlWakeMainThread() {
    int saved = errno;
    if (g_sdlSignalPipe[1] >= 0 && write(g_sdlSignalPipe[1], "q", 1) < 0) {
        // A full pipe has woken the wait already.
    }
    errno = saved;
}

static void SdlQuitSignal(int) {
    if (!g_sdlEndsInOrder) _exit(0);
    g_sdlQuitSignals = g_sdlQuitSignals + 1;
    SdlWakeMainThread();
}

// The other program's window that the watching thread saw go, until the main thread takes it (0: none).
static std::atomic<uintptr_t> g_sdlWatchedGone{0};

void SdlHandOverGoneWindow(uintptr_t window) {
    g_sdlWatchedGone.store(window);
    SdlWakeMainThread();
}

void SdlCatchQuitSignals() {
    if (pipe2(g_sdlSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) g_sdlSignalPipe[0] = g_sdlSignalPipe[1] = -1;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = SdlQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void SdlEndInOrder() { g_sdlEndsInOrder = 1; }

int SdlQuitSignalFd() { return g_sdlSignalPipe[0]; }

// A close request to every window; with none, the program's loop ends.
static void SdlAskAllToClose() {
    if (g_platformWindows.empty()) PostQuitMessage(0);
    for (HWND handle : PlatformWindowHandles())
        if (PlatformWindow* w = PlatformFindWindow(handle)) PlatformWindowCloseRequested(w);
}

// What woke the wait is in the counter and the window handed over, read after the pipe is drained: news that
// comes later leaves the pipe full for the next wait.
static void SdlTellWhatWoke() {
    char drained[64];
    while (g_sdlSignalPipe[0] >= 0 && read(g_sdlSignalPipe[0], drained, sizeof drained) > 0) {
    }
    if (uintptr_t gone = g_sdlWatchedGone.exchange(0)) SdlXNoteGone(gone);
    if (g_sdlQuitSignalsTold == g_sdlQuitSignals) return;
    g_sdlQuitSignalsTold = g_sdlQuitSignals;
    SdlAskAllToClose();
}

void BackendPumpEvents() {
    SdlEndInOrder();
    SdlTellWhatWoke();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: SdlPostKey(event.key); break;
        case SDL_WINDOWEVENT: SdlWindowEvent(event.window); break;
        case SDL_SYSWMEVENT: SdlXEvent(event.syswm.msg); break;
        case SDL_QUIT: SdlAskAllToClose(); break;
        }
    }
    SdlTellGoneWindows();
}

int BackendWaitForEvents(DWORD milliseconds) {
    int timeout = milliseconds == INFINITE ? -1 : (int)(milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : milliseconds);
    if (g_sdlQuitSignalsTold != g_sdlQuitSignals || g_sdlWatchedGone.load()) return 1;
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return 1;
    int woken = SdlXWait(timeout);
    if (woken >= 0) return woken;
    return SDL_WaitEventTimeout(nullptr, timeout) ? 1 : 0;
}
