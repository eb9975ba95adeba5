// The frame rate in the bottom left corner, drawn with built-in digit shapes over whatever the frame drew.
#pragma once

#include <stdint.h>

// Draws "N fps" (or "-- fps" while `rate` is negative) in a `width` x `height` viewport and leaves every piece
// of GL state as it found it.
void DrawRateOverlay(int32_t rate, int32_t width, int32_t height);
