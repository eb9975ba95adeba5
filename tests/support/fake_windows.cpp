// The fake's windows, with the frame Windows would draw, its display modes and its cursor.
#include <string.h>

#include "platform/common/backend.h"
#include "platform/common/windows.h"
#include "tests/support/fake_win32.h"

// The fake's part of a window: its record.
struct BackendWindow {
    size_t record;
};

// A sizing border of 8 pixels on each side and a caption of 23, so that outer and client sizes differ
// unevenly and a mix-up of the two shows.
static const int kSizingBorder = 8;
static const int kThinBorder = 3;
static const int kCaption = 23;
static const int kMenuBar = 20;

void BackendGrowByFrame(RECT* rect, DWORD style, BOOL menu, DWORD) {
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

// Null for a window made before the last reset, whose record is gone.
static FakeWindow* RecordOf(PlatformWindow* window) {
    size_t i = window->native->record;
    return i < g_fake.windows.size() && g_fake.windows[i].handle == window->handle ? &g_fake.windows[i] : nullptr;
}

bool BackendMakeWindow(PlatformWindow* window) {
    FakeWindow record;
    record.handle = window->handle;
    record.className = window->className;
    record.title = window->title;
    record.exStyle = window->exStyle;
    record.style = window->style;
    record.x = window->x;
    record.y = window->y;
    record.width = window->width;
    record.height = window->height;
    record.clientWidth = window->clientWidth;
    record.clientHeight = window->clientHeight;
    record.parent = window->parent;
    record.menu = window->menu;
    record.instance = window->instance;
    record.param = window->param;
    record.alive = true;
    record.visible = false;
    record.minimised = false;
    record.deviceContext = (HDC)&window->dc;
    record.pixelFormat = 0;
    memset(&record.format, 0, sizeof(record.format));
    record.createdAt = g_fake.calls.size() - 1;  // CreateWindowExA is the last call recorded
    record.destroyedAt = FakeWin32::npos;
    window->native = new BackendWindow{g_fake.windows.size()};
    g_fake.windows.push_back(record);
    return true;
}

// A minimise or restore is done at once, as Windows does it inside the call.
void BackendShowWindow(PlatformWindow* window, int command) {
    FakeWindow* record = RecordOf(window);
    HWND handle = window->handle;
    if (record && (command == SW_SHOW || command == SW_HIDE)) record->visible = command == SW_SHOW;
    if (record && (command == SW_MINIMIZE || command == SW_RESTORE)) record->minimised = command == SW_MINIMIZE;
    if (command == SW_MINIMIZE) PlatformWindowMinimized(window);
    if (command == SW_RESTORE) {
        PlatformWindowRestored(window);
        if (PlatformFindWindow(handle)) PlatformActivate(window);
    }
}

void BackendDestroyWindow(PlatformWindow* window) {
    if (FakeWindow* record = RecordOf(window)) {
        record->alive = false;
        record->visible = false;
        record->destroyedAt = g_fake.destroying;
    }
    delete window->native;
    window->native = nullptr;
}

void BackendFocusWindow(PlatformWindow*) {}

void BackendKeepScreenOn(bool on) { g_fake.screenKeptOn = on; }

void BackendShowPointer(int count) { g_fake.cursorCount = count; }

LONG BackendSwitchDisplay(const DEVMODEA* mode, DWORD) {
    if (!mode) {
        g_fake.display = g_fake.desktop;
        g_fake.displaySwitched = false;
        return DISP_CHANGE_SUCCESSFUL;
    }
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

bool BackendForeignWindow(HWND window, int* clientWidth, int* clientHeight) {
    auto found = g_fake.foreignWindows.find(window);
    if (found == g_fake.foreignWindows.end()) return false;
    *clientWidth = found->second.first;
    *clientHeight = found->second.second;
    return true;
}

HWND BackendDesktopWindow() { return g_fake.desktopWindow; }

void FakeDestroyForeign(HWND window) {
    g_fake.foreignWindows.erase(window);
    PlatformForeignWindowGone(window);
}

int BackendMonitors(RECT* monitors, int max) {
    int count = (int)g_fake.monitors.size();
    for (int i = 0; i < count && i < max; ++i) monitors[i] = g_fake.monitors[i];
    return count;
}
