// How a popup over the whole virtual screen is shared out: one viewport of the whole scene per monitor.
#pragma once

#include <stdint.h>

#include "platform/win32.h"

struct SaverViewport {
    int32_t x, y;  // from the window's bottom left corner, as GL counts
    int32_t width, height;
};

// The smallest rectangle holding every monitor; all zero when there is none.
RECT UnionOfMonitors(const RECT* monitors, int32_t count);

// The viewport of each monitor (screen coordinates, any origin, negative too) inside a window that covers
// `window` (screen coordinates): at most `max`, one per monitor that meets the window, in order. Gives the count.
int32_t MonitorViewports(const RECT* monitors, int32_t count, const RECT* window, SaverViewport* viewports,
                         int32_t max);
