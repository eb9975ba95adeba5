// WinMain through the fake platform: the start question, the loop's keys and messages, the F1 toggle,
// minimising, the teardown after the loop and the exit code, driven by scripted user input.
#include <string>
#include <vector>

#include "tests/window/scene_window_fixture.h"

namespace {

struct OpenedWindow {
    std::string title;
    bool fullscreen;
};

struct LoopCase {
    std::string name;
    std::deque<int> answers;  // the start question's first, then any later box
    bool modesOffered;
    bool noStarFile;
    std::string refused;  // an operation refused on its refusedCall-th call
    int refusedCall;
    std::vector<FakeScriptStep> script;

    int exitCode;
    int frames;  // drawn since the last scene set-up, or -1
    int swaps;
    std::string zoomSteps;       // '-' Page Up and '+' Page Down, in the order applied
    std::string otherZoomOrder;  // a different order that must give a different zoom, or empty
    std::vector<OpenedWindow> windows;
    int teardowns;                   // class unregistrations, one per CloseSceneWindow
    std::vector<std::string> boxes;  // texts after the start question
    std::vector<int> keysDown;       // afterwards
};

FakeScriptStep AtPeek(int count, std::vector<FakeInput> inputs, std::function<void()> action = nullptr) {
    return FakeScriptStep{"PeekMessageA", count, std::move(inputs), std::move(action)};
}

const char* const kFallbackQuestion =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";

float ApplyZoom(const std::string& steps) {
    float zoom = -10.0f;
    for (char step : steps) zoom = step == '-' ? zoom - 0.2f : zoom + 0.2f;
    return zoom;
}

// The loop takes one message per PeekMessageA and makes an idle pass at every PeekMessageA that finds
// none, so the script's counts below say exactly which pass sees what.
std::vector<LoopCase> LoopCases() {
    const OpenedWindow start{"Quorlith", false};
    const OpenedWindow startFullscreen{"Quorlith", true};
    std::vector<LoopCase> cases;
    // A table: its rows are kept as written, several fields a line.
    // clang-format off

    // Escape.
    cases.push_back({"EscapeWhileActive", {IDNO}, true, false, "", 0, {AtPeek(3, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 3, 2, "", "", {start}, 1, {}, {VK_ESCAPE}});
    cases.push_back({"EscapeWhileMinimised", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeMinimise()}), AtPeek(4, {FakeKeyDown(VK_ESCAPE)})}, VK_ESCAPE, 1, 2, "", "",
                     {start}, 1, {}, {VK_ESCAPE}});
    cases.push_back({"EscapeExitsWithTheLastMessagesWParam", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_ESCAPE), FakeKeyDown('Q')})}, 'Q', 2, 1, "", "", {start}, 1, {},
                     {VK_ESCAPE, 'Q'}});
    // The minimise command is the last message taken; what it sends on is not taken off the queue.
    cases.push_back({"EscapeThenMinimised", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_ESCAPE), FakeMinimise()})}, SC_MINIMIZE, 1, 1, "", "", {start}, 1,
                     {}, {VK_ESCAPE}});

    // The close request.
    cases.push_back({"CloseRequest", {IDNO}, true, false, "", 0, {AtPeek(3, {FakeCloseRequest()})}, 0, 2, 2, "", "",
                     {start}, 1, {}, {}});
    cases.push_back({"CloseRequestAfterAKey", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeKeyDown('Q'), FakeCloseRequest()})}, 0, 1, 1, "", "", {start}, 1, {}, {'Q'}});
    // A key that comes after the close request, before the loop has taken the quit, is still handled.
    cases.push_back({"AKeyAfterTheCloseRequest", {IDNO}, true, false, "", 0,
                     {AtPeek(3, {FakeCloseRequest()}), AtPeek(4, {FakeKeyDown('Q')})}, 0, 2, 2, "", "", {start}, 1, {},
                     {'Q'}});
    cases.push_back({"CloseRequestWhileMinimised", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeMinimise()}), AtPeek(4, {FakeCloseRequest()})}, 0, 1, 2, "", "", {start}, 1, {},
                     {}});

    // Zoom.
    cases.push_back({"PageUpAndPageDownTogetherDecreaseFirst", {IDNO}, true, false, "", 0,
                     {AtPeek(1, {FakeKeyDown(VK_PRIOR)}), AtPeek(32, {FakeKeyDown(VK_NEXT)}),
                      AtPeek(35, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 33, 32, std::string(30, '-') + "-+-+", std::string(30, '-') + "+-+-", {start}, 1, {},
                     {VK_PRIOR, VK_NEXT, VK_ESCAPE}});
    cases.push_back({"PageDownHasNoBound", {IDNO}, true, false, "", 0,
                     {AtPeek(1, {FakeKeyDown(VK_NEXT)}), AtPeek(62, {FakeKeyDown(VK_ESCAPE)})}, VK_ESCAPE, 61, 60,
                     std::string(60, '+'), "", {start}, 1, {}, {VK_NEXT, VK_ESCAPE}});
    // Near zero a step in double precision would round differently, on the way up and on the way down.
    cases.push_back({"PageDownInSinglePrecision", {IDNO}, true, false, "", 0,
                     {AtPeek(1, {FakeKeyDown(VK_NEXT)}), AtPeek(52, {FakeKeyDown(VK_ESCAPE)})}, VK_ESCAPE, 51, 50,
                     std::string(50, '+'), "", {start}, 1, {}, {VK_NEXT, VK_ESCAPE}});
    cases.push_back({"PageUpInSinglePrecision", {IDNO}, true, false, "", 0,
                     {AtPeek(1, {FakeKeyDown(VK_NEXT)}), AtPeek(53, {FakeKeyUp(VK_NEXT), FakeKeyDown(VK_PRIOR)}),
                      AtPeek(56, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 53, 52, std::string(51, '+') + "-", "", {start}, 1, {}, {VK_PRIOR, VK_ESCAPE}});
    // Repeats are more messages, not more steps: the zoom moves once per idle pass.
    cases.push_back({"PageUpOncePerPass", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_PRIOR), FakeKeyDown(VK_PRIOR), FakeKeyDown(VK_PRIOR)}),
                      AtPeek(7, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 4, 3, "--", "", {start}, 1, {}, {VK_PRIOR, VK_ESCAPE}});
    cases.push_back({"EveryWaitingMessageBeforeThePass", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_PRIOR), FakeKeyUp(VK_PRIOR)}), AtPeek(5, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 3, 2, "", "", {start}, 1, {}, {VK_ESCAPE}});

    // F1.
    cases.push_back({"F1TogglesOncePerKeyDownAndKeepsTheOtherKeys", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_F1), FakeKeyDown(VK_PRIOR), FakeKeyDown('A')}),
                      AtPeek(7, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 2, 3, "--", "", {start, {"OrvendelWIN", true}}, 2, {}, {VK_PRIOR, 'A', VK_ESCAPE}});
    cases.push_back({"F1RepeatTogglesAgain", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_F1)}), AtPeek(4, {FakeKeyDown(VK_F1)}),
                      AtPeek(6, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 1, 3, "", "", {start, {"OrvendelWIN", true}, {"OrvendelWIN", false}}, 3, {},
                     {VK_ESCAPE}});
    cases.push_back({"F1FromFullscreen", {IDYES}, true, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_F1)}), AtPeek(4, {FakeKeyDown(VK_ESCAPE)})}, VK_ESCAPE, 1, 2, "", "",
                     {startFullscreen, {"OrvendelWIN", false}}, 2, {}, {VK_ESCAPE}});
    cases.push_back({"F1ReopeningFailsAtTheWindow", {IDNO}, true, false, "CreateWindowExA", 2,
                     {AtPeek(2, {FakeKeyDown(VK_F1)})}, 1, -1, 2, "", "", {start}, 2, {"Window Creation Error."}, {}});
    cases.push_back({"F1ReopeningFailsAtTheScene", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_F1)}, [] { std::filesystem::remove("Data/Star.bmp"); })}, 1, -1, 2,
                     "", "", {start, {"OrvendelWIN", true}}, 2, {"Initialization Failed."}, {}});
    cases.push_back({"F1FullscreenRefusedAnsweredNo", {IDNO, IDNO}, false, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_F1)})}, 1, -1, 2, "", "", {start}, 1,
                     {kFallbackQuestion, "Program Will Now Close."}, {}});
    cases.push_back({"F1AsksForFullscreenAgainAfterTheFallback", {IDYES, IDYES, IDYES}, false, false, "", 0,
                     {AtPeek(2, {FakeKeyDown(VK_F1)}), AtPeek(4, {FakeKeyDown(VK_ESCAPE)})}, VK_ESCAPE, 1, 2, "", "",
                     {start, {"OrvendelWIN", false}}, 2, {kFallbackQuestion, kFallbackQuestion}, {VK_ESCAPE}});

    // Minimised.
    cases.push_back({"MinimisedDrawsNothingButSwapsAndZooms", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeMinimise(), FakeKeyDown(VK_PRIOR)}), AtPeek(7, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 1, 4, "---", "", {start}, 1, {}, {VK_PRIOR, VK_ESCAPE}});
    cases.push_back({"RestoredDrawsAgain", {IDNO}, true, false, "", 0,
                     {AtPeek(2, {FakeMinimise()}), AtPeek(5, {FakeRestore()}), AtPeek(7, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 3, 4, "", "", {start}, 1, {}, {VK_ESCAPE}});

    // Start-up.
    cases.push_back({"FirstOpeningFails", {IDNO}, true, true, "", 0, {}, 1, -1, 0, "", "", {start}, 1,
                     {"Initialization Failed."}, {}});
    cases.push_back({"YesRunsFullscreen", {IDYES}, true, false, "", 0, {AtPeek(2, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 2, 1, "", "", {startFullscreen}, 1, {}, {VK_ESCAPE}});
    // Only No means a window: a box that could not be shown answers 0.
    cases.push_back({"AnyOtherAnswerRunsFullscreen", {0}, true, false, "", 0, {AtPeek(2, {FakeKeyDown(VK_ESCAPE)})},
                     VK_ESCAPE, 2, 1, "", "", {startFullscreen}, 1, {}, {VK_ESCAPE}});
    // clang-format on
    return cases;
}

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class Loop : public SceneWindowTest, public ::testing::WithParamInterface<LoopCase> {
  protected:
    void SetUp() override {
        SceneWindowTest::SetUp();
        // The frames are counted by the simulation itself; recording thousands of stars per frame is no use here.
        g_glRecording = false;
    }
};

TEST_P(Loop, RunsAsScripted) {
    const LoopCase& c = GetParam();
    g_fake.boxAnswers = c.answers;
    if (!c.modesOffered) g_fake.offeredModes.clear();
    if (c.noStarFile) RemoveStarFile();
    if (!c.refused.empty()) g_fake.refuseOnCall[c.refused] = c.refusedCall;
    g_fake.script = c.script;
    g_fake.peekLimit = 1000;

    int exitCode = WinMain(nullptr, nullptr, nullptr, 0);

    ASSERT_FALSE(g_fake.runaway) << "the loop did not end";
    EXPECT_EQ(exitCode, c.exitCode);

    ASSERT_GE(g_fake.boxes.size(), 1u);
    EXPECT_EQ(g_fake.boxes[0].owner, nullptr);
    EXPECT_EQ(g_fake.boxes[0].text, "Would You Like To Run In Fullscreen Mode?");
    EXPECT_EQ(g_fake.boxes[0].caption, "Start FullScreen?");
    EXPECT_EQ(g_fake.boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    std::vector<std::string> later;
    for (size_t i = 1; i < g_fake.boxes.size(); ++i) later.push_back(g_fake.boxes[i].text);
    EXPECT_EQ(later, c.boxes);

    if (c.frames >= 0) {
        ASSERT_NE(g_sim, nullptr);
        EXPECT_EQ(g_sim->frameCount, c.frames);
    }
    EXPECT_EQ(g_fake.swapCount, c.swaps);
    EXPECT_EQ(g_zoom, ApplyZoom(c.zoomSteps));
    if (!c.otherZoomOrder.empty()) {
        ASSERT_NE(ApplyZoom(c.zoomSteps), ApplyZoom(c.otherZoomOrder));
    }

    size_t lastPeek = 0;
    for (size_t i = 0; i < g_fake.calls.size(); ++i)
        if (g_fake.calls[i].rfind("PeekMessageA", 0) == 0) lastPeek = i;
    ASSERT_EQ(g_fake.windows.size(), c.windows.size());
    for (size_t i = 0; i < c.windows.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        const FakeWindow& window = g_fake.windows[i];
        EXPECT_EQ(window.title, c.windows[i].title);
        EXPECT_EQ((window.style & WS_POPUP) != 0, c.windows[i].fullscreen);
        EXPECT_EQ(window.clientWidth, 640);
        EXPECT_EQ(window.clientHeight, 480);
        // Every window goes through the teardown, none through the close request.
        ASSERT_NE(window.destroyedAt, FakeWin32::npos);
        EXPECT_EQ(g_fake.calls[window.destroyedAt].rfind("DestroyWindow(", 0), 0u) << g_fake.calls[window.destroyedAt];
        // After a close request, only once the loop has taken the quit message, its last PeekMessageA.
        if (exitCode == 0) {
            EXPECT_GT(window.destroyedAt, lastPeek);
        }
    }
    EXPECT_EQ(CountCalls("UnregisterClassA"), c.teardowns);

    bool expectedKeys[256] = {};
    for (int key : c.keysDown) expectedKeys[key] = true;
    for (int key = 0; key < 256; ++key) EXPECT_EQ(g_keyDown[key], expectedKeys[key]) << "key " << key;

    // The queue is read without waiting, for every window, with no filter, and WM_QUIT is never dispatched.
    std::vector<std::string> names = ProgramCalls();
    for (size_t i = 0; i < g_fake.calls.size(); ++i) {
        const std::string& call = g_fake.calls[i];
        if (call.rfind("PeekMessageA", 0) == 0) {
            EXPECT_EQ(call, "PeekMessageA(0x0, 0, 0, 1)");
        }
        EXPECT_NE(call.rfind("DispatchMessageA(0x12,", 0), 0u);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "DispatchMessageA") {
            EXPECT_EQ(names[i - 1], "TranslateMessage");
        }
    }
    // Every swap was granted: it went to the device context of the window that was open.
    EXPECT_EQ(CountCalls("SwapBuffers"), c.swaps);

    // Whatever way it ended, the program leaves the desktop as it found it.
    EXPECT_EQ(FakeLiveWindowCount(), 0);
    EXPECT_FALSE(g_fake.displaySwitched);
    EXPECT_EQ(g_fake.cursorCount, 0);
    EXPECT_EQ(g_window, nullptr);
    EXPECT_EQ(g_deviceContext, nullptr);
    EXPECT_EQ(g_renderContext, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, Loop, ::testing::ValuesIn(LoopCases()),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

// The first pass that sees Escape has drawn a frame that is never shown.
TEST_F(SceneWindowTest, TheFrameOfTheEscapePassIsNeverShown) {
    g_glRecording = false;
    g_fake.boxAnswers = {IDNO};
    std::vector<int> framesAtSwap;
    g_fake.script = {AtPeek(4, {FakeKeyDown(VK_ESCAPE)})};
    for (int swap = 1; swap <= 3; ++swap) {
        g_fake.script.push_back(
            FakeScriptStep{"SwapBuffers", swap, {}, [&] { framesAtSwap.push_back(g_sim->frameCount); }});
    }

    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), VK_ESCAPE);

    EXPECT_EQ(framesAtSwap, std::vector<int>({1, 2, 3}));
    EXPECT_EQ(g_sim->frameCount, 4);
}

}  // namespace
