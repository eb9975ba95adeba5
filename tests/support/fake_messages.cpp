// The fake's events: the scripted inputs a test feeds it, posted to the window that is open when their
// step comes.
#include "platform/common/backend.h"
#include "platform/common/queue.h"
#include "tests/support/fake_win32.h"

FakeInput FakeKeyDown(int virtualKey) { return FakeInput{WM_KEYDOWN, (WPARAM)virtualKey, 1}; }
FakeInput FakeKeyUp(int virtualKey) { return FakeInput{WM_KEYUP, (WPARAM)virtualKey, (LPARAM)0xC0000001u}; }
FakeInput FakeCloseRequest() { return FakeInput{WM_SYSCOMMAND, SC_CLOSE, 0}; }
FakeInput FakeMinimise() { return FakeInput{WM_SYSCOMMAND, SC_MINIMIZE, 0}; }
FakeInput FakeRestore() { return FakeInput{WM_SYSCOMMAND, SC_RESTORE, 0}; }

void FakeRunScript(const std::string& at, int count) {
    // By index: an action may open windows or change the script's neighbours.
    for (size_t i = 0; i < g_fake.script.size(); ++i) {
        if (g_fake.script[i].at != at || g_fake.script[i].count != count) continue;
        FakeWindow* open = FakeOpenWindow();
        HWND window = open ? open->handle : nullptr;
        for (const FakeInput& input : g_fake.script[i].inputs)
            QueuePost(window, input.message, input.wParam, input.lParam, BackendClock());
        if (g_fake.script[i].action) g_fake.script[i].action();
    }
}

// Called by PeekMessageA once it is counted, before it looks at the queue.
void BackendPumpEvents() {
    int count = g_fake.callCount["PeekMessageA"];
    FakeRunScript("PeekMessageA", count);
    if (count > g_fake.peekLimit && !g_fake.runaway) {
        g_fake.runaway = true;
        QueuePostQuit((int)kRunawayExit);
    }
}

// A wait takes its whole time at once: nothing else happens meanwhile in a test.
int BackendWaitForEvents(DWORD milliseconds) {
    if (g_fake.onWait) g_fake.onWait(milliseconds);
    return 0;
}
