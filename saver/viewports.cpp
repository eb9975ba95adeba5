// The virtual screen's rectangle and each monitor's viewport in a popup that covers it.
#include "saver/viewports.h"

RECT UnionOfMonitors(const RECT* monitors, int32_t count) {
    RECT all = {0, 0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        const RECT& m = monitors[i];
        if (i == 0 || m.left < all.left) all.left = m.left;
        if (i == 0 || m.top < all.top) all.top = m.top;
        if (i == 0 || m.right > all.right) all.right = m.right;
        if (i == 0 || m.bottom > all.bottom) all.bottom = m.bottom;
    }
    return all;
}

int32_t MonitorViewports(const RECT* monitors, int32_t count, const RECT* window, SaverViewport* viewports,
                         int32_t max) {
    int32_t made = 0;
    for (int32_t i = 0; i < count && made < max; ++i) {
        // Only the part of the monitor that the window covers is drawn on.
        RECT m = monitors[i];
        if (m.left < window->left) m.left = window->left;
        if (m.top < window->top) m.top = window->top;
        if (m.right > window->right) m.right = window->right;
        if (m.bottom > window->bottom) m.bottom = window->bottom;
        if (m.right <= m.left || m.bottom <= m.top) continue;
        SaverViewport& v = viewports[made++];
        v.x = m.left - window->left;
        // Windows counts rows down from the top, GL up from the bottom.
        v.y = window->bottom - m.bottom;
        v.width = m.right - m.left;
        v.height = m.bottom - m.top;
    }
    return made;
}
