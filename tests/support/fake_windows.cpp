// The fake's module, window class, display mode, cursor and windows, with the frame Windows would draw.
#include <string.h>

#include "tests/support/fake_win32.h"

static HINSTANCE const kInstance = (HINSTANCE)(uintptr_t)0x400000;
static HICON const kStockIcon = (HICON)(uintptr_t)0x5001;
static HCURSOR const kStockArrow = (HCURSOR)(uintptr_t)0x5002;

// A sizing border of 8 pixels on each side and a caption of 23, so that outer and client sizes differ
// unevenly and a mix-up of the two shows.
static const int kSizingBorder = 8;
static const int kThinBorder = 3;
static const int kCaption = 23;
static const int kMenuBar = 20;

static void GrowByFrame(RECT* rect, DWORD style, BOOL menu) {
    int border = 0;
    if (style & WS_THICKFRAME)
        border = kSizingBorder;
    else if (style & WS_CAPTION)
        border = kThinBorder;
    rect->left -= border;
    rect->top -= border;
    rect->right += border;
    rect->bottom += border;
    if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= kCaption;
    if (menu) rect->top -= kMenuBar;
}

static FakeClass* FindRegisteredClass(const std::string& name, HINSTANCE instance) {
    for (FakeClass& record : g_fake.classes)
        if (record.registered && record.name == name && record.instance == instance) return &record;
    return nullptr;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    FakeRecord(std::string("GetModuleHandleA(") + (moduleName ? moduleName : "null") + ")");
    if (FakeRefuses("GetModuleHandleA")) return nullptr;
    return moduleName ? nullptr : kInstance;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    FakeRecord("LoadIconA(" + FakeHex((uintptr_t)instance) + ", " + FakeHex((uintptr_t)iconName) + ")");
    if (FakeRefuses("LoadIconA")) return nullptr;
    return !instance && iconName == IDI_WINLOGO ? kStockIcon : nullptr;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    FakeRecord("LoadCursorA(" + FakeHex((uintptr_t)instance) + ", " + FakeHex((uintptr_t)cursorName) + ")");
    if (FakeRefuses("LoadCursorA")) return nullptr;
    return !instance && cursorName == IDC_ARROW ? kStockArrow : nullptr;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    FakeRecord(std::string("RegisterClassA(") +
               (windowClass && windowClass->lpszClassName ? windowClass->lpszClassName : "null") + ")");
    if (FakeRefuses("RegisterClassA")) return 0;
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    if (FindRegisteredClass(windowClass->lpszClassName, windowClass->hInstance)) return 0;
    g_fake.classes.push_back(FakeClass{windowClass->lpszClassName, windowClass->hInstance, windowClass->style,
                                       windowClass->lpfnWndProc, windowClass->cbClsExtra, windowClass->cbWndExtra,
                                       windowClass->hIcon, windowClass->hCursor, windowClass->hbrBackground,
                                       windowClass->lpszMenuName != nullptr, true});
    return (ATOM)(0xC000 + g_fake.classes.size());
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    FakeRecord(std::string("UnregisterClassA(") + (className ? className : "null") + ", " +
               FakeHex((uintptr_t)instance) + ")");
    if (FakeRefuses("UnregisterClassA")) return FALSE;
    FakeClass* record = className ? FindRegisteredClass(className, instance) : nullptr;
    if (!record) return FALSE;
    // Windows keeps a class while any window of it exists.
    for (const FakeWindow& window : g_fake.windows)
        if (window.alive && window.className == record->name) return FALSE;
    record->registered = false;
    return TRUE;
}

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    if (!mode) {
        FakeRecord("ChangeDisplaySettingsA(null, " + FakeHex(flags) + ")");
        if (FakeRefuses("ChangeDisplaySettingsA")) return DISP_CHANGE_FAILED;
        g_fake.display = g_fake.desktop;
        g_fake.displaySwitched = false;
        return DISP_CHANGE_SUCCESSFUL;
    }
    FakeRecord("ChangeDisplaySettingsA(" + std::to_string(mode->dmPelsWidth) + "x" +
               std::to_string(mode->dmPelsHeight) + "x" + std::to_string(mode->dmBitsPerPel) + ", " + FakeHex(flags) +
               ")");
    g_fake.modeRequests.push_back(*mode);
    if (FakeRefuses("ChangeDisplaySettingsA")) return DISP_CHANGE_FAILED;
    if (mode->dmSize != sizeof(DEVMODEA)) return DISP_CHANGE_BADMODE;
    // Fields that are not flagged keep the display's present value, as on Windows.
    FakeMode wanted = g_fake.display;
    if (mode->dmFields & DM_PELSWIDTH) wanted.width = mode->dmPelsWidth;
    if (mode->dmFields & DM_PELSHEIGHT) wanted.height = mode->dmPelsHeight;
    if (mode->dmFields & DM_BITSPERPEL) wanted.bits = mode->dmBitsPerPel;
    for (const FakeMode& offered : g_fake.offeredModes) {
        if (offered.width == wanted.width && offered.height == wanted.height && offered.bits == wanted.bits) {
            g_fake.display = wanted;
            g_fake.displaySwitched = true;
            return DISP_CHANGE_SUCCESSFUL;
        }
    }
    return DISP_CHANGE_BADMODE;
}

