// The stand-ins' display mode, cursor count and monitors.
#include "platform/common/backend.h"

static int g_cursorCount = 0;

LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    if (!BackendAllows("ChangeDisplaySettingsA", (uintptr_t)mode, flags)) return DISP_CHANGE_FAILED;
    return BackendSwitchDisplay(mode, flags);
}

// The cursor is hidden while the count is below zero, as on Windows.
int WINAPI ShowCursor(BOOL show) {
    if (!BackendAllows("ShowCursor", (uintptr_t)show)) return g_cursorCount;
    g_cursorCount += show ? 1 : -1;
    BackendShowPointer(g_cursorCount);
    return g_cursorCount;
}

static const int kMaxMonitors = 16;

// The virtual screen is the union of the monitors.
int WINAPI GetSystemMetrics(int index) {
    if (!BackendAllows("GetSystemMetrics", (uintptr_t)index)) return 0;
    RECT monitors[kMaxMonitors];
    int count = BackendMonitors(monitors, kMaxMonitors);
    if (count > kMaxMonitors) count = kMaxMonitors;
    if (index == SM_CMONITORS) return count;
    RECT all = {0, 0, 0, 0};
    for (int i = 0; i < count; i++) {
        if (i == 0 || monitors[i].left < all.left) all.left = monitors[i].left;
        if (i == 0 || monitors[i].top < all.top) all.top = monitors[i].top;
        if (i == 0 || monitors[i].right > all.right) all.right = monitors[i].right;
        if (i == 0 || monitors[i].bottom > all.bottom) all.bottom = monitors[i].bottom;
    }
    switch (index) {
    case SM_XVIRTUALSCREEN: return all.left;
    case SM_YVIRTUALSCREEN: return all.top;
    case SM_CXVIRTUALSCREEN: return all.right - all.left;
    case SM_CYVIRTUALSCREEN: return all.bottom - all.top;
    }
    return 0;
}

// Every monitor of the virtual screen in turn; a device context and a clip, which nothing here passes, are
// not looked at.
BOOL WINAPI EnumDisplayMonitors(HDC deviceContext, const RECT* clip, MONITORENUMPROC callback, LPARAM data) {
    if (!BackendAllows("EnumDisplayMonitors", (uintptr_t)deviceContext, (uintptr_t)clip, (uintptr_t)callback) ||
        !callback)
        return FALSE;
    RECT monitors[kMaxMonitors];
    int count = BackendMonitors(monitors, kMaxMonitors);
    if (count > kMaxMonitors) count = kMaxMonitors;
    for (int i = 0; i < count; i++) {
        RECT rect = monitors[i];
        if (!callback((HMONITOR)(uintptr_t)(i + 1), nullptr, &rect, data)) break;
    }
    return TRUE;
}
