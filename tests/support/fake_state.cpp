// The fake's shared state, its call record and refusals, and the messages it sends to window procedures.
#include <stdio.h>

#include "tests/support/fake_win32.h"

FakeWin32 g_fake;

void ResetFakeWin32() { g_fake = FakeWin32(); }

std::vector<std::string> FakeCallNames() {
    std::vector<std::string> names;
    for (const std::string& call : g_fake.calls) names.push_back(call.substr(0, call.find('(')));
    return names;
}

std::string FakeHex(unsigned long long value) {
    char text[32];
    snprintf(text, sizeof(text), "0x%llx", value);
    return text;
}

void FakeRecord(const std::string& call) { g_fake.calls.push_back(call); }

bool FakeRefuses(const std::string& name) {
    int count = ++g_fake.callCount[name];
    if (g_fake.refuse.count(name)) return true;
    auto nth = g_fake.refuseOnCall.find(name);
    return nth != g_fake.refuseOnCall.end() && nth->second == count;
}

FakeWindow* FakeFindWindow(HWND window) {
    if (!window) return nullptr;
    for (FakeWindow& record : g_fake.windows)
        if (record.handle == window) return &record;
    return nullptr;
}

FakeWindow* FakeOpenWindow() {
    for (size_t i = g_fake.windows.size(); i-- > 0;)
        if (g_fake.windows[i].alive) return &g_fake.windows[i];
    return nullptr;
}

int FakeLiveWindowCount() {
    int count = 0;
    for (const FakeWindow& record : g_fake.windows) count += record.alive;
    return count;
}

// Windows calls the procedure at once from inside the operation; records may move while it runs,
// so nothing here holds on to one across the call.
LRESULT FakeSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FakeWindow* record = FakeFindWindow(window);
    if (!record || !record->alive || !record->proc) return 0;
    WNDPROC proc = record->proc;
    MSG sent = {window, message, wParam, lParam, 0, {0, 0}};
    g_fake.delivered.push_back(FakeDelivery{sent, true, g_fake.currentContext});
    return proc(window, message, wParam, lParam);
}

static void SetFocusTo(HWND window) {
    HWND previous = g_fake.focus;
    if (previous == window) return;
    g_fake.focus = window;
    if (previous) FakeSend(previous, WM_KILLFOCUS, (WPARAM)window, 0);
    if (window) FakeSend(window, WM_SETFOCUS, (WPARAM)previous, 0);
}

void FakeActivate(HWND window) {
    HWND previous = g_fake.activeWindow;
    if (previous == window) return;
    g_fake.activeWindow = window;
    if (FakeWindow* old = FakeFindWindow(previous)) {
        FakeSend(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old->minimised), (LPARAM)window);
    }
    if (FakeWindow* now = FakeFindWindow(window)) {
        FakeSend(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, now->minimised), (LPARAM)previous);
    }
    SetFocusTo(window);
}

void FakeMinimiseWindow(HWND window) {
    FakeWindow* record = FakeFindWindow(window);
    if (!record || !record->alive || record->minimised) return;
    record->minimised = true;
    FakeSend(window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    if (g_fake.activeWindow == window) {
        g_fake.activeWindow = nullptr;
        FakeSend(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    }
    if (g_fake.focus == window) SetFocusTo(nullptr);
}

void FakeRestoreWindow(HWND window) {
    FakeWindow* record = FakeFindWindow(window);
    if (!record || !record->alive || !record->minimised) return;
    record->minimised = false;
    FakeSend(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(record->clientWidth, record->clientHeight));
    FakeActivate(window);
}

// What DestroyWindow does once it has been granted: the window loses activation and focus, hears
// WM_DESTROY, and its posted messages go with it.
void FakeDestroy(HWND window, size_t by) {
    FakeWindow* record = FakeFindWindow(window);
    if (!record || !record->alive) return;
    if (record->visible) {
        record->visible = false;
        FakeSend(window, WM_SHOWWINDOW, FALSE, 0);
    }
    if (g_fake.activeWindow == window) {
        g_fake.activeWindow = nullptr;
        FakeSend(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, FakeFindWindow(window)->minimised), 0);
    }
    if (g_fake.focus == window) SetFocusTo(nullptr);
    FakeSend(window, WM_DESTROY, 0, 0);
    record = FakeFindWindow(window);
    record->alive = false;
    record->destroyedAt = by;
    for (auto it = g_fake.queue.begin(); it != g_fake.queue.end();) {
        if (it->hwnd == window)
            it = g_fake.queue.erase(it);
        else
            ++it;
    }
}

HWND WINAPI SetFocus(HWND window) {
    FakeRecord("SetFocus(" + FakeHex((uintptr_t)window) + ")");
    HWND previous = g_fake.focus;
    if (FakeRefuses("SetFocus")) return nullptr;
    FakeWindow* record = FakeFindWindow(window);
    if (window && (!record || !record->alive)) return nullptr;
    SetFocusTo(window);
    return previous;
}
