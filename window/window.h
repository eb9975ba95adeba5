// The window and its rendering context, and the window procedure with the key state it keeps.
#pragma once

#include <stdint.h>

#include "platform/win32.h"

extern HINSTANCE g_instance;
extern HWND g_window;
extern HDC g_deviceContext;
extern HGLRC g_renderContext;
extern PIXELFORMATDESCRIPTOR g_pixelFormat;
extern bool g_fullscreen;

extern bool g_keyDown[256];
extern bool g_windowActive;

// The rendering context's steps of an opening, on g_window: the pixel format (filled on the first call of the
// run), the device context, the context made current. Null on success, else the text of the step that failed,
// for the caller to show its own way; nothing is undone here.
const char* MakeSceneContext(int32_t bits);
bool OpenSceneWindow(const char* title, int32_t width, int32_t height, int32_t bits, bool fullscreen);
void CloseSceneWindow();
LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
