// The saver's window, in one of its kinds, and its paced loop over the program's scene.
#include <string.h>

#include "platform/win32.h"
#include "platform/gl.h"
#include "saver/input.h"
#include "saver/pacing.h"
#include "saver/rate_overlay.h"
#include "saver/saver.h"
#include "saver/viewports.h"
#include "scene/scene.h"
#include "sim/sim.h"
#include "window/window.h"

static const char* const kSaverClass = "Galaxies";
static const int32_t kMaxMonitors = 16;

static SaverMode g_saverMode;
static SaverInput g_saverInput;
static HWND g_saverParent;  // the window a preview or a hack draws in; null for a window of its own
static int32_t g_saverWidth, g_saverHeight;
static SaverViewport g_saverViewports[kMaxMonitors];
static int32_t g_saverViewportCount;
static bool g_saverCursorHidden;

static LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_saverMode == kSaverFullScreen && SaverInputEnds(&g_saverInput, message, wParam, lParam)) {
        PostQuitMessage(0);
        return 0;
    }
    switch (message) {
    case WM_KEYDOWN:
        if (g_saverMode == kSaverOwnWindow && wParam == VK_ESCAPE) PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        // A close request, or SIGTERM on Linux: the loop ends and the teardown follows.
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        // A child goes with its parent, and a window of its own with the desktop's say: the loop ends.
        if (window == g_window) {
            g_window = NULL;
            g_deviceContext = NULL;
            PostQuitMessage(0);
        }
        return 0;
    case WM_SIZE:
        g_saverWidth = LOWORD(lParam);
        g_saverHeight = HIWORD(lParam);
        // A popup over several monitors sets each one's viewport every frame.
        if (g_saverViewportCount <= 1) ResizeScene(g_saverWidth, g_saverHeight);
        return 0;
    }
    // Screen-saver requests go to the default handling: the saver never keeps its own daemon from idling.
    return DefWindowProcA(window, message, wParam, lParam);
}

struct MonitorList {
    RECT rects[kMaxMonitors];
    int32_t count;
};

static BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
    MonitorList* list = (MonitorList*)data;
    if (list->count < kMaxMonitors) list->rects[list->count++] = *rect;
    return TRUE;
}

// The popup's rectangle, the virtual screen; and each monitor's viewport in it.
static RECT FullScreenRect() {
    RECT screen;
    screen.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    screen.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    MonitorList monitors;
    memset(&monitors, 0, sizeof(monitors));
    EnumDisplayMonitors(NULL, NULL, AddMonitor, (LPARAM)&monitors);
    if (screen.right <= screen.left || screen.bottom <= screen.top)
        screen = UnionOfMonitors(monitors.rects, monitors.count);
    g_saverViewportCount = MonitorViewports(monitors.rects, monitors.count, &screen, g_saverViewports, kMaxMonitors);
    return screen;
}

static void CloseSaverWindow() {
    if (g_renderContext) {
        // Every frame is finished before the context goes: Mesa's llvmpipe was seen to hang at exit, its
        // threads at a barrier, when its display closed with a frame still being drawn.
        glFinish();
        wglMakeCurrent(NULL, NULL);
        wglDeleteContext(g_renderContext);
        g_renderContext = NULL;
    }
    // Forgotten first, so that its WM_DESTROY posts no quit message: one waiting in the queue would end the
    // failure's box as soon as it showed. A window that went with its parent has nothing left to release.
    HWND window = g_window;
    HDC deviceContext = g_deviceContext;
    g_window = NULL;
    g_deviceContext = NULL;
    if (window && IsWindow(window)) {
        if (deviceContext) ReleaseDC(window, deviceContext);
        DestroyWindow(window);
    }
    UnregisterClassA(kSaverClass, g_instance);
    g_instance = NULL;
    if (g_saverCursorHidden) ShowCursor(TRUE);
    g_saverCursorHidden = false;
}

static int FailSaver(const char* text) {
    CloseSaverWindow();
    ReportSaverFailure(g_saverMode, text);
    return 1;
}

