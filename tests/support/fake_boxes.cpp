// The fake's message boxes.
#include "tests/support/fake_win32.h"

// Answers a message box without showing one: the call, its text and a snapshot of the fake's state
// are stored first, and then the next scripted answer is taken.
static bool AnyClassRegistered() {
    for (const FakeClass& record : g_fake.classes)
        if (FakeClassRegistered(record)) return true;
    return false;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    g_fake.calls.push_back("MessageBoxA");
    g_fake.boxes.push_back(FakeBox{owner, text ? text : "", caption ? caption : "", type});
    g_fake.boxSnapshots.push_back(FakeSnapshot{FakeLiveWindowCount(), AnyClassRegistered(), g_fake.displaySwitched,
                                               g_fake.cursorCount, g_fake.currentContext});
    if (!g_fake.boxAnswers.empty()) {
        int answer = g_fake.boxAnswers.front();
        g_fake.boxAnswers.pop_front();
        return answer;
    }
    // The mask drops the icon and default-button bits, so MB_YESNO | MB_ICONQUESTION still gives
    // IDNO.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}
