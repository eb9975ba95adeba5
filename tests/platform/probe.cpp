// A small Win32 program over the stand-in that prints what reaches it, for the tests that drive it in Xvfb.
// Command line: "window" | "fullscreen" | "box ok|error|yesno|okcancel [TEXT]" | "owned-box" | "x-error" |
// "stray-keys" | "stray-keys-only" | "contract" (the Win32 contract's cases, tests/contract) |
// "signal-at-start" | "fullscreen-signal" (SIGTERM raised first thing, or once the display mode is asked for) |
// "foreign-gone" (a child in an X window of the probe's own, which it destroys from another thread).
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>

#include <SDL.h>
#include <X11/Xlib.h>

#include "platform/gl.h"
#include "platform/win32.h"
#include "tests/contract/contract.h"

static HWND g_probeWindow;
static HDC g_probeDc;
static HGLRC g_probeContext;

static void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
    fflush(stdout);
}

static const char* MessageName(UINT message) {
    switch (message) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_SIZE: return "WM_SIZE";
    case WM_ACTIVATE: return "WM_ACTIVATE";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
    }
    return "other";
}

// Logs every message as "name wParam-low wParam-high lParam-low lParam-high"; refuses the screen saver and
// turns the close request into the end of the loop, as the demo does.
static LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)
        Say("%s %u repeat=%d", MessageName(message), (unsigned)wParam, (int)((lParam >> 30) & 1));
    else
        Say("%s %u %u %u %u", MessageName(message), LOWORD(wParam), HIWORD(wParam), LOWORD(lParam), HIWORD(lParam));
    switch (message) {
    case WM_SYSCOMMAND:
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
        break;
    case WM_CLOSE: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static int OpenProbeWindow(bool fullscreen) {
    WNDCLASSA c = {};
    c.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    c.lpfnWndProc = ProbeProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = "Probe";
    if (!RegisterClassA(&c)) return Say("fail RegisterClassA"), 0;
    DWORD style = fullscreen ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    DWORD exStyle = fullscreen ? WS_EX_APPWINDOW : WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    RECT r = {0, 0, 640, 480};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    Say("frame %d %d %d %d", (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
    g_probeWindow = CreateWindowExA(exStyle, "Probe", "Probe Window", style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                    r.right - r.left, r.bottom - r.top, nullptr, nullptr, c.hInstance, nullptr);
    if (!g_probeWindow) return Say("fail CreateWindowExA"), 0;
    g_probeDc = GetDC(g_probeWindow);
    PIXELFORMATDESCRIPTOR pfd = ContractFormat();
    int format = ChoosePixelFormat(g_probeDc, &pfd);
    if (!format || !SetPixelFormat(g_probeDc, format, &pfd)) return Say("fail pixel format"), 0;
    g_probeContext = wglCreateContext(g_probeDc);
    if (!g_probeContext) return Say("fail wglCreateContext"), 0;
    // WGL makes no context current at creation.
    Say("current after create %s", glGetString(GL_VERSION) ? "yes" : "no");
    if (!wglMakeCurrent(g_probeDc, g_probeContext)) return Say("fail wglMakeCurrent"), 0;
    ShowWindow(g_probeWindow, SW_SHOW);
    SetForegroundWindow(g_probeWindow);
    SetFocus(g_probeWindow);
    Say("focus %s", GetFocus() == g_probeWindow ? "yes" : "no");
    GLint red, green, blue, depth;
    GLboolean doubled;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
    Say("gl %s", (const char*)glGetString(GL_RENDERER));
    Say("format %d %d %d depth %d double %d", red, green, blue, depth, doubled);
    return 1;
}

static void CloseProbeWindow() {
    wglMakeCurrent(nullptr, nullptr);
    if (g_probeContext) Say("wglDeleteContext %d", wglDeleteContext(g_probeContext));
    if (g_probeDc) Say("ReleaseDC %d", ReleaseDC(g_probeWindow, g_probeDc));
    if (g_probeWindow) Say("DestroyWindow %d", DestroyWindow(g_probeWindow));
    Say("UnregisterClassA %d", UnregisterClassA("Probe", GetModuleHandleA(nullptr)));
}

// Draws frames of a known colour until the quit message; the centre pixel of the first frame is reported.
// Key events as SDL makes them by itself, none of them a press the user made: a repeat of F2, never
// pressed; F3 for a window that is gone; a repeat of F4 for no window. Then, unless only those are asked
// for, a plain press of F5 in the window, as SDL reports a real one.
static void PushStrayKeys(bool realPressToo) {
    Uint32 window = 1;  // the probe's only SDL window: the first one, and still there
    while (window < 100 && !SDL_GetWindowFromID(window)) window++;
    struct Stray {
        SDL_Keycode key;
        SDL_Scancode scancode;
        Uint32 window;
        Uint8 repeat;
    } strays[] = {{SDLK_F2, SDL_SCANCODE_F2, window, 1},
                  {SDLK_F3, SDL_SCANCODE_F3, 0x7fff, 0},
                  {SDLK_F4, SDL_SCANCODE_F4, 0, 1},
                  {SDLK_F5, SDL_SCANCODE_F5, window, 0}};
    for (const Stray& stray : strays) {
        if (stray.key == SDLK_F5 && !realPressToo) break;
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.windowID = stray.window;
        event.key.state = SDL_PRESSED;
        event.key.repeat = stray.repeat;
        event.key.keysym.sym = stray.key;
        event.key.keysym.scancode = stray.scancode;
        SDL_PushEvent(&event);
    }
    Say("pushed stray keys");
}

static int RunProbeLoop() {
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[3];
    glReadPixels(320, 240, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    Say("pixel %d %d %d", pixel[0], pixel[1], pixel[2]);
    SwapBuffers(g_probeDc);
    Say("ready");
    auto start = std::chrono::steady_clock::now();
    long frames = 0;
    MSG msg = {};
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(g_probeDc);
        frames++;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Say("quit %d frames per second %.0f", (int)msg.wParam, frames / seconds);
    return (int)msg.wParam;
}

// "ok", "error", "yesno" or "okcancel", then the text, where "\n" stands for a line break.
static int RunBox(const std::string& request) {
    std::string kind = request.substr(0, request.find(' '));
    std::string text = "First line of the probe.\nSecond line.";
    if (request.find(' ') != std::string::npos) {
        text.clear();
        for (size_t i = request.find(' ') + 1; i < request.size(); i++)
            if (request.compare(i, 2, "\\n") == 0) {
                text += '\n';
                i++;
            } else {
                text += request[i];
            }
    }
    UINT type = MB_OK | MB_ICONEXCLAMATION;
    if (kind == "error") type = MB_OK | MB_ICONSTOP;
    if (kind == "yesno") type = MB_YESNO | MB_ICONQUESTION;
    if (kind == "okcancel") type = MB_OKCANCEL | MB_ICONINFORMATION;
    Say("box shown");
    int answer = MessageBoxA(nullptr, text.c_str(), "Probe Box", type);
    Say("answer %d", answer);
    return 0;
}

// The error a window manager provokes when it keeps a frame unmapped: the focus given to a window that
// is not viewable (BadMatch). Asked on a connection of the probe's own, so the process-wide handler decides.
static void ProvokeXError() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return Say("fail XOpenDisplay");
    Window hidden = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XSetInputFocus(display, hidden, RevertToParent, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    Say("survived the X error");
}

// Another program's window, as a screensaver's preview is: an X window of the probe's own connection, in
// which a child of the stand-in's draws with GL while the main thread waits for messages. A thread of the
// probe's destroys the X window; the child must go with it, its procedure hearing WM_DESTROY, as a child does
// when Windows destroys its parent.
static LRESULT CALLBACK ForeignChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        Say("WM_DESTROY of the child");
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static std::chrono::steady_clock::time_point g_foreignDestroyed;

static void DestroyForeignWindow(Display* display, Window host) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_foreignDestroyed = std::chrono::steady_clock::now();
    XDestroyWindow(display, host);
    XSync(display, False);
}

static int RunForeignChild() {
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return Say("fail XOpenDisplay"), 2;
    Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);
    WNDCLASSA c = {};
    c.style = CS_OWNDC;
    c.lpfnWndProc = ForeignChildProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "ProbeChild";
    RegisterClassA(&c);
    HWND child = CreateWindowExA(0, "ProbeChild", "Probe Child", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240,
                                 (HWND)(uintptr_t)host, nullptr, c.hInstance, nullptr);
    HDC dc = child ? GetDC(child) : nullptr;
    PIXELFORMATDESCRIPTOR pfd = ContractFormat();
    int format = dc ? ChoosePixelFormat(dc, &pfd) : 0;
    HGLRC context = format && SetPixelFormat(dc, format, &pfd) ? wglCreateContext(dc) : nullptr;
    if (!context || !wglMakeCurrent(dc, context)) return Say("fail the child's GL context"), 2;
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(dc);
    Say("ready");
    std::thread destroyer(DestroyForeignWindow, display, host);
    MSG msg = {};
    for (;;) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_QUIT) break;
        DispatchMessageA(&msg);
    }
    destroyer.join();
    auto heard =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_foreignDestroyed).count();
    Say("quit %d, %.0f ms after the X window's destruction; IsWindow of the child %d", (int)msg.wParam, heard,
        IsWindow(child));
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    XCloseDisplay(display);
    return 0;
}

