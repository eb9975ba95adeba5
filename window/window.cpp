// Opens and closes the window with its OpenGL rendering context, and reports each failure in a box.
#include <string.h>

#include "scene/scene.h"
#include "window/window.h"

HINSTANCE g_instance = NULL;
HWND g_window = NULL;
HDC g_deviceContext = NULL;
HGLRC g_renderContext = NULL;
PIXELFORMATDESCRIPTOR g_pixelFormat;
bool g_fullscreen = true;

static const char* const kClassName = "OpenGL";

static void ShowOpeningError(const char* text) { MessageBoxA(NULL, text, "ERROR", MB_OK | MB_ICONEXCLAMATION); }

static void ShowClosingError(const char* text) {
    MessageBoxA(NULL, text, "SHUTDOWN ERROR", MB_OK | MB_ICONINFORMATION);
}

// The box comes only after the teardown, so the user reads it on the desktop's own mode.
static bool FailOpening(const char* text) {
    CloseSceneWindow();
    ShowOpeningError(text);
    return false;
}

static void FillPixelFormat(int32_t bits) {
    memset(&g_pixelFormat, 0, sizeof(g_pixelFormat));
    g_pixelFormat.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    g_pixelFormat.nVersion = 1;
    g_pixelFormat.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    g_pixelFormat.iPixelType = PFD_TYPE_RGBA;
    g_pixelFormat.cColorBits = (BYTE)bits;
    g_pixelFormat.cDepthBits = 16;
    g_pixelFormat.iLayerType = PFD_MAIN_PLANE;
}

const char* MakeSceneContext(int32_t bits) {
    // Filled the first time it is needed and kept for the whole run, so every window asks for the same format.
    if (g_pixelFormat.nSize == 0) FillPixelFormat(bits);

    g_deviceContext = GetDC(g_window);
    if (!g_deviceContext) return "Can't Create A GL Device Context.";
    int format = ChoosePixelFormat(g_deviceContext, &g_pixelFormat);
    if (!format) return "Can't Find A Suitable PixelFormat.";
    if (!SetPixelFormat(g_deviceContext, format, &g_pixelFormat)) return "Can't Set The PixelFormat.";
    g_renderContext = wglCreateContext(g_deviceContext);
    if (!g_renderContext) return "Can't Create A GL Rendering Context.";
    if (!wglMakeCurrent(g_deviceContext, g_renderContext)) return "Can't Activate The GL Rendering Context.";
    return NULL;
}

bool OpenSceneWindow(const char* title, int32_t width, int32_t height, int32_t bits, bool fullscreen) {
    g_fullscreen = fullscreen;
    g_instance = GetModuleHandleA(NULL);

    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof(windowClass));
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = SceneWindowProc;
    windowClass.hInstance = g_instance;
    windowClass.hIcon = LoadIconA(NULL, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass)) {
        ShowOpeningError("Failed To Register The Window Class.");
        return false;
    }

    DWORD exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    DWORD style = WS_OVERLAPPEDWINDOW;
    if (g_fullscreen) {
        DEVMODEA mode;
        memset(&mode, 0, sizeof(mode));
        mode.dmSize = sizeof(mode);
        mode.dmPelsWidth = (DWORD)width;
        mode.dmPelsHeight = (DWORD)height;
        mode.dmBitsPerPel = (DWORD)bits;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
            ShowCursor(FALSE);
            exStyle = WS_EX_APPWINDOW;
            style = WS_POPUP;
        } else if (MessageBoxA(NULL,
                               "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
                               "Instead?",
                               "Tarquel GL", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
            g_fullscreen = false;
        } else {
            // Nothing but the class exists yet, and the program ends at once, so nothing is undone.
            MessageBoxA(NULL, "Program Will Now Close.", "ERROR", MB_OK | MB_ICONSTOP);
            return false;
        }
    }

    // The frame is computed without the clipping styles: they do not change it.
    RECT outer;
    outer.left = 0;
    outer.top = 0;
    outer.right = width;
    outer.bottom = height;
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);

    g_window = CreateWindowExA(exStyle, kClassName, title, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                               outer.right - outer.left, outer.bottom - outer.top, NULL, NULL, g_instance, NULL);
    if (!g_window) return FailOpening("Window Creation Error.");

    const char* failure = MakeSceneContext(bits);
    if (failure) return FailOpening(failure);

    ShowWindow(g_window, SW_SHOW);
    SetForegroundWindow(g_window);
    SetFocus(g_window);
    // Size notices sent while the window was made came before the context; this one sets the projection.
    ResizeScene(width, height);
    if (!SetupScene()) return FailOpening("Initialization Failed.");
    return true;
}

void CloseSceneWindow() {
    // The results of restoring the mode and the cursor are of no use to anyone, so they are not looked at.
    if (g_fullscreen) {
        ChangeDisplaySettingsA(NULL, 0);
        ShowCursor(TRUE);
    }
    if (g_renderContext) {
        if (!wglMakeCurrent(NULL, NULL)) ShowClosingError("Release Of DC And RC Failed.");
        if (!wglDeleteContext(g_renderContext)) ShowClosingError("Release Rendering Context Failed.");
        g_renderContext = NULL;
    }
    if (g_deviceContext) {
        if (!ReleaseDC(g_window, g_deviceContext)) ShowClosingError("Release Device Context Failed.");
        g_deviceContext = NULL;
    }
    if (g_window) {
        if (!DestroyWindow(g_window)) ShowClosingError("Could Not Release hWnd.");
        g_window = NULL;
    }
    // Tried even when no window was made: the class may be registered all the same.
    if (!UnregisterClassA(kClassName, g_instance)) ShowClosingError("Could Not Unregister Class.");
    g_instance = NULL;
}
