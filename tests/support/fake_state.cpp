// The fake's shared state, its call record and refusals, and the reset between tests.
#include <stdio.h>

#include "platform/common/backend.h"
#include "platform/common/classes.h"
#include "platform/common/queue.h"
#include "platform/common/windows.h"
#include "tests/support/fake_win32.h"

// Holds the one g_fake that the fake's files and the tests share, and the hook that records
// operations. BackendAllows turns a call into text, stores its details, counts it and answers
// whether it may go ahead, so refused calls leave a record too. The lookups read the window and
// class records back. ResetFakeWin32 belongs between tests: windows, classes, queued messages and
// the cursor count also live in platform/common, where assigning a new g_fake does not reach them.
FakeWin32 g_fake;

std::vector<std::string> FakeCallNames() {
    std::vector<std::string> names;
    // A call recorded without arguments has no '(': find gives npos and substr keeps the whole
    // name.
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
    // Counted before either test, so refused calls count too. With refuseOnCall holding 2 for a
    // name, the first call passes, the second is refused and the third passes.
    int count = ++g_fake.callCount[name];
    if (g_fake.refuse.count(name)) return true;
    auto nth = g_fake.refuseOnCall.find(name);
    return nth != g_fake.refuseOnCall.end() && nth->second == count;
}

static std::string Text(uintptr_t text) { return text ? (const char*)text : "null"; }

