// The saver's run over the fake platform: its kinds of window, the monitors' viewports, the input that ends
// it, its pace, and its failures, with the real scene drawing into the recording GL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/options.h"
#include "saver/saver.h"
#include "scene/scene.h"
#include "tests/support/temp_dir.h"
#include "tests/support/fake_win32.h"
#include "tests/support/recording_gl.h"
#include "tests/support/scene_window_fixture.h"
#include "window/window.h"

// The saver's clock and failures, as its entry files give them: the clock moves only while the saver waits,
// and by each frame's cost.
static int64_t g_testClock = 0;
static int64_t g_testFrameCost = 0;
static std::vector<std::string> g_reported;

int64_t SaverClock() { return g_testClock; }
void ReportSaverFailure(SaverMode, const char* text) { g_reported.push_back(text); }

namespace {

RECT R(LONG left, LONG top, LONG right, LONG bottom) {
    RECT r = {left, top, right, bottom};
    return r;
}

LPARAM At(int x, int y) { return MAKELPARAM((WORD)(short)x, (WORD)(short)y); }

class SaverRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeWin32();
        ResetRecordingGl();
        ResetProgramGlobals();
        g_testClock = 1000000;
        g_testFrameCost = 2000;
        g_reported.clear();
        dir.Write("Data/Star.bmp", SmallStarBitmap());
        // Each wait takes as long as it was asked to; each swap as long as a frame costs.
        g_fake.onWait = [](DWORD milliseconds) { g_testClock += (int64_t)milliseconds * 1000; };
    }
    void AfterSwaps(int count, std::vector<FakeInput> inputs, std::function<void()> action = nullptr) {
        g_fake.script.push_back({"SwapBuffers", count, inputs, action});
    }
    int Run(SaverOptions options) {
        // A saver that nothing ends is ended here, after 300 frames.
        g_fake.script.push_back({"SwapBuffers", 300, {}, [] { PostQuitMessage(0); }});
        for (int i = 1; i < 300; ++i)
            g_fake.script.push_back({"SwapBuffers", i, {}, [] { g_testClock += g_testFrameCost; }});
        return RunSaver(&options, 12345);
    }
    static SaverOptions Mode(SaverMode mode, uintptr_t window = 0) {
        SaverOptions options = DefaultSaverOptions();
        options.mode = mode;
        options.window = window;
        return options;
    }
    std::vector<std::vector<double>> Viewports() {
        std::vector<std::vector<double>> found;
        for (const GlCall& call : g_glCalls)
            if (call.name == "glViewport") found.push_back(call.args);
        return found;
    }

    TempDir dir;
    WorkingDirectory inside{dir.path};
};

TEST_F(SaverRun, FullScreenCoversTheVirtualScreenWithAViewportPerMonitor) {
    // The second monitor left of the main one, lower and smaller: the virtual screen starts at x = -1280.
    g_fake.monitors = {R(0, 0, 1920, 1080), R(-1280, 200, 0, 1224)};
    AfterSwaps(3, {}, [] { ResetRecordingGl(); });
    AfterSwaps(4, {{WM_KEYDOWN, 'A', 0}});
    EXPECT_EQ(Run(Mode(kSaverFullScreen)), 0);
    ASSERT_EQ(g_fake.windows.size(), 1u);
    const FakeWindow& w = g_fake.windows[0];
    EXPECT_EQ(w.x, -1280);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.width, 3200);
    EXPECT_EQ(w.height, 1224);
    EXPECT_TRUE(w.style & WS_POPUP);
    EXPECT_TRUE(w.exStyle & WS_EX_TOPMOST);
    EXPECT_FALSE(g_fake.displaySwitched);
    EXPECT_TRUE(g_fake.modeRequests.empty());
    // The fourth frame: the main monitor's whole scene, then the left one's, each from the bottom left.
    std::vector<std::vector<double>> viewports = Viewports();
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0], (std::vector<double>{1280, 144, 1920, 1080}));
    EXPECT_EQ(viewports[1], (std::vector<double>{0, 0, 1280, 1024}));
    EXPECT_FALSE(w.alive);
    EXPECT_EQ(g_fake.cursorCount, 0);
}

