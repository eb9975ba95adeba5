// Opening and closing the window and its context through the fake platform: every step, its failure
// boxes, the teardown before them, and the teardown's own refusals.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/scene_window_fixture.h"

namespace {

// Both class-refusal rows, windowed and fullscreen, expect this same text.
const char* const kRegisterFailed = "Failed To Register The Window Class.";
const char* const kFallbackQuestion =
    "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?";

// What a test expects of one message box. The owner has no field because ExpectBoxes wants it null
// for every box.
struct ExpectedBox {
    std::string text;
    std::string caption;
    UINT type;
};

// The one box here that asks a question, so a test reaching it queues an answer in
// g_fake.boxAnswers: IDYES goes on in a window, IDNO gives up the opening.
const ExpectedBox kFallbackBox = {kFallbackQuestion, "Tarquel GL", MB_YESNO | MB_ICONEXCLAMATION};

// The box of an opening that failed. It has the same caption, button and icon at each step, so
// only the text tells which step it was.
ExpectedBox OpeningError(const std::string& text) { return {text, "ERROR", MB_OK | MB_ICONEXCLAMATION}; }

// Compares every box shown since the test began, not just those after a mark, so a box from an
// earlier phase has to be listed too. The size assertion keeps the indexing in range, but it
// leaves only this helper: the calling test carries on after a mismatch.
void ExpectBoxes(const std::vector<ExpectedBox>& expected) {
    ASSERT_EQ(g_fake.boxes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i));
        EXPECT_EQ(g_fake.boxes[i].owner, nullptr);
        EXPECT_EQ(g_fake.boxes[i].text, expected[i].text);
        EXPECT_EQ(g_fake.boxes[i].caption, expected[i].caption);
        EXPECT_EQ(g_fake.boxes[i].type, expected[i].type);
    }
}

// The operations of a whole opening, in order, up to and including the last one named.
std::vector<std::string> OpeningCalls(bool fullscreen, const std::string& last) {
    // These four calls come first in either mode, so a refused class stops both at the same point.
    std::vector<std::string> all = {"GetModuleHandleA", "LoadIconA", "LoadCursorA", "RegisterClassA"};
    // The sequence for a granted mode. When the mode is refused, the list is cut at
    // ChangeDisplaySettingsA, which drops ShowCursor as well.
    if (fullscreen) all.insert(all.end(), {"ChangeDisplaySettingsA", "ShowCursor"});
    all.insert(all.end(), {"AdjustWindowRectEx", "CreateWindowExA", "GetDC", "ChoosePixelFormat", "SetPixelFormat",
                           "wglCreateContext", "wglMakeCurrent", "ShowWindow", "SetForegroundWindow", "SetFocus"});
    // The result includes the named call, because a refused operation is still logged. "GetDC" in
    // a window gives seven names, from GetModuleHandleA to GetDC. A name that is not in the list
    // gives the whole list.
    auto end = std::find(all.begin(), all.end(), last);
    return std::vector<std::string>(all.begin(), end == all.end() ? end : end + 1);
}

// What has been made when an opening stops: 0 nothing, 1 the window, 2 and its DC, 3 and its context.
std::vector<std::string> TeardownCalls(bool fullscreen, int made) {
    // The order is the display first, then the context, the DC, the window and the class, so each
    // thing goes before what it depends on. A windowed opening that stopped with made at 2 gives
    // ReleaseDC, DestroyWindow, UnregisterClassA.
    std::vector<std::string> calls;
    if (fullscreen) calls.insert(calls.end(), {"ChangeDisplaySettingsA", "ShowCursor"});
    // The stages are cumulative: 3 also passes the two tests below. The context is released from
    // the thread before it is deleted, and both come before the DC it draws on is given back.
    if (made >= 3) calls.insert(calls.end(), {"wglMakeCurrent", "wglDeleteContext"});
    if (made >= 2) calls.push_back("ReleaseDC");
    if (made >= 1) calls.push_back("DestroyWindow");
    // Unconditional, since a teardown with made at 0 still has the registered class to undo.
    calls.push_back("UnregisterClassA");
    return calls;
}