// The contract's rows on the stand-in. The keys of a box come from outside, as a user's: the test presses the
// key named here once the box is up. A box that cannot be drawn, and another program's window that goes, are
// cases of their own here (the table says which).
bool ContractAnswerNextBox(const char* key, const char* caption) {
    if (!strcmp(key, "unshown")) return false;
    Say("contract box %s %s", key, caption);
    return true;
}
HWND ContractMakeForeignWindow() { return nullptr; }
void ContractEndForeignWindow(HWND) {}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    std::string what = commandLine;
    if (what == "contract") return PrintContractCases("sdl") ? 1 : 0;
    if (what == "signal-at-start") {
        raise(SIGTERM);
        Say("went on after SIGTERM");
        return 3;
    }
    if (what.rfind("box ", 0) == 0) return RunBox(what.substr(4));
    if (what == "foreign-gone") return RunForeignChild();
    bool fullscreen = what == "fullscreen" || what == "fullscreen-signal";
    if (fullscreen) {
        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmPelsWidth = 640;
        mode.dmPelsHeight = 480;
        mode.dmBitsPerPel = 16;
        LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
        Say("mode %d", (int)result);
        if (result != DISP_CHANGE_SUCCESSFUL) return 3;
        if (what == "fullscreen-signal") {
            raise(SIGTERM);
            Say("went on after SIGTERM");
        }
    }
    if (!OpenProbeWindow(fullscreen)) return 2;
    if (what == "x-error") ProvokeXError();
    if (what == "owned-box") {
        Say("answer %d", MessageBoxA(g_probeWindow, "Owned by the probe.", "Probe Owned Box", MB_OK));
    }
    if (what == "stray-keys" || what == "stray-keys-only") PushStrayKeys(what == "stray-keys");
    int code = RunProbeLoop();
    if (fullscreen) ChangeDisplaySettingsA(nullptr, 0);
    CloseProbeWindow();
    return code;
}