static HWND CreateSaverWindow(const SaverOptions* options) {
    const DWORD clip = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (options->mode == kSaverFullScreen) {
        RECT r = FullScreenRect();
        return CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSaverClass, "Galaxies", WS_POPUP | clip, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, NULL, NULL, g_instance, NULL);
    }
    if (options->mode == kSaverOwnWindow) {
        RECT r = {0, 0, 640, 480};
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_APPWINDOW);
        return CreateWindowExA(WS_EX_APPWINDOW, kSaverClass, "Galaxies", WS_OVERLAPPEDWINDOW | clip, 0, 0,
                               r.right - r.left, r.bottom - r.top, NULL, NULL, g_instance, NULL);
    }
    // A preview, or the window the hack is handed: a child that fills its client area.
    g_saverParent = options->window ? (HWND)options->window : GetDesktopWindow();
    RECT client;
    if (!IsWindow(g_saverParent) || !GetClientRect(g_saverParent, &client)) return NULL;
    return CreateWindowExA(0, kSaverClass, "Galaxies", WS_CHILD | clip, 0, 0, client.right - client.left,
                           client.bottom - client.top, g_saverParent, NULL, g_instance, NULL);
}

static void DrawSaverFrame(bool showRate, int32_t rate) {
    if (g_saverViewportCount <= 1) {
        DrawFrame();
    } else {
        // The step once, on the first monitor; the others show the same stars again, each the whole scene.
        for (int32_t i = 0; i < g_saverViewportCount; ++i) {
            const SaverViewport& v = g_saverViewports[i];
            ResizeScenePart(v.x, v.y, v.width, v.height);
            if (i == 0)
                DrawFrame();
            else
                DrawGalaxiesAgain();
        }
    }
    if (showRate) DrawRateOverlay(rate, g_saverWidth, g_saverHeight);
}

// The parent of a preview may go without our window hearing of it (another process's window, or an X window
// destroyed in a way that reached no event yet).
static bool ParentGone() { return g_saverParent && !IsWindow(g_saverParent); }

int RunSaver(const SaverOptions* options, uint32_t seed) {
    g_saverMode = options->mode;
    memset(&g_saverInput, 0, sizeof(g_saverInput));
    g_saverParent = NULL;
    g_saverViewportCount = 0;
    g_fullscreen = false;
    g_instance = GetModuleHandleA(NULL);

    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof(windowClass));
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = SaverWindowProc;
    windowClass.hInstance = g_instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.lpszClassName = kSaverClass;
    if (!RegisterClassA(&windowClass)) return FailSaver("Failed To Register The Window Class.");

    g_window = CreateSaverWindow(options);
    if (!g_window) return FailSaver("Window Creation Error.");
    RECT client;
    GetClientRect(g_window, &client);
    g_saverWidth = client.right - client.left;
    g_saverHeight = client.bottom - client.top;
    // The context and the scene come before the window shows, so that a full-screen saver that cannot draw
    // leaves its box on a screen it has not covered.
    const char* failure = MakeSceneContext(32);
    if (failure) return FailSaver(failure);
    g_zoom = -options->zoom;
    if (g_saverViewportCount <= 1) ResizeScene(g_saverWidth, g_saverHeight);
    if (!SetupScene()) return FailSaver("Initialization Failed.");
    // The set-up seeded from the clock alone; savers started in the same second must differ.
    SeedRandom(seed);
    GenerateScenario();

    ShowWindow(g_window, SW_SHOW);
    if (g_saverMode == kSaverFullScreen || g_saverMode == kSaverOwnWindow) {
        SetForegroundWindow(g_window);
        SetFocus(g_window);
    }
    if (g_saverMode == kSaverFullScreen) {
        ShowCursor(FALSE);
        g_saverCursorHidden = true;
    }

    FramePacer pacer;
    RateMeter meter;
    StartPacing(&pacer, options->periodMicroseconds, SaverClock());
    StartRateMeter(&meter, SaverClock());
    MSG message;
    memset(&message, 0, sizeof(message));
    for (;;) {
        if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        if (!g_window || ParentGone()) break;
        int64_t wait = PacingWait(&pacer, SaverClock());
        if (wait > 0) {
            // Woken early by any message; the schedule says again what is left.
            MsgWaitForMultipleObjects(0, NULL, FALSE, (DWORD)((wait + 999) / 1000), QS_ALLINPUT);
            continue;
        }
        DrawSaverFrame(options->showRate, meter.shown);
        SwapBuffers(g_deviceContext);
        PacingFrameDrawn(&pacer);
        CountFrame(&meter, SaverClock());
    }
    CloseSaverWindow();
    return 0;
}
