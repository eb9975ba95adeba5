// The stand-ins' display mode and cursor count.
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
