// The contract's cases on Windows itself, the reference the table is written from: run under Wine in Xvfb by
// tests/wine/run.sh. Prints one line a case and exits 1 when one fails.
#include <stdio.h>
#include <string.h>

#include "tests/contract/contract.h"

static const char* g_key;
static char g_caption[64];

// Presses the key in the box once it is up, as the user does: the box's own dialog handling turns it into
// the button's command. A Yes/No box, which has no answer for Escape, stays up; its No is clicked then.
static DWORD WINAPI PressInBox(LPVOID) {
    HWND box = nullptr;
    for (int i = 0; i < 200 && !(box = FindWindowA("#32770", g_caption)); i++) Sleep(25);
    if (!box) return 0;
    Sleep(100);
    WPARAM key = strcmp(g_key, "Return") == 0 ? VK_RETURN : VK_ESCAPE;
    PostMessageA(box, WM_KEYDOWN, key, 1);
    PostMessageA(box, WM_KEYUP, key, 0xC0000001);
    Sleep(500);
    if (IsWindow(box)) PostMessageA(box, WM_COMMAND, IDNO, 0);
    return 0;
}

bool ContractAnswerNextBox(const char* key, const char* caption) {
    if (strcmp(key, "unshown") == 0) return false;
    g_key = key;
    snprintf(g_caption, sizeof g_caption, "%s", caption);
    HANDLE thread = CreateThread(nullptr, 0, PressInBox, nullptr, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    return true;
}

// Another program's window, played by one of this program's own of another class.
HWND ContractMakeForeignWindow() {
    WNDCLASSA c = {};
    c.lpfnWndProc = DefWindowProcA;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "ContractHost";
    RegisterClassA(&c);
    return CreateWindowExA(0, "ContractHost", "Host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                           c.hInstance, nullptr);
}

void ContractEndForeignWindow(HWND window) { DestroyWindow(window); }

int main() { return PrintContractCases("windows") ? 1 : 0; }
