// The full-screen saver's rule for ending on input.
#include "saver/input.h"

bool SaverInputEnds(SaverInput* input, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL: return true;
    case WM_ACTIVATE: return LOWORD(wParam) == WA_INACTIVE;
    case WM_ACTIVATEAPP: return wParam == FALSE;
    case WM_MOUSEMOVE: {
        // The coordinates are signed: on a monitor left of the main one they are negative.
        LONG x = (LONG)(short)LOWORD(lParam), y = (LONG)(short)HIWORD(lParam);
        if (!input->pointerKnown) {
            input->pointerKnown = true;
            input->pointerX = x;
            input->pointerY = y;
            return false;
        }
        LONG dx = x - input->pointerX, dy = y - input->pointerY;
        return dx > kSaverMoveSlack || dx < -kSaverMoveSlack || dy > kSaverMoveSlack || dy < -kSaverMoveSlack;
    }
    }
    return false;
}
