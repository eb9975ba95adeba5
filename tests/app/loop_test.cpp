// WinMain through the fake platform: the start question, the loop's keys and messages, the F1 toggle,
// minimising, the teardown after the loop and the exit code, driven by scripted user input.
#include <string>
#include <vector>

#include "tests/support/scene_window_fixture.h"

namespace {

struct OpenedWindow {
    std::string title;
    bool fullscreen;
};

// A row names what it sets; the rest keep these defaults: No to the start question, 640 x 480 offered, the
// star file there, nothing refused, no zoom, one teardown, no box after the question, no key down.
struct LoopCase {
    std::string name = "";
    std::deque<int> answers = {IDNO};  // the start question's first, then any later box
    bool modesOffered = true;
    bool noStarFile = false;
    std::string refused = "";  // an operation refused on its refusedCall-th call
    int refusedCall = 0;
    std::vector<FakeScriptStep> script = {};

    int exitCode = 0;
    int frames = 0;  // drawn since the last scene set-up, or -1
    int swaps = 0;
    std::string zoomSteps = "";       // '-' Page Up and '+' Page Down, in the order applied
    std::string otherZoomOrder = "";  // a different order that must give a different zoom, or empty
    std::vector<OpenedWindow> windows = {};
    int teardowns = 1;                    // class unregistrations, one per CloseSceneWindow
    std::vector<std::string> boxes = {};  // texts after the start question
    std::vector<int> keysDown = {};       // afterwards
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
    // A table: each row names its setting, its script, then what it must give, a few fields a line.
    // clang-format off

