// The fake's message queue, default window procedure, and the scripted inputs a test feeds it.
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
        for (const FakeInput& input : g_fake.script[i].inputs) {
            g_fake.queue.push_back(MSG{window, input.message, input.wParam, input.lParam, 0, {0, 0}});
        }
        if (g_fake.script[i].action) g_fake.script[i].action();
    }
}

BOOL WINAPI PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    FakeRecord("PeekMessageA(" + FakeHex((uintptr_t)window) + ", " + std::to_string(filterMin) + ", " +
               std::to_string(filterMax) + ", " + std::to_string(removeMessage) + ")");
    int count = ++g_fake.callCount["PeekMessageA"];
    FakeRunScript("PeekMessageA", count);
    if (count > g_fake.peekLimit && !g_fake.runaway) {
        g_fake.runaway = true;
        g_fake.queue.push_back(MSG{nullptr, WM_QUIT, kRunawayExit, 0, 0, {0, 0}});
    }
    for (auto it = g_fake.queue.begin(); it != g_fake.queue.end(); ++it) {
        if (window && it->hwnd != window) continue;
        if ((filterMin || filterMax) && (it->message < filterMin || it->message > filterMax)) continue;
        *message = *it;
        if (removeMessage & PM_REMOVE) g_fake.queue.erase(it);
        if (message->message == WM_QUIT) g_fake.quitTakenAt = g_fake.calls.size() - 1;
        return TRUE;
    }
    return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    FakeRecord("TranslateMessage(" + FakeHex(message ? message->message : 0) + ")");
    g_fake.callCount["TranslateMessage"]++;
    return message && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN);
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    FakeRecord("DispatchMessageA(" + FakeHex(message ? message->message : 0) + ", " +
               FakeHex(message ? message->wParam : 0) + ")");
    g_fake.callCount["DispatchMessageA"]++;
    if (!message) return 0;
    FakeWindow* record = FakeFindWindow(message->hwnd);
    if (!record || !record->alive || !record->proc) return 0;
    WNDPROC proc = record->proc;
    g_fake.delivered.push_back(FakeDelivery{*message, false, g_fake.currentContext});
    return proc(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    size_t at = g_fake.calls.size();
    FakeRecord("DefWindowProcA(" + FakeHex((uintptr_t)window) + ", " + FakeHex(message) + ", " + FakeHex(wParam) +
               ", " + FakeHex((unsigned long long)lParam) + ")");
    g_fake.callCount["DefWindowProcA"]++;
    g_fake.defaultHandled.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    if (message == WM_CLOSE) FakeDestroy(window, at);
    if (message == WM_SYSCOMMAND) {
        // The low four bits are the system's own, as Windows treats them.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: FakeSend(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: FakeMinimiseWindow(window); break;
        case SC_RESTORE: FakeRestoreWindow(window); break;
        case SC_SCREENSAVE: g_fake.screenSaverStarted = true; break;
        case SC_MONITORPOWER: g_fake.monitorPoweredDown = true; break;
        }
    }
    return g_fake.defaultResult;
}

void WINAPI PostQuitMessage(int exitCode) {
    FakeRecord("PostQuitMessage(" + std::to_string(exitCode) + ")");
    g_fake.callCount["PostQuitMessage"]++;
    g_fake.queue.push_back(MSG{nullptr, WM_QUIT, (WPARAM)exitCode, 0, 0, {0, 0}});
}