int WINAPI ShowCursor(BOOL show) {
    FakeRecord("ShowCursor(" + std::to_string(show) + ")");
    g_fake.callCount["ShowCursor"]++;
    g_fake.cursorCount += show ? 1 : -1;
    return g_fake.cursorCount;
}

BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    FakeRecord("AdjustWindowRectEx(" + FakeHex(style) + ", " + std::to_string(menu) + ", " + FakeHex(exStyle) + ")");
    if (rect) g_fake.adjustments.push_back(FakeAdjust{*rect, style, menu, exStyle});
    if (FakeRefuses("AdjustWindowRectEx") || !rect) return FALSE;
    GrowByFrame(rect, style, menu);
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    FakeRecord(std::string("CreateWindowExA(") + (windowName ? windowName : "null") + ")");
    if (FakeRefuses("CreateWindowExA")) return nullptr;
    FakeClass* windowClass = className ? FindRegisteredClass(className, instance) : nullptr;
    if (!windowClass) return nullptr;

    FakeWindow record;
    record.handle = (HWND)(uintptr_t)(0x1000 + g_fake.windows.size() + 1);
    record.className = className;
    record.title = windowName ? windowName : "";
    record.exStyle = exStyle;
    record.style = style;
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    RECT frame = {0, 0, 0, 0};
    GrowByFrame(&frame, style, menu != nullptr);
    record.clientWidth = width - (frame.right - frame.left);
    record.clientHeight = height - (frame.bottom - frame.top);
    record.parent = parent;
    record.menu = menu;
    record.instance = instance;
    record.param = param;
    record.proc = windowClass->proc;
    record.classStyle = windowClass->style;
    record.alive = true;
    record.visible = false;
    record.minimised = false;
    record.deviceContext = nullptr;
    record.pixelFormat = 0;
    memset(&record.format, 0, sizeof(record.format));
    record.createdAt = g_fake.calls.size() - 1;
    record.destroyedAt = FakeWin32::npos;
    g_fake.windows.push_back(record);
    HWND window = record.handle;

    // As Windows does, the procedure hears of the window and its size before CreateWindowExA returns.
    if (FakeSend(window, WM_CREATE, 0, 0) == -1) {
        FakeDestroy(window, record.createdAt);
        return nullptr;
    }
    FakeWindow* made = FakeFindWindow(window);
    FakeSend(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(made->clientWidth, made->clientHeight));
    if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
    return window;
}

BOOL WINAPI DestroyWindow(HWND window) {
    FakeRecord("DestroyWindow(" + FakeHex((uintptr_t)window) + ")");
    if (FakeRefuses("DestroyWindow")) return FALSE;
    FakeWindow* record = FakeFindWindow(window);
    if (!record || !record->alive) return FALSE;
    FakeDestroy(window, g_fake.calls.size() - 1);
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    FakeRecord("ShowWindow(" + FakeHex((uintptr_t)window) + ", " + std::to_string(command) + ")");
    g_fake.callCount["ShowWindow"]++;
    FakeWindow* record = FakeFindWindow(window);
    if (!record || !record->alive) return FALSE;
    bool wasVisible = record->visible;
    if (command == SW_HIDE) {
        if (wasVisible) {
            record->visible = false;
            FakeSend(window, WM_SHOWWINDOW, FALSE, 0);
        }
        return wasVisible;
    }
    if (!wasVisible) {
        record->visible = true;
        FakeSend(window, WM_SHOWWINDOW, TRUE, 0);
    }
    FakeActivate(window);
    return wasVisible;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
    FakeRecord("SetForegroundWindow(" + FakeHex((uintptr_t)window) + ")");
    if (FakeRefuses("SetForegroundWindow")) return FALSE;
    FakeWindow* record = FakeFindWindow(window);
    if (!record || !record->alive) return FALSE;
    FakeActivate(window);
    return TRUE;
}
