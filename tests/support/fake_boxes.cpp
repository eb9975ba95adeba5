// The fake's message boxes and keyboard focus.
#include "tests/support/fake_win32.h"

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    g_fake.calls.push_back("MessageBoxA");
    g_fake.boxes.push_back(FakeBox{owner, text ? text : "", caption ? caption : "", type});
    if (!g_fake.boxAnswers.empty()) {
        int answer = g_fake.boxAnswers.front();
        g_fake.boxAnswers.pop_front();
        return answer;
    }
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

HWND WINAPI GetFocus(void) {
    g_fake.calls.push_back("GetFocus");
    return g_fake.focus;
}
