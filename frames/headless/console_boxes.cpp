// Win32 message boxes for programs with no screen: the scene loader's boxes go to stderr, under the program's name.
#include <errno.h>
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
    fprintf(stderr, "%s: %s: %s%s", program_invocation_short_name, caption ? caption : "", body, end);
    return IDOK;
}

HWND WINAPI GetFocus(void) { return nullptr; }
