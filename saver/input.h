// Which input ends a running saver: a key, a button, the loss of activation or a real move of the mouse.
#pragma once

#include "platform/win32.h"

struct SaverInput {
    bool pointerKnown;  // the first move message has given where the pointer is
    LONG pointerX, pointerY;
};

// The distance in pixels, along either axis, that the pointer may move without ending the saver.
const LONG kSaverMoveSlack = 4;

// Whether this message of the full-screen saver's window ends it. The first move message only tells where
// the pointer is: Windows sends one when the window appears, with no motion.
bool SaverInputEnds(SaverInput* input, UINT message, WPARAM wParam, LPARAM lParam);
