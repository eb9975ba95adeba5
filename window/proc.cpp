// The window procedure, and the key and activation state it keeps for the main loop.
#include "scene/scene.h"
#include "window/window.h"

bool g_keyDown[256];
bool g_windowActive = true;

LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        // The high word says minimised; losing the focus to another window keeps the animation running.
        g_windowActive = HIWORD(wParam) == 0;
        return 0;
    case WM_SYSCOMMAND:
        // Swallowed, so neither the screen saver nor the monitor power-down starts while the program runs.
        if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
        break;
    case WM_CLOSE:
        // Only the loop ends here; the teardown after it destroys the window.
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // A code past the table has no key to record.
        if (wParam < sizeof(g_keyDown) / sizeof(g_keyDown[0])) g_keyDown[wParam] = true;
        return 0;
    case WM_KEYUP:
        if (wParam < sizeof(g_keyDown) / sizeof(g_keyDown[0])) g_keyDown[wParam] = false;
        return 0;
    case WM_SIZE: ResizeScene(LOWORD(lParam), HIWORD(lParam)); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
