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

bool OpenSceneWindow(const char* title, int32_t width, int32_t height, int32_t bits, bool fullscreen);
void CloseSceneWindow();
LRESULT CALLBACK SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