    // Escape.
    cases.push_back({.name = "EscapeWhileActive",
                     .script = {AtPeek(3, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 3, .swaps = 2, .windows = {start}, .keysDown = {VK_ESCAPE}});
    cases.push_back({.name = "EscapeWhileMinimised",
                     .script = {AtPeek(2, {FakeMinimise()}), AtPeek(4, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 1, .swaps = 2, .windows = {start}, .keysDown = {VK_ESCAPE}});
    cases.push_back({.name = "EscapeExitsWithTheLastMessagesWParam",
                     .script = {AtPeek(2, {FakeKeyDown(VK_ESCAPE), FakeKeyDown('Q')})},
                     .exitCode = 'Q', .frames = 2, .swaps = 1, .windows = {start}, .keysDown = {VK_ESCAPE, 'Q'}});
    // The minimise command is the last message taken; what it sends on is not taken off the queue.
    cases.push_back({.name = "EscapeThenMinimised",
                     .script = {AtPeek(2, {FakeKeyDown(VK_ESCAPE), FakeMinimise()})},
                     .exitCode = SC_MINIMIZE, .frames = 1, .swaps = 1, .windows = {start}, .keysDown = {VK_ESCAPE}});

    // The close request.
    cases.push_back({.name = "CloseRequest",
                     .script = {AtPeek(3, {FakeCloseRequest()})},
                     .exitCode = 0, .frames = 2, .swaps = 2, .windows = {start}});
    cases.push_back({.name = "CloseRequestAfterAKey",
                     .script = {AtPeek(2, {FakeKeyDown('Q'), FakeCloseRequest()})},
                     .exitCode = 0, .frames = 1, .swaps = 1, .windows = {start}, .keysDown = {'Q'}});
    // A key that comes after the close request, before the loop has taken the quit, is still handled.
    cases.push_back({.name = "AKeyAfterTheCloseRequest",
                     .script = {AtPeek(3, {FakeCloseRequest()}), AtPeek(4, {FakeKeyDown('Q')})},
                     .exitCode = 0, .frames = 2, .swaps = 2, .windows = {start}, .keysDown = {'Q'}});
    cases.push_back({.name = "CloseRequestWhileMinimised",
                     .script = {AtPeek(2, {FakeMinimise()}), AtPeek(4, {FakeCloseRequest()})},
                     .exitCode = 0, .frames = 1, .swaps = 2, .windows = {start}});

    // Zoom.
    cases.push_back({.name = "PageUpAndPageDownTogetherDecreaseFirst",
                     .script = {AtPeek(1, {FakeKeyDown(VK_PRIOR)}), AtPeek(32, {FakeKeyDown(VK_NEXT)}),
                                AtPeek(35, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 33, .swaps = 32, .zoomSteps = std::string(30, '-') + "-+-+",
                     .otherZoomOrder = std::string(30, '-') + "+-+-", .windows = {start},
                     .keysDown = {VK_PRIOR, VK_NEXT, VK_ESCAPE}});
    cases.push_back({.name = "PageDownHasNoBound",
                     .script = {AtPeek(1, {FakeKeyDown(VK_NEXT)}), AtPeek(62, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 61, .swaps = 60, .zoomSteps = std::string(60, '+'),
                     .windows = {start}, .keysDown = {VK_NEXT, VK_ESCAPE}});
    // Near zero a step in double precision would round differently, on the way up and on the way down.
    cases.push_back({.name = "PageDownInSinglePrecision",
                     .script = {AtPeek(1, {FakeKeyDown(VK_NEXT)}), AtPeek(52, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 51, .swaps = 50, .zoomSteps = std::string(50, '+'),
                     .windows = {start}, .keysDown = {VK_NEXT, VK_ESCAPE}});
    cases.push_back({.name = "PageUpInSinglePrecision",
                     .script = {AtPeek(1, {FakeKeyDown(VK_NEXT)}),
                                AtPeek(53, {FakeKeyUp(VK_NEXT), FakeKeyDown(VK_PRIOR)}),
                                AtPeek(56, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 53, .swaps = 52, .zoomSteps = std::string(51, '+') + "-",
                     .windows = {start}, .keysDown = {VK_PRIOR, VK_ESCAPE}});
    // Repeats are more messages, not more steps: the zoom moves once per idle pass.
    cases.push_back({.name = "PageUpOncePerPass",
                     .script = {AtPeek(2, {FakeKeyDown(VK_PRIOR), FakeKeyDown(VK_PRIOR), FakeKeyDown(VK_PRIOR)}),
                                AtPeek(7, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 4, .swaps = 3, .zoomSteps = "--", .windows = {start},
                     .keysDown = {VK_PRIOR, VK_ESCAPE}});
    cases.push_back({.name = "EveryWaitingMessageBeforeThePass",
                     .script = {AtPeek(2, {FakeKeyDown(VK_PRIOR), FakeKeyUp(VK_PRIOR)}),
                                AtPeek(5, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 3, .swaps = 2, .windows = {start}, .keysDown = {VK_ESCAPE}});

    // F1.
    cases.push_back({.name = "F1TogglesOncePerKeyDownAndKeepsTheOtherKeys",
                     .script = {AtPeek(2, {FakeKeyDown(VK_F1), FakeKeyDown(VK_PRIOR), FakeKeyDown('A')}),
                                AtPeek(7, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 2, .swaps = 3, .zoomSteps = "--",
                     .windows = {start, {"OrvendelWIN", true}}, .teardowns = 2,
                     .keysDown = {VK_PRIOR, 'A', VK_ESCAPE}});
    cases.push_back({.name = "F1RepeatTogglesAgain",
                     .script = {AtPeek(2, {FakeKeyDown(VK_F1)}), AtPeek(4, {FakeKeyDown(VK_F1)}),
                                AtPeek(6, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 1, .swaps = 3,
                     .windows = {start, {"OrvendelWIN", true}, {"OrvendelWIN", false}}, .teardowns = 3,
                     .keysDown = {VK_ESCAPE}});
    cases.push_back({.name = "F1FromFullscreen", .answers = {IDYES},
                     .script = {AtPeek(2, {FakeKeyDown(VK_F1)}), AtPeek(4, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 1, .swaps = 2,
                     .windows = {startFullscreen, {"OrvendelWIN", false}}, .teardowns = 2, .keysDown = {VK_ESCAPE}});
    cases.push_back({.name = "F1ReopeningFailsAtTheWindow", .refused = "CreateWindowExA", .refusedCall = 2,
                     .script = {AtPeek(2, {FakeKeyDown(VK_F1)})},
                     .exitCode = 1, .frames = -1, .swaps = 2, .windows = {start}, .teardowns = 2,
                     .boxes = {"Window Creation Error."}});
    cases.push_back({.name = "F1ReopeningFailsAtTheScene",
                     .script = {AtPeek(2, {FakeKeyDown(VK_F1)}, [] { std::filesystem::remove("Data/Star.bmp"); })},
                     .exitCode = 1, .frames = -1, .swaps = 2, .windows = {start, {"OrvendelWIN", true}}, .teardowns = 2,
                     .boxes = {"Initialization Failed."}});
    cases.push_back({.name = "F1FullscreenRefusedAnsweredNo", .answers = {IDNO, IDNO}, .modesOffered = false,
                     .script = {AtPeek(2, {FakeKeyDown(VK_F1)})},
                     .exitCode = 1, .frames = -1, .swaps = 2, .windows = {start},
                     .boxes = {kFallbackQuestion, "Program Will Now Close."}});
    cases.push_back({.name = "F1AsksForFullscreenAgainAfterTheFallback", .answers = {IDYES, IDYES, IDYES},
                     .modesOffered = false,
                     .script = {AtPeek(2, {FakeKeyDown(VK_F1)}), AtPeek(4, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 1, .swaps = 2, .windows = {start, {"OrvendelWIN", false}},
                     .teardowns = 2, .boxes = {kFallbackQuestion, kFallbackQuestion}, .keysDown = {VK_ESCAPE}});

    // Minimised.
    cases.push_back({.name = "MinimisedDrawsNothingButSwapsAndZooms",
                     .script = {AtPeek(2, {FakeMinimise(), FakeKeyDown(VK_PRIOR)}),
                                AtPeek(7, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 1, .swaps = 4, .zoomSteps = "---", .windows = {start},
                     .keysDown = {VK_PRIOR, VK_ESCAPE}});
    cases.push_back({.name = "RestoredDrawsAgain",
                     .script = {AtPeek(2, {FakeMinimise()}), AtPeek(5, {FakeRestore()}),
                                AtPeek(7, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 3, .swaps = 4, .windows = {start}, .keysDown = {VK_ESCAPE}});

    // Start-up.
    cases.push_back({.name = "FirstOpeningFails", .noStarFile = true,
                     .exitCode = 1, .frames = -1, .swaps = 0, .windows = {start}, .boxes = {"Initialization Failed."}});
    cases.push_back({.name = "YesRunsFullscreen", .answers = {IDYES},
                     .script = {AtPeek(2, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 2, .swaps = 1, .windows = {startFullscreen},
                     .keysDown = {VK_ESCAPE}});
    // Only No means a window: a box that could not be shown answers 0.
    cases.push_back({.name = "AnyOtherAnswerRunsFullscreen", .answers = {0},
                     .script = {AtPeek(2, {FakeKeyDown(VK_ESCAPE)})},
                     .exitCode = VK_ESCAPE, .frames = 2, .swaps = 1, .windows = {startFullscreen},
                     .keysDown = {VK_ESCAPE}});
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
