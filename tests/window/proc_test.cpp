// The window procedure: each message's effect on the key and activation state, the scene and the
// platform, and its result.
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tests/support/scene_window_fixture.h"

namespace {

HWND const kWindow = (HWND)(uintptr_t)0x4242;

// The quit message waiting, if any, and its exit code.
bool QuitWaits(WPARAM* exitCode) {
    MSG message;
    bool waits = PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message == WM_QUIT;
    if (waits) *exitCode = message.wParam;
    return waits;
}

struct ProcCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool startActive;
    bool passedOn;              // handed to DefWindowProcA
    std::vector<int> keysDown;  // afterwards; 'H' is held before
    bool activeAfter;
    int resizeWidth, resizeHeight;  // the ResizeScene call it makes, or -1
    bool quits;
};

// A table: its rows are kept as written, several fields a line.
// clang-format off
const ProcCase kMessages[] = {
    {"Activated", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0, false, false, {'H'}, true, -1, -1, false},
    // Losing the focus to another window is not minimising: the animation keeps running.
    {"DeactivatedNotMinimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0, false, false, {'H'}, true, -1, -1, false},
    {"Minimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0, true, false, {'H'}, false, -1, -1, false},
    {"ActivatedWhileMinimised", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0, true, false, {'H'}, false, -1, -1, false},
    {"ScreenSaver", WM_SYSCOMMAND, SC_SCREENSAVE, 0, true, false, {'H'}, true, -1, -1, false},
    {"MonitorPower", WM_SYSCOMMAND, SC_MONITORPOWER, 2, true, false, {'H'}, true, -1, -1, false},
    // The whole wParam is compared, so a command with the system's low bits set is not one of the two.
    {"ScreenSaverWithLowBits", WM_SYSCOMMAND, SC_SCREENSAVE | 2, 0, true, true, {'H'}, true, -1, -1, false},
    {"OtherSystemCommand", WM_SYSCOMMAND, SC_MINIMIZE, 0, true, true, {'H'}, true, -1, -1, false},
    {"Close", WM_CLOSE, 0, 0, true, false, {'H'}, true, -1, -1, true},
    {"KeyDown", WM_KEYDOWN, VK_ESCAPE, 1, true, false, {'H', VK_ESCAPE}, true, -1, -1, false},
    {"KeyDownRepeated", WM_KEYDOWN, 'H', 0x40000001, true, false, {'H'}, true, -1, -1, false},
    {"KeyDownLastCode", WM_KEYDOWN, 255, 1, true, false, {'H', 255}, true, -1, -1, false},
    {"KeyDownFirstCode", WM_KEYDOWN, 0, 1, true, false, {0, 'H'}, true, -1, -1, false},
    // Codes past the table are ignored, not wrapped onto a key.
    {"KeyDownPastTable", WM_KEYDOWN, 256 + VK_F1, 1, true, false, {'H'}, true, -1, -1, false},
    {"KeyUp", WM_KEYUP, 'H', (LPARAM)0xC0000001u, true, false, {}, true, -1, -1, false},
    {"KeyUpOfAnotherKey", WM_KEYUP, VK_NEXT, (LPARAM)0xC0000001u, true, false, {'H'}, true, -1, -1, false},
    {"KeyUpPastTable", WM_KEYUP, 256 + 'H', (LPARAM)0xC0000001u, true, false, {'H'}, true, -1, -1, false},
    {"Size", WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600), true, false, {'H'}, true, 800, 600, false},
    {"SizeMinimised", WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0), true, false, {'H'}, true, 0, 0, false},
    {"SizeLargestWords", WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(0xFFFF, 0xFFFE), true, false, {'H'}, true, 65535, 65534,
     false},
    // System keys, such as F10 or keys held with Alt, are the platform's.
    {"SystemKeyDown", WM_SYSKEYDOWN, VK_F10, 1, true, true, {'H'}, true, -1, -1, false},
    {"SystemKeyUp", WM_SYSKEYUP, 'H', (LPARAM)0xC0000001u, true, true, {'H'}, true, -1, -1, false},
    {"Character", WM_CHAR, 'h', 1, true, true, {'H'}, true, -1, -1, false},
    {"Destroy", WM_DESTROY, 0, 0, true, true, {'H'}, true, -1, -1, false},
};
// clang-format on

