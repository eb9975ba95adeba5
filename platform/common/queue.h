// The stand-ins' message queue, the same on every platform: posted messages in order, the quit message
// once nothing else waits, and key messages as Windows makes them.
#pragma once

#include "platform/win32.h"

void QueuePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time);
// A key's message: a system key when Alt is held (or is the key) and for F10, as on Windows.
void QueuePostKey(HWND window, int virtualKey, bool up, bool repeat, bool alt, DWORD time);
void QueueDropMessagesOf(HWND window);
// PostQuitMessage's part: the quit message is taken once nothing else waits for the one who looks.
void QueuePostQuit(int exitCode);
// PeekMessageA's part once the platform's events are in the queue.
BOOL QueueTake(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage, DWORD time);
