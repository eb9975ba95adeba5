// A scriptable fake of the Win32 operations the program uses: it keeps what exists, records every call
// in order, refuses the calls a test names, answers message boxes as scripted, and delivers messages to
// the window procedure through PeekMessageA/DispatchMessageA and synchronously from window operations.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/win32.h"

struct FakeBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

struct FakeWin32 {
    std::vector<std::string> calls;  // one entry per operation called, "Name" or "Name(args)"
    std::vector<FakeBox> boxes;      // every message box shown, in order
    std::deque<int> boxAnswers;      // answers for the next boxes; when empty a box answers IDOK, or IDNO for Yes/No
    std::set<std::string> refuse;    // operation names that fail when called
    HWND focus = nullptr;            // the window with the keyboard focus
};

extern FakeWin32 g_fake;

// Forgets every window, class, context and call; everything starts closed.
void ResetFakeWin32();

// Names of the calls only (the part before any '('), for order checks.
std::vector<std::string> FakeCallNames();
