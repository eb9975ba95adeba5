// The fake's message boxes, recorded as they are asked for (fake_state.cpp) and answered as scripted.
#include "platform/common/backend.h"
#include "platform/common/windows.h"
#include "tests/support/fake_win32.h"

bool BackendHasTerminal() { return false; }

int BackendShowBox(PlatformWindow*, const char*, const char*, UINT, const PlatformBoxButton* buttons, int count) {
    if (!g_fake.boxPresses.empty()) {
        int press = g_fake.boxPresses.front();
        g_fake.boxPresses.pop_front();
        return press;
    }
    if (!g_fake.boxAnswers.empty()) {
        int answer = g_fake.boxAnswers.front();
        g_fake.boxAnswers.pop_front();
        for (int i = 0; i < count; i++)
            if (buttons[i].id == answer) return i;
    }
    return kBoxClosed;
}