// The demo's format, as a Windows program writes it down: a double-buffered RGBA window drawn with
// OpenGL, 16 colour bits and a 16-bit depth buffer; nothing else asked for.
// clang-format off
const PIXELFORMATDESCRIPTOR kDemoFormat = {
    40, 1,
    0x25,                  // drawn to a window (0x04), with OpenGL (0x20), double-buffered (0x01)
    0, 16,                 // RGBA, 16 colour bits
    0, 0, 0, 0, 0, 0,      // the colour bits' layout, left to the driver
    0, 0,                  // no alpha
    0, 0, 0, 0, 0,         // no accumulation buffer
    16,                    // a 16-bit depth buffer
    0, 0,                  // no stencil, no auxiliary buffers
    0, 0, 0, 0, 0,         // the main plane
};
// clang-format on

bool SameFormat(const PIXELFORMATDESCRIPTOR& a, const PIXELFORMATDESCRIPTOR& b) {
    // A byte comparison is exact here: the structure's fields fill its 40 bytes without padding,
    // so no indeterminate bytes take part. It covers the size, version and reserved fields too.
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// Counts calls whose name and whole argument list both match, over everything recorded since the
// last reset. Each comparison adds 0 or 1.
int CountGl(const std::string& name, const std::vector<double>& args) {
    int count = 0;
    for (const GlCall& call : g_glCalls) count += call.name == name && call.args == args;
    return count;
}

// ---- Openings that succeed.

struct OpeningCase {
    const char* name;
    bool fullscreen;
    // When false, the test empties the fake's list of modes, so the fullscreen request is refused.
    bool modeOffered;
    // Replies for the message boxes, in the order they are shown; empty where no question is
    // expected.
    std::deque<int> answers;
    std::vector<std::string> modeCalls;  // between RegisterClassA and AdjustWindowRectEx
    std::vector<ExpectedBox> boxes;
    // The mode the program ends up in. It differs from fullscreen only in the fallback row, where
    // the request was for fullscreen and the result is a window.
    bool fullscreenAfter;
    // The style as given to AdjustWindowRectEx. The window itself is created with the two clipping
    // bits added.
    DWORD style;
    DWORD exStyle;
    // The size passed to CreateWindowExA. The framed style adds 16 and 39 to the client area, so
    // 640 x 480 becomes 656 x 519; the popup has no frame and stays 640 x 480.
    int outerWidth, outerHeight;
};

// A table: its rows are kept as written, several fields a line.
// clang-format off
const OpeningCase kOpenings[] = {
    {"Windowed", false, true, {}, {}, {}, false, WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, 656, 519},
    {"Fullscreen", true, true, {}, {"ChangeDisplaySettingsA", "ShowCursor"}, {}, true, WS_POPUP, WS_EX_APPWINDOW,
     640, 480},
    {"FullscreenRefusedThenWindowed", true, false, {IDYES}, {"ChangeDisplaySettingsA", "MessageBoxA"},
     {kFallbackBox}, false, WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, 656, 519},
};
// clang-format on

void PrintTo(const OpeningCase& c, std::ostream* out) { *out << c.name; }

class Opening : public SceneWindowTest, public ::testing::WithParamInterface<OpeningCase> {};

// Follows one row through a whole life: the opening's calls and their arguments, the state while
// open, then the close and what it leaves behind.
TEST_P(Opening, MakesEverythingInOrderAndTearsItDown) {
    const OpeningCase& c = GetParam();
    // Must come before the opening, which asks for the mode while it runs.
    if (!c.modeOffered) g_fake.offeredModes.clear();
    g_fake.boxAnswers = c.answers;

    // Asserted, not just expected, because the rest reads the window, class and context that a
    // successful opening leaves in the fake.
    ASSERT_TRUE(OpenSceneWindow("Quorlith", 640, 480, 16, c.fullscreen));

    // Built from the row's modeCalls and not with OpeningCalls, because the fallback row has a
    // message box where a granted mode has ShowCursor.
    std::vector<std::string> expected = {"GetModuleHandleA", "LoadIconA", "LoadCursorA", "RegisterClassA"};
    expected.insert(expected.end(), c.modeCalls.begin(), c.modeCalls.end());
    expected.insert(expected.end(),
                    {"AdjustWindowRectEx", "CreateWindowExA", "GetDC", "ChoosePixelFormat", "SetPixelFormat",
                     "wglCreateContext", "wglMakeCurrent", "ShowWindow", "SetForegroundWindow", "SetFocus"});
    EXPECT_EQ(ProgramCalls(), expected);
    ExpectBoxes(c.boxes);
    EXPECT_EQ(g_fullscreen, c.fullscreenAfter);
    // The entries of g_fake.calls carry their arguments as text, so these three lines check the
    // null module name and the null instances as well as the number of calls.
    EXPECT_EQ(std::count(g_fake.calls.begin(), g_fake.calls.end(), "GetModuleHandleA(null)"), 1);
    EXPECT_EQ(std::count(g_fake.calls.begin(), g_fake.calls.end(), "LoadIconA(0x0, 0x7f05)"), 1);
    EXPECT_EQ(std::count(g_fake.calls.begin(), g_fake.calls.end(), "LoadCursorA(0x0, 0x7f00)"), 1);

    ASSERT_EQ(g_fake.classes.size(), 1u);
    const FakeClass& windowClass = g_fake.classes[0];
    EXPECT_EQ(windowClass.name, "OpenGL");
    // CS_OWNDC gives the window a device context of its own for its whole life, so the pixel
    // format and the GL context stay with one DC.
    EXPECT_EQ(windowClass.style, UINT(CS_HREDRAW | CS_VREDRAW | CS_OWNDC));
    EXPECT_EQ(windowClass.proc, &SceneWindowProc);
    EXPECT_EQ(windowClass.classExtra, 0);
    EXPECT_EQ(windowClass.windowExtra, 0);
    EXPECT_NE(g_instance, nullptr);
    EXPECT_EQ(windowClass.instance, g_instance);
    EXPECT_NE(windowClass.icon, nullptr);
    EXPECT_NE(windowClass.cursor, nullptr);
    // With no background brush Windows does not erase the window before painting, which leaves the
    // whole client area to OpenGL.
    EXPECT_EQ(windowClass.background, nullptr);
    EXPECT_FALSE(windowClass.hasMenu);

    // Depends on what was asked for, not on the outcome: the fallback row also makes one mode
    // request, which is recorded although it is refused.
    if (c.fullscreen) {
        ASSERT_EQ(g_fake.modeRequests.size(), 1u);
        const DEVMODEA& mode = g_fake.modeRequests[0];
        EXPECT_EQ(mode.dmSize, sizeof(DEVMODEA));
        EXPECT_EQ(mode.dmFields, DWORD(DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT));
        EXPECT_EQ(mode.dmPelsWidth, 640u);
        EXPECT_EQ(mode.dmPelsHeight, 480u);
        EXPECT_EQ(mode.dmBitsPerPel, 16u);
        // The second argument is not part of the recorded DEVMODEA, so it is checked through the
        // logged text.
        EXPECT_EQ(std::count(g_fake.calls.begin(), g_fake.calls.end(), "ChangeDisplaySettingsA(640x480x16, 0x4)"), 1);
    } else {
        EXPECT_TRUE(g_fake.modeRequests.empty());
    }
    // After the fallback the request exists but the display was never switched, hence the row's
    // outcome here and not its request.
    EXPECT_EQ(g_fake.displaySwitched, c.fullscreenAfter);
    // Hidden once in fullscreen, never touched in a window.
    EXPECT_EQ(g_fake.cursorCount, c.fullscreenAfter ? -1 : 0);

    ASSERT_EQ(g_fake.adjustments.size(), 1u);
    const FakeAdjust& adjust = g_fake.adjustments[0];
    // The rectangle as it went in, before the frame was added. It has to be the bare client size,
    // or the drawing area would not come out at 640 x 480.
    EXPECT_EQ(adjust.client.left, 0);
    EXPECT_EQ(adjust.client.top, 0);
    EXPECT_EQ(adjust.client.right, 640);
    EXPECT_EQ(adjust.client.bottom, 480);
    EXPECT_EQ(adjust.style, c.style);
    EXPECT_EQ(adjust.menu, FALSE);
    EXPECT_EQ(adjust.exStyle, c.exStyle);

    ASSERT_EQ(g_fake.windows.size(), 1u);
    const FakeWindow& window = g_fake.windows[0];
    EXPECT_EQ(g_window, window.handle);
    EXPECT_EQ(window.className, "OpenGL");
    EXPECT_EQ(window.title, "Quorlith");
    EXPECT_EQ(window.exStyle, c.exStyle);
    // OpenGL windows need both clipping styles, so that drawing does not run over sibling or child
    // windows. They do not change the frame, so the adjustment above works without them.
    EXPECT_EQ(window.style, c.style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    EXPECT_EQ(window.width, c.outerWidth);
    EXPECT_EQ(window.height, c.outerHeight);
    // The outer size less the frame: 656 - 16 and 519 - 39 in a window, unchanged for the popup.
    EXPECT_EQ(window.clientWidth, 640);
    EXPECT_EQ(window.clientHeight, 480);
    EXPECT_EQ(window.parent, nullptr);
    EXPECT_EQ(window.menu, nullptr);
    EXPECT_EQ(window.instance, g_instance);
    EXPECT_EQ(window.param, nullptr);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(FakeFocus(), g_window);
    EXPECT_TRUE(g_windowActive);

    EXPECT_EQ(g_deviceContext, window.deviceContext);
    ASSERT_EQ(g_fake.formatRequests.size(), 1u);
    EXPECT_TRUE(SameFormat(g_fake.formatRequests[0], kDemoFormat));
    EXPECT_EQ(window.pixelFormat, g_fake.offeredFormat);
    EXPECT_TRUE(SameFormat(window.format, kDemoFormat));
    EXPECT_NE(g_renderContext, nullptr);
    EXPECT_EQ(g_fake.currentContext, g_renderContext);

    // The size notice of the creation reaches the scene before any context; the opening sets the
    // projection again once its context is current.
    ASSERT_FALSE(g_fake.delivered.empty());
    // Looks for a size notice that was sent, not posted, while no context was current. If several
    // match, the last one decides, so the flag also fails when a later notice carries another
    // size.
    bool sizedWhileMade = false;
    for (const FakeDelivery& delivery : g_fake.delivered) {
        if (delivery.message.message == WM_SIZE && delivery.sent && !delivery.currentContext) {
            sizedWhileMade = delivery.message.lParam == MAKELPARAM(640, 480);
        }
    }
    EXPECT_TRUE(sizedWhileMade);
    EXPECT_EQ(CountGl("glViewport", {0, 0, 640, 480}), 2);
    EXPECT_EQ(CountGl("glGenTextures", {1}), 1);

    // ProgramCalls(mark) then returns only what the close adds, not the opening's calls again.
    size_t mark = g_fake.calls.size();
    CloseSceneWindow();
    // Uses the final mode: after the fallback there is no display mode to restore and no hidden
    // cursor to show. The 3 says that window, DC and context all exist.
    std::vector<std::string> teardown = TeardownCalls(c.fullscreenAfter, 3);
    EXPECT_EQ(ProgramCalls(mark), teardown);
    EXPECT_EQ(g_fake.boxes.size(), c.boxes.size());
    EXPECT_TRUE(AllHandlesNull());
    // Closing resets the handles but leaves the mode flag as the opening set it.
    EXPECT_EQ(g_fullscreen, c.fullscreenAfter);
    EXPECT_EQ(FakeLiveWindowCount(), 0);
    EXPECT_FALSE(FakeClassRegistered(g_fake.classes[0]));
    EXPECT_FALSE(g_fake.displaySwitched);
    EXPECT_EQ(g_fake.cursorCount, 0);
    EXPECT_EQ(g_fake.currentContext, nullptr);
    EXPECT_FALSE(g_fake.contexts[0].alive);
}

// The generated test names come from the rows, so each row's name must be unique and made of
// letters and digits, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Modes, Opening, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<OpeningCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Openings that fail.

struct FailureCase {
    std::string name;
    bool fullscreen;
    // Goes into the fake as the name of the operation to refuse. Rows that fail through a missing
    // mode or star file leave it empty.
    std::string refused;  // operation refused, or empty
    int onCall;           // 0: every call of it; otherwise only that call
    bool noStarFile;
    bool modeOffered;
    std::deque<int> answers;
    std::string stopsAfter;  // the last opening operation that ran
    // False for the stops before the window stage, a refused class or a declined fallback, where
    // no teardown calls are expected.
    bool teardown;
    int made;  // what existed when it stopped, as TeardownCalls counts
    std::vector<ExpectedBox> boxes;
};

// Three rows are written out for failures tied to the class or the mode. Seven later steps are
// each run in both modes, which makes 3 + 7 * 2 = 17 cases.
std::vector<FailureCase> FailureCases() {
    std::vector<FailureCase> cases;
    // A table: its rows are kept as written, several fields a line.
    // clang-format off
    cases.push_back({"ClassRefused", false, "RegisterClassA", 0, false, true, {}, "RegisterClassA", false, 0,
                     {OpeningError(kRegisterFailed)}});
    cases.push_back({"ClassRefusedFullscreen", true, "RegisterClassA", 0, false, true, {}, "RegisterClassA", false,
                     0, {OpeningError(kRegisterFailed)}});
    // The only row with two boxes: the question, answered No, then the closing notice.
    cases.push_back({"ModeRefusedAnsweredNo", true, "", 0, false, false, {IDNO}, "ChangeDisplaySettingsA", false, 0,
                     {kFallbackBox, {"Program Will Now Close.", "ERROR", MB_OK | MB_ICONSTOP}}});
    // A step that fails alike in a window and in fullscreen, so it is written once and expanded
    // below.
    struct Later {
        const char* name;
        const char* refused;
        int onCall;
        bool noStarFile;
        const char* stopsAfter;
        int made;
        const char* text;
    };
    // made counts what existed before the refused step took effect. A refused GetDC leaves just
    // the window, 1; a refused wglCreateContext leaves window and DC, 2; a refused wglMakeCurrent
    // comes after the context was created, 3.
    const Later later[] = {
        {"Window", "CreateWindowExA", 0, false, "CreateWindowExA", 0, "Window Creation Error."},
        {"DeviceContext", "GetDC", 0, false, "GetDC", 1, "Can't Create A GL Device Context."},
        {"PixelFormatChoice", "ChoosePixelFormat", 0, false, "ChoosePixelFormat", 2,
         "Can't Find A Suitable PixelFormat."},
        {"PixelFormatSetting", "SetPixelFormat", 0, false, "SetPixelFormat", 2, "Can't Set The PixelFormat."},
        {"ContextCreation", "wglCreateContext", 0, false, "wglCreateContext", 2,
         "Can't Create A GL Rendering Context."},
        // Only the activation fails; the release at teardown is granted.
        {"ContextActivation", "wglMakeCurrent", 1, false, "wglMakeCurrent", 3,
         "Can't Activate The GL Rendering Context."},
        {"SceneSetup", "", 0, true, "SetFocus", 3, "Initialization Failed."},
    };
    // The mode is offered in all these rows, so the fullscreen ones get past the mode switch to
    // the step under test. The suffix keeps names apart, as in WindowWindowed and
    // WindowFullscreen.
    for (bool fullscreen : {false, true}) {
        for (const Later& l : later) {
            cases.push_back({std::string(l.name) + (fullscreen ? "Fullscreen" : "Windowed"), fullscreen, l.refused,
                             l.onCall, l.noStarFile, true, {}, l.stopsAfter, true, l.made, {OpeningError(l.text)}});
        }
    }
    // clang-format on
    return cases;
}

// gtest finds this by argument-dependent lookup and prints the row's name in place of the struct's
// bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailedOpening : public SceneWindowTest, public ::testing::WithParamInterface<FailureCase> {};

// The expected log is put together from three parts: the opening up to the failing step, the
// teardown of what was made, and the boxes.
TEST_P(FailedOpening, ShowsItsBoxAfterTheTeardownAndReturnsFalse) {
    const FailureCase& c = GetParam();
    if (!c.refused.empty()) {
        // A call number refuses that call alone. wglMakeCurrent needs this, because the teardown
        // calls it a second time and a refusal there would add a shutdown box.
        if (c.onCall)
            g_fake.refuseOnCall[c.refused] = c.onCall;
        else
            g_fake.refuse.insert(c.refused);
    }
    // Scene set-up is made to fail through its input: every platform call is granted, and the
    // opening runs through SetFocus before it stops.
    if (c.noStarFile) RemoveStarFile();
    if (!c.modeOffered) g_fake.offeredModes.clear();
    g_fake.boxAnswers = c.answers;

    EXPECT_FALSE(OpenSceneWindow("Quorlith", 640, 480, 16, c.fullscreen));

    ExpectBoxes(c.boxes);
    std::vector<std::string> expected = OpeningCalls(c.fullscreen, c.stopsAfter);
    if (c.teardown) {
        std::vector<std::string> teardown = TeardownCalls(c.fullscreen, c.made);
        expected.insert(expected.end(), teardown.begin(), teardown.end());
    }
    // Boxes come last in every row. For the declined fallback both follow ChangeDisplaySettingsA
    // directly, since no teardown lies between.
    for (size_t i = 0; i < c.boxes.size(); ++i) expected.push_back("MessageBoxA");
    EXPECT_EQ(ProgramCalls(), expected);

    // The fake's state at the moment of the last box. It shows that the display and cursor were
    // already back and the window gone while the user reads the message, which the final state
    // alone could not prove. Every row expects at least one box, so there is a last one.
    const FakeSnapshot& atBox = g_fake.boxSnapshots.back();
    EXPECT_EQ(atBox.liveWindows, 0);
    EXPECT_FALSE(atBox.displaySwitched);
    EXPECT_EQ(atBox.cursorCount, 0);
    EXPECT_EQ(atBox.currentContext, nullptr);
    // Only the refused fullscreen mode leaves its class registered: nothing is undone there.
    EXPECT_EQ(atBox.classRegistered, c.name == "ModeRefusedAnsweredNo");

    EXPECT_EQ(g_window, nullptr);
    EXPECT_EQ(g_deviceContext, nullptr);
    EXPECT_EQ(g_renderContext, nullptr);
    // The instance handle is cleared by the teardown, so it is null exactly in the rows that run
    // one; the early stops keep the value from GetModuleHandleA.
    EXPECT_EQ(g_instance == nullptr, c.teardown);
    // The flag keeps the requested mode even when the mode was refused, because only the answer
    // Yes turns it to windowed.
    EXPECT_EQ(g_fullscreen, c.fullscreen);
    EXPECT_EQ(FakeLiveWindowCount(), 0);
    EXPECT_EQ(g_fake.currentContext, nullptr);
    for (const FakeContext& context : g_fake.contexts) EXPECT_FALSE(context.alive);
    EXPECT_FALSE(g_fake.displaySwitched);
    EXPECT_EQ(g_fake.cursorCount, 0);
    // Without a teardown nothing would destroy a window, so these rows must have stopped before
    // creating one.
    if (!c.teardown) {
        EXPECT_TRUE(g_fake.windows.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedOpening, ::testing::ValuesIn(FailureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// ---- Refusals while closing.

struct RefusalCase {
    const char* name;
    // Operations the fake refuses, put in place only after the opening has succeeded.
    std::vector<std::string> refused;
    // Kept apart from refused because the two can differ: a refused DestroyWindow brings a second
    // box for the class, and a refused display restore brings none.
    std::vector<std::string> boxAfter;  // the teardown operations that are followed by a box
};

// The text shown for each refused teardown step. The empty result is for steps that no row lists
// in boxAfter, such as ShowCursor.
const char* ShutdownText(const std::string& operation) {
    if (operation == "wglMakeCurrent") return "Release Of DC And RC Failed.";
    if (operation == "wglDeleteContext") return "Release Rendering Context Failed.";
    if (operation == "ReleaseDC") return "Release Device Context Failed.";
    if (operation == "DestroyWindow") return "Could Not Release hWnd.";
    if (operation == "UnregisterClassA") return "Could Not Unregister Class.";
    return "";
}

const RefusalCase kRefusals[] = {
    {"ContextRelease", {"wglMakeCurrent"}, {"wglMakeCurrent"}},
    {"ContextDeletion", {"wglDeleteContext"}, {"wglDeleteContext"}},
    {"DeviceContext", {"ReleaseDC"}, {"ReleaseDC"}},
    // A window that outlives its teardown keeps its class registered too, as Windows does.
    {"Window", {"DestroyWindow"}, {"DestroyWindow", "UnregisterClassA"}},
    {"Class", {"UnregisterClassA"}, {"UnregisterClassA"}},
    {"ContextReleaseAndWindow",
     {"wglMakeCurrent", "DestroyWindow"},
     {"wglMakeCurrent", "DestroyWindow", "UnregisterClassA"}},
    {"Everything",
     {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC", "DestroyWindow", "UnregisterClassA"},
     {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC", "DestroyWindow", "UnregisterClassA"}},
    // Restoring the display mode is never reported.
    {"DisplayRestore", {"ChangeDisplaySettingsA"}, {}},
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusedTeardown : public SceneWindowTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal must not cut the teardown short: all seven steps are expected in every row, with boxes
// between them.
TEST_P(RefusedTeardown, ReportsEachRefusalInStepOrderAndNullsEveryHandle) {
    const RefusalCase& c = GetParam();
    // Fullscreen, so that the teardown has its display and cursor steps too. The refusals come
    // after this line because the opening itself calls ChangeDisplaySettingsA and wglMakeCurrent.
    ASSERT_TRUE(OpenSceneWindow("Quorlith", 640, 480, 16, true));
    g_fake.refuse.insert(c.refused.begin(), c.refused.end());
    size_t mark = g_fake.calls.size();

    CloseSceneWindow();

    // Each box comes straight after its refused step and before the next step is tried.
    std::vector<std::string> expected;
    std::vector<ExpectedBox> boxes;
    // Builds the log and the boxes in one walk, so their orders agree. ContextReleaseAndWindow
    // gives ten calls: the seven steps, with MessageBoxA after wglMakeCurrent, DestroyWindow and
    // UnregisterClassA, and three boxes.
    for (const std::string& step : TeardownCalls(true, 3)) {
        expected.push_back(step);
        if (std::find(c.boxAfter.begin(), c.boxAfter.end(), step) != c.boxAfter.end()) {
            expected.push_back("MessageBoxA");
            boxes.push_back({ShutdownText(step), "SHUTDOWN ERROR", MB_OK | MB_ICONINFORMATION});
        }
    }
    EXPECT_EQ(ProgramCalls(mark), expected);
    ExpectBoxes(boxes);
    // Handles are nulled even when their release was refused, so a later teardown does not try
    // them again.
    EXPECT_TRUE(AllHandlesNull());
    // The cursor comes back in every row, also when restoring the display mode is refused just
    // before it.
    EXPECT_EQ(g_fake.cursorCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, RefusedTeardown, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Openings and teardowns in sequence.

TEST_F(SceneWindowTest, ASecondTeardownReleasesNothingTwice) {
    ASSERT_TRUE(OpenSceneWindow("Quorlith", 640, 480, 16, false));
    CloseSceneWindow();
    // Taken after the first close, so the log below holds the second one alone.
    size_t mark = g_fake.calls.size();

    CloseSceneWindow();

    // Only the class is tried again, and the system has none left to unregister.
    EXPECT_EQ(ProgramCalls(mark), std::vector<std::string>({"UnregisterClassA", "MessageBoxA"}));
    // Covers the whole test, so it also shows that the first close raised no box.
    ExpectBoxes({{"Could Not Unregister Class.", "SHUTDOWN ERROR", MB_OK | MB_ICONINFORMATION}});
    EXPECT_TRUE(AllHandlesNull());
}

// The first run is fullscreen and complete, the second windowed and cut short. Anything left over
// from the first, a handle or the fullscreen flag, would show up as an extra call in the second
// teardown.
TEST_F(SceneWindowTest, AReopeningThatFailsAtTheWindowReleasesOnlyItsClass) {
    ASSERT_TRUE(OpenSceneWindow("Quorlith", 640, 480, 16, true));
    CloseSceneWindow();
    g_fake.refuse.insert("CreateWindowExA");
    size_t mark = g_fake.calls.size();

    EXPECT_FALSE(OpenSceneWindow("OrvendelWIN", 640, 480, 16, false));

    // No ReleaseDC or DestroyWindow, as the second opening never had a DC or window, and no
    // display or cursor calls, as it was windowed.
    EXPECT_EQ(ProgramCalls(mark),
              std::vector<std::string>({"GetModuleHandleA", "LoadIconA", "LoadCursorA", "RegisterClassA",
                                        "AdjustWindowRectEx", "CreateWindowExA", "UnregisterClassA", "MessageBoxA"}));
    ExpectBoxes({OpeningError("Window Creation Error.")});
    EXPECT_TRUE(AllHandlesNull());
    // The last entry is the class the second opening registered; the first opening's class is an
    // earlier one.
    EXPECT_FALSE(FakeClassRegistered(g_fake.classes.back()));
}

// The second opening asks for 32 bits where the first asked for 16, yet the same 16-bit format is
// requested both times. The fixture clears g_pixelFormat between tests, so this carry-over stays
// within one test.
TEST_F(SceneWindowTest, LaterOpeningsAskForThePixelFormatOfTheFirst) {
    ASSERT_TRUE(OpenSceneWindow("Quorlith", 640, 480, 16, false));
    CloseSceneWindow();

    ASSERT_TRUE(OpenSceneWindow("OrvendelWIN", 640, 480, 32, true));

    ASSERT_EQ(g_fake.formatRequests.size(), 2u);
    EXPECT_TRUE(SameFormat(g_fake.formatRequests[0], kDemoFormat));
    EXPECT_TRUE(SameFormat(g_fake.formatRequests[1], kDemoFormat));
    // The display mode still follows each call's own depth.
    ASSERT_EQ(g_fake.modeRequests.size(), 1u);
    // The first opening was windowed and made no mode request, so entry 0 belongs to the second
    // and carries its 32 bits.
    EXPECT_EQ(g_fake.modeRequests[0].dmBitsPerPel, 32u);
    // The fake keeps closed windows in its list, so entry 1 is the reopened one, with a handle and
    // title of its own.
    EXPECT_NE(g_fake.windows[0].handle, g_fake.windows[1].handle);
    EXPECT_EQ(g_fake.windows[1].title, "OrvendelWIN");
    CloseSceneWindow();
    EXPECT_TRUE(AllHandlesNull());
}

}  // namespace