TEST_F(SaverRun, FullScreenIgnoresTheFirstMoveAndASmallOneButEndsOnARealMove) {
    struct Case {
        const char* what;
        std::vector<FakeInput> inputs;
        bool ends;
    };
    const Case cases[] = {
        {"the first move, far from anywhere", {{WM_MOUSEMOVE, 0, At(900, 700)}}, false},
        {"four pixels each way", {{WM_MOUSEMOVE, 0, At(10, 10)}, {WM_MOUSEMOVE, 0, At(14, 6)}}, false},
        {"five pixels", {{WM_MOUSEMOVE, 0, At(10, 10)}, {WM_MOUSEMOVE, 0, At(15, 10)}}, true},
        {"left of the main monitor", {{WM_MOUSEMOVE, 0, At(-300, 10)}, {WM_MOUSEMOVE, 0, At(-310, 10)}}, true},
        {"a click", {{WM_LBUTTONDOWN, 0, At(1, 1)}}, true},
        {"a key", {{WM_KEYDOWN, VK_SPACE, 0}}, true},
        {"a system key", {{WM_SYSKEYDOWN, VK_MENU, 0}}, true},
        {"losing the activation", {{WM_ACTIVATE, WA_INACTIVE, 0}}, true},
        {"another program activated", {{WM_ACTIVATEAPP, FALSE, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        AfterSwaps(2, c.inputs);
        EXPECT_EQ(Run(Mode(kSaverFullScreen)), 0);
        EXPECT_EQ(g_fake.swapCount, c.ends ? 2 : 300);
    }
}

TEST_F(SaverRun, APreviewIsAChildOfItsParentThatInputDoesNotEndAndItsParentsGoingDoes) {
    const HWND parent = (HWND)0x51000;
    g_fake.foreignWindows[parent] = {152, 112};
    AfterSwaps(2, {{WM_KEYDOWN, VK_ESCAPE, 0}, {WM_LBUTTONDOWN, 0, 0}, {WM_MOUSEMOVE, 0, At(100, 100)}});
    AfterSwaps(5, {}, [parent] { FakeDestroyForeign(parent); });
    EXPECT_EQ(Run(Mode(kSaverPreview, (uintptr_t)parent)), 0);
    EXPECT_EQ(g_fake.swapCount, 5);
    ASSERT_EQ(g_fake.windows.size(), 1u);
    const FakeWindow& w = g_fake.windows[0];
    EXPECT_EQ(w.parent, parent);
    EXPECT_TRUE(w.style & WS_CHILD);
    EXPECT_EQ(w.clientWidth, 152);
    EXPECT_EQ(w.clientHeight, 112);
    EXPECT_FALSE(w.alive);
    // A child is never the active window, and nothing was shown to the user.
    EXPECT_TRUE(g_fake.boxes.empty());
    EXPECT_TRUE(g_reported.empty());
}

TEST_F(SaverRun, TheHacksWindowIsItsEnvironmentsOrTheRoot) {
    const HWND root = (HWND)0x2a0;
    g_fake.desktopWindow = root;
    g_fake.foreignWindows[root] = {1024, 768};
    AfterSwaps(2, {}, [] { PostQuitMessage(0); });
    EXPECT_EQ(Run(Mode(kSaverGiven)), 0);
    ASSERT_EQ(g_fake.windows.size(), 1u);
    EXPECT_EQ(g_fake.windows[0].parent, root);
    EXPECT_EQ(g_fake.windows[0].clientWidth, 1024);
}

TEST_F(SaverRun, APreviewOfAWindowThatIsNotThereFailsSilently) {
    EXPECT_EQ(Run(Mode(kSaverPreview, 0x7777)), 1);
    EXPECT_TRUE(g_fake.boxes.empty());
    EXPECT_EQ(FakeLiveWindowCount(), 0);
    EXPECT_EQ(g_reported, (std::vector<std::string>{"Window Creation Error."}));
}

TEST_F(SaverRun, AFullScreenSaverThatCannotSetUpReportsBeforeItShowsAnything) {
    std::filesystem::remove(dir.path / "Data" / "Star.bmp");
    EXPECT_EQ(Run(Mode(kSaverFullScreen)), 1);
    EXPECT_EQ(g_reported, (std::vector<std::string>{"Initialization Failed."}));
    // The popup was never shown, and is gone before the report.
    ASSERT_EQ(g_fake.windows.size(), 1u);
    EXPECT_FALSE(g_fake.windows[0].alive);
    for (const FakeDelivery& d : g_fake.delivered) EXPECT_NE(d.message.message, (UINT)WM_SHOWWINDOW);
    EXPECT_EQ(g_fake.cursorCount, 0);
}

TEST_F(SaverRun, ItWaitsBetweenFramesAndNeverKeepsTheScreenSaverOff) {
    const HWND parent = (HWND)0x51000;
    g_fake.foreignWindows[parent] = {320, 240};
    AfterSwaps(30, {}, [] { PostQuitMessage(0); });
    int64_t start = g_testClock;
    EXPECT_EQ(Run(Mode(kSaverPreview, (uintptr_t)parent)), 0);
    // 30 frames at 60 a second, each after a wait: half a second on the saver's clock.
    int waits = 0;
    for (const std::string& call : FakeCallNames()) waits += call == "MsgWaitForMultipleObjects";
    EXPECT_GE(waits, 29);
    EXPECT_NEAR((double)(g_testClock - start), 29 * 16667.0, 30 * 1000.0);
    EXPECT_FALSE(g_fake.screenKeptOn);
}

}  // namespace