void PrintTo(const ProcCase& c, std::ostream* out) { *out << c.name; }

class WindowMessage : public SceneWindowTest, public ::testing::WithParamInterface<ProcCase> {};

TEST_P(WindowMessage, HasItsEffectAndResult) {
    const ProcCase& c = GetParam();
    std::vector<GlCall> resize;
    if (c.resizeWidth >= 0) {
        ResizeScene(c.resizeWidth, c.resizeHeight);
        resize = g_glCalls;
        ResetRecordingGl();
    }
    g_keyDown[int('H')] = true;
    g_windowActive = c.startActive;

    LRESULT result = SceneWindowProc(kWindow, c.message, c.wParam, c.lParam);

    // The default handling has nothing to give back for these messages either.
    EXPECT_EQ(result, 0);
    if (c.passedOn) {
        ASSERT_EQ(g_fake.defaultHandled.size(), 1u);
        EXPECT_EQ(g_fake.defaultHandled[0].hwnd, kWindow);
        EXPECT_EQ(g_fake.defaultHandled[0].message, c.message);
        EXPECT_EQ(g_fake.defaultHandled[0].wParam, c.wParam);
        EXPECT_EQ(g_fake.defaultHandled[0].lParam, c.lParam);
    } else {
        EXPECT_TRUE(g_fake.defaultHandled.empty());
        EXPECT_FALSE(g_fake.screenSaverStarted);
        EXPECT_FALSE(g_fake.monitorPoweredDown);
    }
    bool expectedKeys[256] = {};
    for (int key : c.keysDown) expectedKeys[key] = true;
    for (int key = 0; key < 256; ++key) EXPECT_EQ(g_keyDown[key], expectedKeys[key]) << "key " << key;
    EXPECT_EQ(g_windowActive, c.activeAfter);
    // The scene hears exactly what ResizeScene with the notice's width and height does.
    EXPECT_EQ(g_glCalls, resize);
    std::vector<std::string> calls = ProgramCalls();
    WPARAM exitCode = 1;
    if (c.quits) {
        EXPECT_EQ(calls, std::vector<std::string>({"PostQuitMessage"}));
        ASSERT_TRUE(QuitWaits(&exitCode));
        EXPECT_EQ(exitCode, 0u);
    } else {
        MSG message;
        EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, WindowMessage, ::testing::ValuesIn(kMessages),
                         [](const ::testing::TestParamInfo<ProcCase>& info) { return std::string(info.param.name); });

// Through the platform's own handling: the system menu minimises and restores the open window.
TEST_F(SceneWindowTest, MinimisingAndRestoringReachTheActivationStateAndTheScene) {
    ASSERT_TRUE(OpenSceneWindow("Quorlith", 640, 480, 16, false));
    ResetRecordingGl();

    SceneWindowProc(g_window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(g_windowActive);
    ASSERT_FALSE(g_glCalls.empty());
    EXPECT_EQ(DescribeGlCall(g_glCalls[0]), "glViewport(0, 0, 0, 1)");

    ResetRecordingGl();
    SceneWindowProc(g_window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(g_windowActive);
    ASSERT_FALSE(g_glCalls.empty());
    EXPECT_EQ(DescribeGlCall(g_glCalls[0]), "glViewport(0, 0, 640, 480)");
    CloseSceneWindow();
}

TEST_F(SceneWindowTest, TheCloseRequestLeavesTheWindowStanding) {
    ASSERT_TRUE(OpenSceneWindow("Quorlith", 640, 480, 16, false));

    SceneWindowProc(g_window, WM_SYSCOMMAND, SC_CLOSE, 0);

    EXPECT_TRUE(FakeFindWindow(g_window)->alive);
    WPARAM exitCode = 1;
    ASSERT_TRUE(QuitWaits(&exitCode));
    EXPECT_EQ(exitCode, 0u);
    CloseSceneWindow();
    EXPECT_EQ(FakeLiveWindowCount(), 0);
}

}  // namespace