// The record of a call, in the form the tests read: "Name" or "Name(arguments)".
static std::string Describe(const std::string& call, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    if (call == "GetFocus" || call == "MessageBoxA") return call;
    std::string args;
    if (call == "GetModuleHandleA" || call == "CreateWindowExA") {
        args = Text(call == "CreateWindowExA" ? b : a);
    } else if (call == "RegisterClassA") {
        const WNDCLASSA* windowClass = (const WNDCLASSA*)a;
        args = windowClass && windowClass->lpszClassName ? windowClass->lpszClassName : "null";
    } else if (call == "UnregisterClassA") {
        args = Text(a) + ", " + FakeHex(b);
    } else if (call == "ChangeDisplaySettingsA") {
        const DEVMODEA* mode = (const DEVMODEA*)a;
        // A 640 by 480 mode at 16 bits with flags 4 reads ChangeDisplaySettingsA(640x480x16, 0x4).
        args = mode ? std::to_string(mode->dmPelsWidth) + "x" + std::to_string(mode->dmPelsHeight) + "x" +
                          std::to_string(mode->dmBitsPerPel)
                    : "null";
        args += ", " + FakeHex(b);
    } else if (call == "ShowCursor" || call == "PostQuitMessage") {
        // The cast brings the sign back: -1 held in a uintptr_t would print as a huge positive
        // number.
        args = std::to_string((int)a);
    } else if (call == "AdjustWindowRectEx") {
        // The rectangle is left out because a is only its address; Keep stores the values in
        // adjustments.
        args = FakeHex(b) + ", " + std::to_string((int)c) + ", " + FakeHex(d);
    } else if (call == "ShowWindow") {
        args = FakeHex(a) + ", " + std::to_string((int)b);
    } else if (call == "MsgWaitForMultipleObjects") {
        args = std::to_string(a) + ", " + std::to_string(c);
    } else if (call == "PeekMessageA") {
        args = FakeHex(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " + std::to_string(d);
    } else if (call == "TranslateMessage" || call == "DispatchMessageA") {
        const MSG* message = (const MSG*)a;
        args = FakeHex(message ? message->message : 0);
        if (call == "DispatchMessageA") args += ", " + FakeHex(message ? message->wParam : 0);
    } else if (call == "DefWindowProcA") {
        args = FakeHex(a) + ", " + FakeHex(b) + ", " + FakeHex(c) + ", " + FakeHex(d);
    } else if (call == "ReleaseDC" || call == "LoadIconA" || call == "LoadCursorA") {
        args = FakeHex(a) + ", " + FakeHex(b);
    } else {
        args = FakeHex(a);
    }
    return call + "(" + args + ")";
}

// The list keeps registrations that were refused or since undone, so each entry is looked up
// afresh.
static bool AnyClassRegistered() {
    for (const FakeClass& record : g_fake.classes)
        if (FakeClassRegistered(record)) return true;
    return false;
}

// What the fake keeps of a call before platform/common answers it.
static void Keep(const std::string& call, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    if (call == "RegisterClassA" && a) {
        const WNDCLASSA* w = (const WNDCLASSA*)a;
        g_fake.classes.push_back(FakeClass{w->lpszClassName ? w->lpszClassName : "", w->hInstance, w->style,
                                           w->lpfnWndProc, w->cbClsExtra, w->cbWndExtra, w->hIcon, w->hCursor,
                                           w->hbrBackground, w->lpszMenuName != nullptr});
    } else if (call == "MessageBoxA") {
        g_fake.boxes.push_back(FakeBox{(HWND)a, b ? (const char*)b : "", c ? (const char*)c : "", (UINT)d});
        g_fake.boxSnapshots.push_back(FakeSnapshot{FakeLiveWindowCount(), AnyClassRegistered(), g_fake.displaySwitched,
                                                   g_fake.cursorCount, g_fake.currentContext});
    } else if (call == "ChoosePixelFormat" && b) {
        g_fake.formatRequests.push_back(*(const PIXELFORMATDESCRIPTOR*)b);
    } else if (call == "ChangeDisplaySettingsA" && a) {
        g_fake.modeRequests.push_back(*(const DEVMODEA*)a);
    } else if (call == "AdjustWindowRectEx" && a) {
        g_fake.adjustments.push_back(FakeAdjust{*(const RECT*)a, (DWORD)b, (BOOL)c, (DWORD)d});
    } else if (call == "DefWindowProcA") {
        g_fake.defaultHandled.push_back(MSG{(HWND)a, (UINT)b, (WPARAM)c, (LPARAM)d, 0, {0, 0}});
        // What Windows would start once the request reaches the default handling.
        if (b == WM_SYSCOMMAND && (c & 0xFFF0) == SC_SCREENSAVE) g_fake.screenSaverStarted = true;
        // The low four bits of this wParam belong to the system and are masked off: 0xF172 still
        // counts as SC_MONITORPOWER, 0xF170.
        if (b == WM_SYSCOMMAND && (c & 0xFFF0) == SC_MONITORPOWER) g_fake.monitorPoweredDown = true;
    }
    // A window that goes goes by the last of these calls.
    if (call == "CreateWindowExA" || call == "DestroyWindow" || (call == "DefWindowProcA" && b == WM_CLOSE))
        g_fake.destroying = g_fake.calls.size() - 1;
}

bool BackendAllows(const char* call, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    std::string name = call;
    // Recording comes first: Keep takes calls.size() - 1 as the index of this very call, and
    // BackendMakeWindow does the same for createdAt.
    FakeRecord(Describe(name, a, b, c, d));
    Keep(name, a, b, c, d);
    bool refused = FakeRefuses(name);
    // A scripted answer of 0 is a box that fails.
    if (name == "MessageBoxA" && !refused && !g_fake.boxAnswers.empty() && g_fake.boxAnswers.front() == 0) {
        // Only a 0 is taken here, and only when the box was not refused by name; other answers
        // stay queued.
        g_fake.boxAnswers.pop_front();
        refused = true;
    }
    return !refused;
}

void BackendDelivering(const MSG& message, bool sent) {
    g_fake.delivered.push_back(FakeDelivery{message, sent, g_fake.currentContext});
}

DWORD BackendClock() { return 0; }

FakeWindow* FakeFindWindow(HWND window) {
    if (!window) return nullptr;
    // Backwards, so that the latest window wins if a handle was used twice. The test runs before
    // the decrement, so an empty list is never entered. The pointer returned may go stale once
    // another window is added to the vector.
    for (size_t i = g_fake.windows.size(); i-- > 0;)
        if (g_fake.windows[i].handle == window) return &g_fake.windows[i];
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

HWND FakeFocus() { return PlatformHandle(g_platformFocus); }

bool FakeClassRegistered(const FakeClass& windowClass) {
    return FindClassRecord(windowClass.name.c_str(), windowClass.instance) != nullptr;
}

// Through the operations themselves, so that nothing outside platform/common needs to know what it keeps.
void ResetFakeWin32() {
    // Copied before the state is cleared, because the clean-up below still needs the handles and
    // names.
    std::vector<FakeClass> classes = g_fake.classes;
    std::vector<FakeContext> contexts = g_fake.contexts;
    // Clearing first drops the refusals and the script, so that no clean-up call is refused and
    // PeekMessageA runs no leftover step.
    g_fake = FakeWin32();
    wglMakeCurrent(nullptr, nullptr);
    for (const FakeContext& c : contexts)
        if (c.alive) wglDeleteContext(c.handle);
    // Windows go before their classes, as Win32 does not unregister a class that still has a
    // window.
    for (HWND window : PlatformWindowHandles()) DestroyWindow(window);
    for (const FakeClass& c : classes) UnregisterClassA(c.name.c_str(), c.instance);
    MSG message;
    // Drained after the windows are gone, so that a quit or other message posted during their
    // destruction does not reach the next test.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    // ShowCursor returns the count only after changing it, so one call is spent to learn it. From
    // 0 it gives 1 and the first loop steps back to 0; from -3 it gives -2 and the second loop
    // climbs to 0.
    int cursor = ShowCursor(TRUE);
    while (cursor > 0) cursor = ShowCursor(FALSE);
    while (cursor < 0) cursor = ShowCursor(TRUE);
    // Wipes the record of the clean-up's own calls.
    g_fake = FakeWin32();
}

HWND FakeFocusedWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FakeFocused";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "FakeFocused", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    SetFocus(window);
    // The counts restart too, so that script steps and refuseOnCall number from the test's own
    // first call. The class and the window stay listed in classes and windows.
    g_fake.calls.clear();
    g_fake.callCount.clear();
    g_fake.delivered.clear();
    g_fake.defaultHandled.clear();
    return window;
}
