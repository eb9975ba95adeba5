// The tool's Win32 message boxes: with no screen, the scene loader's boxes go to stderr.
#include <stdio.h>
#include <string.h>

#include "platform/win32.h"

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    (void)owner;
    (void)type;
    const char* body = text ? text : "";
    size_t length = strlen(body);
    // Some of the loader's texts end in a line break of their own.
    const char* end = length && body[length - 1] == '\n' ? "" : "\n";
    fprintf(stderr, "galaxy-frames: %s: %s%s", caption ? caption : "", body, end);
    return IDOK;
}

HWND WINAPI GetFocus(void) { return nullptr; }
