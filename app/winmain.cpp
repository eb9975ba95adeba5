// The entry point: the fullscreen question, the message pump and frame loop, and the keys.
#include <string.h>

#include "platform/win32.h"
#include "scene/scene.h"
#include "window/window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MSG message;
    memset(&message, 0, sizeof(message));

    if (MessageBoxA(NULL, "Would You Like To Run In Fullscreen Mode?", "Start FullScreen?",
                    MB_YESNO | MB_ICONQUESTION) == IDNO) {
        g_fullscreen = false;
    }
    // A failed opening has shown its box and released what it made; the program ends as a failure, so that
    // whoever started it can tell it never ran.
    if (!OpenSceneWindow("Quorlith", 640, 480, 16, g_fullscreen)) return 1;

    for (;;) {
        if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        // Only when the queue is empty: every waiting message is handled before the next frame.
        if (g_windowActive && !DrawFrame()) break;
        // Seen before the swap, so the frame of this pass is never shown.
        if (g_keyDown[VK_ESCAPE]) break;
        SwapBuffers(g_deviceContext);
        if (g_keyDown[VK_PRIOR]) g_zoom -= 0.2f;
        if (g_keyDown[VK_NEXT]) g_zoom += 0.2f;
        if (g_keyDown[VK_F1]) {
            // One toggle per key-down notice: the flag waits for the next one.
            g_keyDown[VK_F1] = false;
            CloseSceneWindow();
            g_fullscreen = !g_fullscreen;
            if (!OpenSceneWindow("OrvendelWIN", 640, 480, 16, g_fullscreen)) return 1;
        }
    }
    CloseSceneWindow();
    return (int)message.wParam;
}
